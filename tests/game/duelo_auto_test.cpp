// A duel against the built-in bot: the identity it plays under, the question request, the
// duel record handed to the bot board, and a failed answer.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "juego_fixture.h"
#include "match/PantallaTableroAuto.h"
#include "match/PartidaAuto.h"
#include "support/board_kit.h"
#include "model/Constantes.h"
#include "services/Utilidades.h"

namespace {

// The ladder screen, as far as a bot duel needs it: its ladder and the trapdoor picked.
class EscaleraAuto : public PantallaJuegoBase {
public:
    // Sets the ladder record, the picked trapdoor and the real-time flag before crearPantalla
    // takes the screen. The trapdoor number is what a started duel appends to tachados: 6 turns
    // "4,9," into "4,9,6,".
    static EscaleraAuto* create(PartidaLive* escalera, int trampilla) {
        auto* e = new EscaleraAuto();
        e->datosPartidaLive = escalera;
        e->tachado = trampilla;
        e->tiempoReal = true;
        return Alertas::crearPantalla(e);
    }
    bool init() override { return PantallaJuegoBase::init(); }
    void onSalir() override {}
};

using TableroAutoPrueba = ConPartidaPrueba<3>;

// A ladder with two duels won, against a bot and a person.
PartidaLive* escalera(const std::string& contrarios) {
    // The lists end in a comma so that a new entry can be appended as it is. The opponents come
    // from the caller and need not match the two names: a test that passes "" still has two duels
    // won and two trapdoors crossed out.
    auto* p = new PartidaLive();
    p->contrarios = contrarios;
    p->tachados = "4,9,";
    p->nombres = "Trueno,luis,";
    p->puntos_tachados = "3,7,";
    p->numGanados = 2;
    return p;
}

// A printf format: %d takes the bot's id and %s its name. The name goes in unescaped, so it must
// hold no quote or backslash. The answer gives lives for vidas1 alone and says nothing of turn,
// round or the other side's lives.
const char* const kPreguntas = R"({"correcto":"true","idPartida":5120,"idUsuario":%d,"nombre":"%s","vidas1":3,)"
                               R"("idioma":"en","preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"},)"
                               R"({"pregunta":"q2","respuesta":"a2","respuestaMedia":"__"}]})";

// snprintf cuts the text at the buffer's size, and a cut answer would no longer parse as JSON; a
// longer kPreguntas may need a larger buffer.
std::string respuestaPara(const ContrarioAuto& bot) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kPreguntas, bot.idUsuario, bot.nombre);
    return buf;
}

}  // namespace

// JuegoTest stands first among the bases because bases are built in that order, and BoardKit's
// constructor is handed a reference to it.
class DueloAutoTest : public JuegoTest, public BoardKit {
protected:
    DueloAutoTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    void SetUp() override {
        JuegoTest::SetUp();
        TableroAutoPrueba::creadas = 0;
        Pantallas::sustituirTableroAuto([](PartidaLive* p) { return TableroAutoPrueba::createScene(p); });
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "en");
    }

    // Runs the ladder as the current scene and draws one frame, so that crearPartidaAuto is called
    // on a screen already showing. The default trapdoor, 6, is not among the "4,9," already
    // crossed out.
    EscaleraAuto* abrirEscalera(PartidaLive* e, int trampilla = 6) {
        escaleraEnPantalla = EscaleraAuto::create(e, trampilla);
        EXPECT_NE(escaleraEnPantalla, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(escaleraEnPantalla));
        frame();
        return escaleraEnPantalla;
    }

    // The ladder opened last, kept so that a test can check that the very same screen is still
    // showing.
    EscaleraAuto* escaleraEnPantalla = nullptr;
};

// Each case is run with twelve random seeds. A drawn bot must be in the table and not among the
// opponents met, and over the seeds the draw must vary when more than one bot is left.
TEST_F(DueloAutoTest, TheRequestNamesABotThisLadderHasNotMet) {
    struct Caso {
        const char* nombre;
        std::string contrarios;
        bool pruebas;
        int vidas;
    } casos[] = {
        {"a new ladder", "", false, 3},
        {"six bots and a person met", "1,2,3,2087,4,5,6,", false, 3},
        {"sixteen bots met: the last one left", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,", false, 3},
        {"the trial build's short duels", "8,", true, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A static flag shared by the whole program, so each case sets it, on or off. It decides
        // the lives asked for: 1 in the trial build, 3 otherwise.
        Constantes::PRUEBAS = c.pruebas;
        const std::vector<int> vistos = Utilidades::stringToVectorInt(c.contrarios, ',');
        std::set<int> elegidos;
        for (std::uint32_t semilla = 1; semilla <= 12; ++semilla) {
            eng::Random::seed(semilla);
            server.reset();
            server.reset();
        server = std::make_unique<ScriptedServer>();
            // A refusal keeps the game on the ladder, so the request can be examined without a
            // board opening. The refused request is sent again ten times, and lastBody reads the
            // last of those.
            server->on("dame_pregunta", R"({"correcto":"false","mensaje":"sin_preguntas"})");
            abrirEscalera(escalera(c.contrarios))->crearPartidaAuto();
            EXPECT_TRUE(escaleraEnPantalla->noCrearSala) << "the ladder's leave opens no new room for this";
            ASSERT_TRUE(settleHttp());
            rapidjson::Document d = server->lastBody("dame_pregunta");
            ASSERT_TRUE(d.IsObject());
            const int id = d["idUsuario"].GetInt();
            EXPECT_EQ(std::count(vistos.begin(), vistos.end(), id), 0) << "bot " << id << " was met already";
            const auto* fila = std::find_if(PartidaAuto::tablaContrariosAuto, PartidaAuto::tablaContrariosAuto + 17,
                                            [id](const ContrarioAuto& b) { return b.idUsuario == id; });
            // Must stop the test here, since the next line reads through fila, and the end of the
            // table is no row.
            ASSERT_NE(fila, PartidaAuto::tablaContrariosAuto + 17) << "a bot of the table";
            EXPECT_STREQ(d["nombre"].GetString(), fila->nombre);
            // The request is written from the bot's side: idUsuario is the bot and the player goes
            // in as idJugador2.
            EXPECT_EQ(d["idJugador2"].GetInt(), kMiId);
            EXPECT_STREQ(d["idioma"].GetString(), "en");
            EXPECT_STREQ(d["accion"].GetString(), "dame_pregunta");
            EXPECT_EQ(d["peticion"].GetInt(), 0);
            EXPECT_EQ(d["vidas1"].GetInt(), c.vidas);
            EXPECT_TRUE(d.HasMember("token") && d.HasMember("version") && d.HasMember("deviceID"));
            elegidos.insert(id);
            settleHttp();
        }
        // The table has 17 rows, so with sixteen bots met a single one remains and no variety can
        // be asked for. The case with 2087 has seven opponents met but six bots, which leaves
        // eleven to draw from.
        if (vistos.size() < 16) {
            EXPECT_GT(elegidos.size(), 1u) << "the bot is drawn, not fixed";
        }
    }
}

TEST_F(DueloAutoTest, TheAnswerBecomesTheDuelRecordOfTheLadder) {
    // The answer names this bot whichever one the request drew, so the checks below show that the
    // record takes its opponent from the answer.
    const ContrarioAuto& bot = PartidaAuto::tablaContrariosAuto[10];
    server->on("dame_pregunta", respuestaPara(bot));
    // The search room the ladder opened, which a player had joined too late.
    enSalaConRival(true);
    abrirEscalera(escalera("2,2087,"), 6)->crearPartidaAuto();
    advance(0.1);
    // The count is taken on the rival's device: he is the one player left once the game has gone.
    EXPECT_EQ(elRival().dispositivo().room().playerCount(), 1) << "the search room is left for good";
    ASSERT_TRUE(settleHttp());
    advance(0.1);
    EXPECT_TRUE(eng::Director::instance().isInTransition()) << "the board slides in over 0.2 s";
    advance(0.2);
    auto* board = showing<TableroAutoPrueba>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(TableroAutoPrueba::creadas, 1);
    PartidaLive* d = board->partida;
    ASSERT_NE(d, nullptr);
    struct Campo {
        // idPartida, idUsuario and vidas1 come from the answer. It has no miTurno, vidas2, master
        // or ronda, so those values are the game's own preparation: the player moves first, in
        // round 0, with equal lives.
        const char* clave;
        int esperado;
    } enteros[] = {{"idPartida", 5120}, {"idUsuario", bot.idUsuario}, {"miTurno", 1}, {"vidas1", 3},
                   {"vidas2", 3},       {"master", 0},                {"ronda", 0}};
    for (const Campo& c : enteros) EXPECT_EQ(d->getInt(c.clave), c.esperado) << c.clave;
    EXPECT_TRUE(d->getAleatoria()) << "a random ladder duel";
    EXPECT_STREQ(d->getIdioma(), "en");
    EXPECT_STREQ(d->getString("idFB"), "");
    EXPECT_STREQ(d->getNombre(), bot.nombre);
    EXPECT_EQ(d->countPreguntas(), 2);
    // Starting a duel records the opponent, his name and the trapdoor at once, but not a win or a
    // prize. Here that gives three trapdoors against two prizes, "3,7,", until the duel is won.
    EXPECT_EQ(d->numGanados, 2);
    EXPECT_EQ(d->contrarios, "2,2087," + std::to_string(bot.idUsuario) + ",");
    EXPECT_EQ(d->tachados, "4,9,6,");
    EXPECT_EQ(d->nombres, std::string("Trueno,luis,") + bot.nombre + ",");
    EXPECT_EQ(d->puntos_tachados, "3,7,");
}

TEST_F(DueloAutoTest, AFailedAnswerIsSentTenTimesMoreThenShownAndThePlayerStays) {
    struct Caso {
        const char* nombre;
        std::string respuesta;
        std::string alerta;
    } casos[] = {
        {"a refusal shows the server's message", R"({"correcto":"false","mensaje":"sin_preguntas"})", "sin_preguntas"},
        {"an unreadable answer", "<html>", "ERROR_CONEXION"},
        // Accepted answers that cannot start a duel are failed ones too.
        {"no lives", R"({"correcto":"true","idPartida":5120,"idUsuario":4,"nombre":"bot","idioma":"en",)"
                     R"("preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"}]})", "ERROR_CONEXION"},
        {"lives of another type", R"({"correcto":"true","idPartida":5120,"idUsuario":4,"nombre":"bot","vidas1":"tres",)"
                                  R"("preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"}]})",
         "ERROR_CONEXION"},
        {"no lives left", R"({"correcto":"true","idPartida":5120,"idUsuario":4,"nombre":"bot","vidas1":0,)"
                          R"("preguntas":[{"pregunta":"q1","respuesta":"a1","respuestaMedia":"__"}]})", "ERROR_CONEXION"},
        {"no question at all", R"({"correcto":"true","idPartida":5120,"idUsuario":4,"vidas1":3,"preguntas":[]})",
         "ERROR_CONEXION"},
        {"no playable question, with the server's message",
         R"({"correcto":"true","mensaje":"sin_preguntas","idPartida":5120,"idUsuario":4,"vidas1":3,)"
         R"("preguntas":[{"pregunta":"q1","respuesta":"","respuestaMedia":""},{"pregunta":"q2"}]})", "sin_preguntas"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        server.reset();
        server = std::make_unique<ScriptedServer>();
        server->on("dame_pregunta", c.respuesta);
        abrirEscalera(escalera(""))->crearPartidaAuto();
        ASSERT_TRUE(settleResends());
        const std::vector<std::string> enviados = server->bodies("dame_pregunta");
        ASSERT_EQ(enviados.size(), 11u) << "the first send and ten more";
        for (const std::string& b : enviados) EXPECT_EQ(parse(b)["idUsuario"], parse(enviados[0])["idUsuario"]);
        EXPECT_EQ(popup().text(), texto(c.alerta));
        advance(0.5);
        EXPECT_EQ(showing<EscaleraAuto>(), escaleraEnPantalla) << "the player stays on the ladder";
        EXPECT_EQ(TableroAutoPrueba::creadas, 0);
        acceptPopup();
        advance(0.5);
    }
}

// A whole duel against the bot, from the ladder's request to the ladder again: the
// trial build's short duels (one life each, a bot that always passes).
TEST_F(DueloAutoTest, AWholeBotDuelEndsOnTheLadderWithItsRecord) {
    Pantallas::sustituirTableroAuto([](PartidaLive* p) { return PantallaTableroAuto::createScene(p); });
    Constantes::PRUEBAS = true;
    const ContrarioAuto& bot = PartidaAuto::tablaContrariosAuto[3];
    server->on("dame_pregunta", respuestaPara(bot));
    abrirEscalera(escalera("2,2087,"), 6)->crearPartidaAuto();
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    auto* tablero = showing<PantallaTableroAuto>();
    ASSERT_NE(tablero, nullptr);
    EXPECT_EQ(popup().image(), "alerta_preparado.png");
    // Lets the ready notice run out; the first question and the keyboard come after it.
    advance(3.2);
    ASSERT_EQ(question(), "q1") << "the player has the first question";
    EXPECT_TRUE(keyboardShown());
    tapKeys("a1");
    // The right answer to q1 costs nobody a life; it passes the turn to the bot with the next
    // question.
    advance(3.2);
    EXPECT_EQ(question(), "q2");
    EXPECT_FALSE(keyboardShown()) << "the bot's question";
    // The bot answers 6.1 to 8.1 s after its question is put, passes up to 5 s later, and
    // the rebound comes 3.1 s after that.
    for (int i = 0; i < 170 && !keyboardShown(); ++i) advance(0.1);
    // The loop above allows 170 steps of 0.1 s, 17 s in all, against a slowest course of 8.1 + 5 +
    // 3.1 = 16.2 s.
    ASSERT_TRUE(keyboardShown()) << "the bot passed: the player's rebound";
    EXPECT_EQ(question(), "q2");
    tapKeys("a2");
    EXPECT_EQ(lostMarks(), (BoardKit::Vidas{0, 1})) << "the bot lost its one life";
    EXPECT_EQ(popup().image(), "alerta_ganar_partida.png");
    EXPECT_EQ(subidas().size(), 0u) << "nothing is uploaded before the presenter ends";
    // The back key of a decided duel leaves the final upload to do its work.
    pressBack();
    advance(0.5);
    EXPECT_NE(popup().text(), texto("abandonar")) << "no abandon is asked";
    // The action that leads back to the ladder is still the pending one; the back key has not
    // replaced it.
    EXPECT_EQ(tablero->accionAlerta, PantallaJuegoBase::NUEVO_CONTRARIO);
    // With the 0.5 s above this makes 3.1 s, enough for the win presenter to end and the upload to
    // start.
    advance(2.6);
    ASSERT_TRUE(settleHttp());
    advance(0.3);
    auto* despues = showing<EscaleraPrueba>();
    ASSERT_NE(despues, nullptr) << "back on the ladder";
    PartidaLive* d = despues->partida;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getGanador(), kMiId);
    // The win takes the count from 2 to 3 and adds a third prize to "3,7,", so prizes match
    // trapdoors again. The bot appears once in contrarios: it was added when the duel began and is
    // not added again at the end.
    EXPECT_EQ(d->numGanados, 3);
    EXPECT_EQ(Utilidades::stringToVectorInt(d->puntos_tachados, ',').size(), 3u) << "a prize drawn";
    EXPECT_EQ(d->contrarios, "2,2087," + std::to_string(bot.idUsuario) + ",");
    ASSERT_EQ(subidas().size(), 1u);
    rapidjson::Document up = parse(subidas()[0]);
    // The upload counts this duel alone, 1, and not the ladder's total of 3.
    EXPECT_EQ(up["duelosGanados"].GetInt(), 1);
    EXPECT_EQ(up["idContrario"].GetInt(), bot.idUsuario);
}

// The back key during a bot duel asks whether to abandon: cancelling goes on, confirming
// stops the clock and every pending step of the bot at once and returns to the ladder.
TEST_F(DueloAutoTest, TheBackKeyOfABotDuelAsksAndAnAbandonStopsTheBot) {
    enum class Respuesta { CANCELAR, TECLA_ATRAS, CONFIRMAR };
    for (Respuesta respuesta : {Respuesta::CANCELAR, Respuesta::TECLA_ATRAS, Respuesta::CONFIRMAR}) {
        const bool confirmar = respuesta == Respuesta::CONFIRMAR;
        SCOPED_TRACE(respuesta == Respuesta::CANCELAR      ? "cancelled"
                     : respuesta == Respuesta::TECLA_ATRAS ? "closed by the back key"
                                                           : "confirmed");
        EscaleraPrueba::creadas = 0;
        auto* p = new PartidaLive();
        p->deserialize(respuestaPara(PartidaAuto::tablaContrariosAuto[0]).c_str());
        PartidaAuto::prepararDuelo(*p, nullptr, 1);
        eng::Director::instance().runWithScene(PantallaTableroAuto::createScene(p));
        frame();
        advance(3.2);
        tapPass();
        advance(3.2);  // the bot's rebound: its answer is pending
        ASSERT_FALSE(keyboardShown());
        const std::string cajas = boxes();
        pressBack();
        frame();
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto("abandonar"));
        auto* tablero = showing<PantallaTableroAuto>();
        ASSERT_NE(tablero, nullptr);
        if (!confirmar) {
            const std::size_t banners = java.sent("ponerVisibleBanner");
            if (respuesta == Respuesta::CANCELAR) {
                cancelPopup();
            } else {
                pressBack();
            }
            advance(0.5);
            EXPECT_FALSE(popupShowing());
            EXPECT_TRUE(tablero->accionAlerta.empty());
            // On a phone the banner sits at the bottom, over the pass button.
            EXPECT_EQ(java.sent("ponerVisibleBanner"), banners) << "the banner stays away from the bot board";
            continue;
        }
        answerPopup("aceptar");
        advance(0.5);
        EXPECT_FALSE(tablero->relojEnMarcha());
        advance(12.0);
        EXPECT_EQ(boxes(), cajas) << "the bot types nothing more";
        ASSERT_TRUE(settleHttp());
        advance(0.5);
        EXPECT_NE(showing<EscaleraPrueba>(), nullptr);
        EXPECT_EQ(EscaleraPrueba::creadas, 1);
    }
}
