// A board that has run out of questions and waits for the next batch, on each board
// that asks for its own (the bot duel, the host of a live ladder or friend duel, solo
// play): the refill that fails and then comes, that fails for good, that the check
// refuses, that brings nothing playable; what the player sees, the back key under the
// spinner and over the alert, and that leaving then loses nothing (the ladder goes on
// without the duel, a friend duel leaves its room, the solo game waits to be resumed,
// the statistics so far go up).
#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "juego_fixture.h"
#include "match/PantallaTablero.h"
#include "match/PantallaTableroAuto.h"
#include "match/PantallaTableroSolo.h"
#include "services/HacerPeticion.h"
#include "support/board_kit.h"

namespace {

const char* const kBasura = "<html>502 Bad Gateway</html>";
const char* const kLoteBueno =
    R"({"correcto":"true","preguntas":[{"pregunta":"rio de francia","respuesta":"sena","respuestaMedia":"s__a"}]})";
// Refused by the check of what a batch may hold.
const char* const kLoteVacio = R"({"correcto":"true","preguntas":[]})";
// Passes the check, but nothing in it can be played.
const char* const kLoteInjugable =
    R"({"correcto":"true","preguntas":[["rio","sena","s__a"],{"pregunta":" ","respuesta":"","respuestaMedia":" "}]})";

enum class Tablero { AUTOMATA, VIVO_HOST, AMIGO_HOST, SOLO };

const char* nombreCorto(Tablero t) {
    switch (t) {
        case Tablero::AUTOMATA: return "Automata";
        case Tablero::VIVO_HOST: return "VivoHost";
        case Tablero::AMIGO_HOST: return "AmigoHost";
        case Tablero::SOLO: break;
    }
    return "Solo";
}

}  // namespace

class TableroEsperaTest : public JuegoTest, public BoardKit {
protected:
    TableroEsperaTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    static const char* accion(Tablero t) { return t == Tablero::SOLO ? "dame_pregunta_solo" : "dame_pregunta"; }
    static const char* nombre(Tablero t) {
        switch (t) {
            case Tablero::AUTOMATA: return "the bot board";
            case Tablero::VIVO_HOST: return "the live host of a ladder duel";
            case Tablero::AMIGO_HOST: return "the live host of a friend duel";
            case Tablero::SOLO: break;
        }
        return "the solo board";
    }

    // The board of that kind, on show with no question left: its first question is the
    // player's, and it waits for it under the spinner, its refill sent.
    void abrirSinPreguntas(Tablero t) {
        eng::Director& d = eng::Director::instance();
        eng::Scene* escena = nullptr;
        if (t == Tablero::SOLO) {
            auto* p = new PartidaLive();
            p->setVidas1(2);
            p->setVidas2(3);
            p->setString("idioma", "es");
            p->setInt("ronda", 0);
            p->setInt("peticion", 0);
            p->setMiTurno(1);
            p->setNumAciertos(4);
            escena = PantallaTableroSolo::createScene(p);
        } else {
            const bool escalera = t != Tablero::AMIGO_HOST;
            PartidaLive* p = duelo(escalera);
            p->quitar("preguntas");
            p->setInt("peticion", 0);
            if (t != Tablero::AUTOMATA) {
                ASSERT_NO_FATAL_FAILURE(enSalaConRival(escalera));
                p->setMaster(1);
                escena = PantallaTablero::createScene(p);
            } else {
                escena = PantallaTableroAuto::createScene(p);
            }
        }
        if (d.getRunningScene())
            d.replaceScene(escena);
        else
            d.runWithScene(escena);
        frame();
        advance(3.2);
        ASSERT_NE(board(), nullptr);
        ASSERT_TRUE(board()->esperandoPregunta());
    }

    // The answers, each re-send after its wait, until nothing is out or waiting.
    void llegan() { ASSERT_TRUE(settleResends()); }

    // Nothing of the duel is lost: the ladder goes on without it (its opponent still met),
    // or the solo game waits to be resumed; the statistics so far went up.
    void nadaPerdido(Tablero t) {
        frame();
        advance(0.5);
        EXPECT_GE(subidas().size(), 1u) << "the statistics so far go up";
        if (t == Tablero::SOLO) {
            EXPECT_NE(showing<JugarSoloPrueba>(), nullptr);
            rapidjson::Document g = parse(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO));
            ASSERT_TRUE(g.IsObject()) << "the game waits to be resumed";
            EXPECT_EQ(g["numAciertos"].GetInt(), 4);
            EXPECT_EQ(g["vidas1"].GetInt(), 2);
            EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
            return;
        }
        if (t == Tablero::AMIGO_HOST) {
            // No ladder: the duel's room is left and the main screen comes.
            EXPECT_NE(showing<PrincipalPrueba>(), nullptr);
            EXPECT_NE(cliente().state(), platform::rt::Joined);
            return;
        }
        auto* escalera = showing<EscaleraPrueba>();
        ASSERT_NE(escalera, nullptr) << "back on the ladder";
        ASSERT_NE(escalera->partida, nullptr);
        EXPECT_EQ(escalera->partida->getGanador(), 0) << "not a lost duel";
        EXPECT_EQ(escalera->partida->tachados, "4,");
        EXPECT_EQ(escalera->partida->contrarios, "15,42,") << "the opponent stays met";
        EXPECT_NE(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10).find("\"tachados\":\"4,\""),
                  std::string::npos)
            << "the ladder is kept";
    }
};

struct CasoRecarga {
    const char* que;
    std::vector<std::string> respuestas;  // the server's, in order; the last repeats
    std::size_t pedidas;                  // refill requests until the board has its answer
    bool alerta;                          // the board tells the player the connection failed
};

const std::vector<CasoRecarga>& casosRecarga() {
    static const std::vector<CasoRecarga> casos = [] {
        std::vector<std::string> luegoBueno(21, kBasura);
        luegoBueno.push_back(kLoteBueno);
        return std::vector<CasoRecarga>{
            {"fails three times, then comes", {kBasura, kBasura, kBasura, kLoteBueno}, 4, false},
            {"fails for good", {kBasura}, 21, true},
            {"refused by the check for good", {kLoteVacio}, 21, true},
            {"nothing playable, batch after batch", {kLoteInjugable}, 21, true},
            {"refused twice, then comes", {kLoteVacio, kLoteInjugable, kLoteBueno}, 3, false},
            {"fails for good, and comes when asked again", luegoBueno, 21, true},
        };
    }();
    return casos;
}

// One board, one way the refill goes; a fresh game for each.
class TableroRecargaFallidaTest : public TableroEsperaTest,
                                  public ::testing::WithParamInterface<std::tuple<Tablero, std::size_t>> {};

TEST_P(TableroRecargaFallidaTest, EndsInAQuestionOrAWayOnAndLeavingLosesNothing) {
    const Tablero t = std::get<0>(GetParam());
    const CasoRecarga& c = casosRecarga()[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(nombre(t)) + ": " + c.que);
    server->onSequence(accion(t), c.respuestas);
    ASSERT_NO_FATAL_FAILURE(abrirSinPreguntas(t));
    EXPECT_TRUE(spinnerShowing());
    llegan();
    EXPECT_EQ(server->count(accion(t)), c.pedidas) << "bounded, and spaced out";
    if (!c.alerta) {
        EXPECT_FALSE(spinnerShowing());
        EXPECT_FALSE(popupShowing());
        EXPECT_EQ(question(), "rio de francia");
        EXPECT_TRUE(keyboardShown());
        // The back key is the board's own again: it asks to abandon.
        pressBack();
        advance(0.3);
        EXPECT_EQ(popup().text(), texto(t == Tablero::SOLO ? "abandonar_solo" : "abandonar"));
        return;
    }
    advance(0.3);
    EXPECT_FALSE(spinnerShowing()) << "no spinner left without a way on";
    ASSERT_TRUE(popupShowing());
    EXPECT_EQ(popup().text(), texto("error_preguntas"));
    if (c.respuestas.back() == kLoteBueno) {
        // Trying again asks anew, and this time the batch comes.
        acceptPopup();
        advance(0.3);
        EXPECT_TRUE(spinnerShowing());
        llegan();
        EXPECT_EQ(server->count(accion(t)), c.pedidas + 1);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(question(), "rio de francia");
        return;
    }
    // The back key over the alert leaves the duel, and nothing is lost.
    pressBack();
    advance(0.3);
    ASSERT_TRUE(settleResends());
    nadaPerdido(t);
}

INSTANTIATE_TEST_SUITE_P(CadaTablero, TableroRecargaFallidaTest,
                         ::testing::Combine(::testing::Values(Tablero::AUTOMATA, Tablero::VIVO_HOST, Tablero::AMIGO_HOST, Tablero::SOLO),
                                            ::testing::Range<std::size_t>(0, 6)),
                         [](const auto& p) {
                             return std::string(nombreCorto(std::get<0>(p.param))) + "_" +
                                    std::to_string(std::get<1>(p.param));
                         });

class TableroAtrasEsperandoTest : public TableroEsperaTest,
                                  public ::testing::WithParamInterface<std::tuple<Tablero, bool>> {};

TEST_P(TableroAtrasEsperandoTest, TheBackKeyUnderTheSpinnerAsksWhetherToLeaveAndLeavingLosesNothing) {
    const Tablero t = std::get<0>(GetParam());
    const bool salir = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(nombre(t)) + (salir ? ": leaves" : ": waits on"));
    // Two failures: the board waits out a re-send under the spinner; then the batch.
    server->onSequence(accion(t), {kBasura, kBasura, kLoteBueno});
    ASSERT_NO_FATAL_FAILURE(abrirSinPreguntas(t));
    ASSERT_TRUE(settleHttp());
    ASSERT_TRUE(spinnerShowing());
    pressBack();
    advance(0.1);
    ASSERT_TRUE(popupShowing()) << "the back key works under the spinner";
    EXPECT_EQ(popup().text(), texto("salir_sin_preguntas"));
    EXPECT_FALSE(spinnerShowing());
    if (!salir) {
        cancelPopup();
        advance(0.3);
        EXPECT_TRUE(spinnerShowing()) << "waiting again";
        ASSERT_TRUE(settleResends());
        EXPECT_FALSE(spinnerShowing());
        EXPECT_EQ(question(), "rio de francia");
        EXPECT_EQ(server->count(accion(t)), 3u) << "one request with its re-sends";
        return;
    }
    acceptPopup();
    advance(0.3);
    ASSERT_TRUE(settleResends());
    nadaPerdido(t);
    EXPECT_EQ(server->count(accion(t)), 2u) << "its re-send goes with the board";
}

INSTANTIATE_TEST_SUITE_P(CadaTablero, TableroAtrasEsperandoTest,
                         ::testing::Combine(::testing::Values(Tablero::AUTOMATA, Tablero::VIVO_HOST, Tablero::AMIGO_HOST, Tablero::SOLO),
                                            ::testing::Bool()),
                         [](const auto& p) {
                             return std::string(nombreCorto(std::get<0>(p.param))) +
                                    (std::get<1>(p.param) ? "_Sale" : "_Espera");
                         });
