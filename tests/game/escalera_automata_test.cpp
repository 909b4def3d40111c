// A whole ladder played against the built-in bot: nobody ever joins, so every marker tap
// ends in a bot duel on the real bot board, which the player wins and which hands its
// record back to the real ladder.
#include <string>

#include "escalera_fixture.h"
#include "match/PantallaTableroAuto.h"
#include "support/board_kit.h"

namespace rt = platform::rt;

class EscaleraAutomataTest : public EscaleraTest, public BoardKit {
protected:
    EscaleraAutomataTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    // Two questions a duel: the player's own, then the bot's, which comes back to the player.
    static constexpr const char* kPreguntasAuto =
        R"({"correcto":"true","idPartida":5120,"idUsuario":4,"nombre":"bot","vidas1":1,"idioma":"es",)"
        R"("preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"},)"
        R"({"pregunta":"q2","respuesta":"a2","respuestaMedia":"__"}]})";

    void SetUp() override {
        EscaleraTest::SetUp();
        // The trial build: the bot after 5 s, one life each, a bot that always passes.
        Constantes::PRUEBAS = true;
        Pantallas::sustituirTableroAuto([](PartidaLive* p) { return PantallaTableroAuto::createScene(p); });
        server->on(kPreguntas, kPreguntasAuto);
    }

    // From the tap on marker n to the ladder back on show with the duel won.
    void ganarDueloContraElBot(int n) {
        SCOPED_TRACE("marker " + std::to_string(n));
        clearLog();
        tocarTrampilla(n);
        ASSERT_TRUE(escalera()->haylobby) << "the search is on";
        advance(4.0);
        EXPECT_FALSE(automataPedido()) << "the bot waits its 5 s";
        advance(1.1);
        ASSERT_TRUE(automataPedido()) << "nobody came: the bot";
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        ASSERT_NE(showing<PantallaTableroAuto>(), nullptr);
        advance(3.2);  // the ready message
        ASSERT_EQ(question(), "q1");
        tapKeys("a1");
        // The bot's question, which it passes: the player's rebound.
        for (int i = 0; i < 200 && !keyboardShown(); ++i) advance(0.1);
        ASSERT_TRUE(keyboardShown());
        ASSERT_EQ(question(), "q2");
        tapKeys("a2");
        EXPECT_EQ(popup().image(), "alerta_ganar_partida.png");
        // The presenter ends, the statistics go up, and the board hands the record on.
        advance(3.1);
        ASSERT_TRUE(settleHttp());
        advance(0.3);
        ASSERT_NE(escalera(), nullptr) << "back on the ladder";
        EXPECT_EQ(escalera()->datosPartidaLive->numGanados, n);
    }
};

TEST_F(EscaleraAutomataTest, TenDuelsWonAgainstTheBotEndOnTheTenWinsScreen) {
    abrirEscalera();
    for (int n = 1; n <= 10; ++n) {
        ASSERT_NO_FATAL_FAILURE(ganarDueloContraElBot(n));
        EXPECT_EQ(imagenTrampilla(n), "oponent_off.png");
        if (n < 10) {
            advance(5.0);  // the win animation and the count-up
            EXPECT_NE(guardada(), "");
            EXPECT_EQ(cliente().state(), rt::JoinedLobby) << "the bot's leave opened no room";
        }
    }
    advance(6.0);
    PantallaPartida* e = escalera();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->datosPartidaLive->numGanados, 10);
    EXPECT_EQ(Utilidades::stringToVectorInt(e->datosPartidaLive->puntos_tachados, ',').size(), 10u);
    std::size_t aperturas = 0;  // the board's refills ask for more of the same duel
    for (const std::string& b : server->bodies(kPreguntas)) aperturas += parse(b)["peticion"].GetInt() == 0;
    EXPECT_EQ(aperturas, 10u) << "one bot duel opened a marker";
    EXPECT_EQ(subidas().size(), 10u) << "one upload a duel";
    EXPECT_EQ(guardada(), "") << "the ended ladder is erased";
    EXPECT_TRUE(findByImage("ico_ten_win.png"));
}
