// The solo board: the solo layout, right answers and misses with their lives, hits and
// stored games, the refills, leaving after the current question, the cheat rule, the end
// of the game with its upload, and a whole game from the solo entry screen to its result.
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "eng/label.h"
#include "eng/sprite.h"
#include "juego_fixture.h"
#include "match/PantallaJugarSolo.h"
#include "match/PantallaTableroSolo.h"
#include "model/Constantes.h"
#include "support/board_kit.h"

namespace {

const char* const kPreguntasSolo = "dame_pregunta_solo";
// The reply is well formed JSON whose flag is the string "false". It arrives and is read like a
// normal answer, so the tests that script it exercise the re-sends after a refusal, not a lost
// connection.
const char* const kRechazo = R"({"correcto":"false","mensaje":"error_servidor"})";

// media is respuesta with '_' in place of the letters to type. Both need the same length in bytes,
// because jugar compares them index by index.
struct Q {
    const char* pregunta;
    const char* respuesta;
    const char* media;
};
// Several expectations depend on there being five: the refill comes due when a right answer takes
// the round to 5 - 2 = 3.
const std::vector<Q> kCinco = {
    {"rio de francia", "sena", "s__a"}, {"rio de italia", "po", "p_"},   {"capital de peru", "lima", "l__a"},
    {"dos mas dos", "cuatro", "c____o"}, {"mar de roma", "tirreno", "t_____o"},
};

// Builds the JSON that serves both as the server's reply and as the seed of partidaSolo. The texts
// are joined in without escaping, so a question holding a quote or a backslash would give invalid
// JSON.
std::string lote(const std::vector<Q>& preguntas) {
    std::string s = R"({"correcto":"true","vidas1":3,"idioma":"es","preguntas":[)";
    for (std::size_t i = 0; i < preguntas.size(); ++i) {
        if (i) s += ",";
        s += std::string(R"({"pregunta":")") + preguntas[i].pregunta + R"(","respuesta":")" + preguntas[i].respuesta +
             R"(","respuestaMedia":")" + preguntas[i].media + "\"}";
    }
    return s + "]}";
}

// A solo game as the entry screen hands it over.
PartidaLive* partidaSolo(const std::vector<Q>& preguntas, int vidas = 3, int aciertos = 0) {
    auto* p = new PartidaLive();
    p->deserialize(lote(preguntas).c_str());
    // lote writes a server reply, so its result flag has to come out before the object serves as a
    // game.
    p->quitar("correcto");
    // Replaces the 3 lives that lote wrote. With vidas = 1 the first miss already ends the game.
    p->setVidas1(vidas);
    p->setVidas2(3);
    // ronda is the zero-based index of the question to play. peticion starts at 0, so the first
    // refill request is expected to carry 1.
    p->setInt("ronda", 0);
    p->setInt("peticion", 0);
    p->setInt("master", 1);
    p->setInt("miTurno", 1);
    p->setNumAciertos(aciertos);
    return p;
}

class TableroSoloTest : public JuegoTest, public BoardKit {
protected:
    // JuegoTest is listed first among the bases and is therefore built before BoardKit, which
    // receives a reference to it here.
    TableroSoloTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    void SetUp() override {
        JuegoTest::SetUp();
        Constantes::SOY_AMAZON = true;
        // delegado is a member of the fixture, so the pointer stays valid for the whole test body.
        app = &delegado;
        // The default refill brings two questions. A test that needs another reply scripts the
        // same key again after this set-up.
        server->on(kPreguntasSolo, lote({{"mar del norte", "frio", "f__o"}, {"rey leon", "simba", "s___a"}}));
    }

    // Opens the board on this game and waits out "ready" to the first question.
    PantallaTableroSolo* abrirSolo(PartidaLive* p) {
        solo = PantallaTableroSolo::create(p);
        // The ASSERT macros return without a value and need a void function, so callers put
        // ASSERT_NE around the returned pointer.
        EXPECT_NE(solo, nullptr);
        eng::Director& d = eng::Director::instance();
        // A test that opens a second board in a loop already has a running scene, which must be
        // replaced; runWithScene is for the first one.
        if (d.getRunningScene())
            d.replaceScene(Alertas::escenaCon(solo));
        else
            d.runWithScene(Alertas::escenaCon(solo));
        frame();
        advance(PantallaTableroSolo::RETRASO_PRIMERA);
        return solo;
    }

    // The player's results, one question each: 'a' right, 'p' the pass button, 't' the
    // clock runs out; each followed by the pause to the next question.
    void jugar(const std::string& jugadas) {
        // Plays through the same taps and clock a player would use. A fatal check in here leaves
        // jugar but not the test that called it.
        for (char j : jugadas) {
            PartidaLive* p = solo->datosPartidaLive;
            // The question is read before the play, because the result moves the round on. Its
            // answer is copied so that the object can be released at once.
            Pregunta* q = p->getPreguntas(p->getRonda());
            ASSERT_NE(q, nullptr);
            const std::string r = q->getRespuesta();
            q->release();
            if (j == 'a') {
                // The half answer is copied before typing, since the board fills it in as keys are
                // tapped. For "sena" with "s__a" the missing letters are "en".
                const std::string media = solo->respuestaMedia;
                std::string falta;
                for (std::size_t i = 0; i < r.size(); ++i)
                    if (media[i] == '_') falta += r[i];
                tapKeys(falta);
            } else if (j == 'p') {
                tapPass();
            } else {
                // The extra tenth takes the clock clearly past zero instead of stopping on the
                // limit itself.
                advance(PantallaTableroBase::TIEMPO_PREGUNTA + 0.1);
            }
            // Requests are run to their end before the pause, re-sends included: against a
            // refusing server the 21 tries are already counted when jugar returns.
            ASSERT_TRUE(settleHttp());
            advance(PantallaTableroBase::PAUSA_RESULTADO);
        }
    }

    std::vector<std::string> presentadores() const {
        // Collects the image names, in order, since the last clearLog. The name is the last word
        // of the log line, so text added after it in that message would break this.
        std::vector<std::string> out;
        for (const std::string& l : logLines()) {
            if (l.find("mostrarAlertaPresentador") == std::string::npos) continue;
            out.push_back(l.substr(l.find_last_of(' ') + 1));
        }
        return out;
    }
    static rapidjson::Document guardada(const char* clave) {
        rapidjson::Document d;
        // An empty entry fails to parse and leaves the document null, which is why callers check
        // IsObject before reading members.
        d.Parse(BDLocal::getStringForKey(clave).c_str());
        return d;
    }
    bool enJugarSolo() const { return showing<JugarSoloPrueba>() != nullptr; }
    void fuera(std::int64_t segundos) {
        // The device's clock is moved between the two events, so the board sees the absence on its
        // return. No board time is advanced here; callers do that afterwards.
        goBackground();
        eng::Device::advanceUnixTime(segundos);
        goForeground();
    }

    AppDelegate delegado;
    PantallaTableroSolo* solo = nullptr;
};

// ---------------------------------------------------------------- the layout

TEST_F(TableroSoloTest, LaysTheBoardOutForOnePlayer) {
    // Cleared before the board opens, because the "ready" presenter appears during the opening
    // itself.
    clearLog();
    ASSERT_NE(abrirSolo(partidaSolo(kCinco, 3, 4)), nullptr);
    EXPECT_EQ(presentadores(), (std::vector<std::string>{"alerta_preparado.png"}));
    EXPECT_FALSE(solo->lblTu->isVisible());
    EXPECT_FALSE(solo->lblContrario->isVisible());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The first three marks are the player's and the last three the opponent's, which a solo
        // game hides.
        EXPECT_EQ(solo->vidasOn[i]->isVisible(), i < 3);
        if (i < 3) {
            EXPECT_EQ(solo->vidasOn[i]->getPositionY(), 420);
        }
    }
    EXPECT_EQ(solo->barraTiempo->getPositionY(), 418);
    EXPECT_EQ(solo->lblAciertos->getString(), "4");
    EXPECT_NE(findByImage("puntos_anim.png"), nullptr);
    EXPECT_EQ(question(), "rio de francia");
    EXPECT_TRUE(keyboardShown());
    // The opponent reads 0 here even though partidaSolo gives vidas2 the value 3.
    EXPECT_EQ(lives(), (BoardKit::Vidas{3, 0}));
}

// ---------------------------------------------------------------- a whole game

TEST_F(TableroSoloTest, AWholeGameToItsEndInVirtualTime) {
    ASSERT_NE(abrirSolo(partidaSolo(kCinco)), nullptr);
    // The numbers are the state after the play, so ronda is already the index of the next
    // question.
    struct Paso {
        char jugada;
        int vidas, aciertos, ronda;
        std::size_t subidas;  // statistics uploads so far
        const char* presentador;
    };
    // A right answer adds a hit and uploads nothing; a miss or a time-out costs a life and adds
    // one upload. Lives go 3, 2, 2, 1 and the third play brings the round to 3, where the refill
    // is due.
    const Paso pasos[] = {
        {'a', 3, 1, 1, 0, "alerta_acierto.png"}, {'p', 2, 1, 2, 1, "alerta_fallo.png"},
        {'a', 2, 2, 3, 1, "alerta_acierto.png"}, {'t', 1, 2, 4, 2, "alerta_fallo.png"},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(std::string(1, paso.jugada) + " at round " + std::to_string(paso.ronda - 1));
        clearLog();
        jugar(std::string(1, paso.jugada));
        EXPECT_EQ(presentadores(), (std::vector<std::string>{paso.presentador}));
        EXPECT_EQ(lives().first, paso.vidas);
        EXPECT_EQ(solo->lblAciertos->getString(), std::to_string(paso.aciertos));
        EXPECT_EQ(subidas().size(), paso.subidas);
        // The game after that question, kept for a late report.
        const rapidjson::Document temp = guardada(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP);
        ASSERT_TRUE(temp.IsObject());
        EXPECT_EQ(temp["vidas1"].GetInt(), paso.vidas);
        EXPECT_EQ(temp["numAciertos"].GetInt(), paso.aciertos);
        EXPECT_EQ(temp["ronda"].GetInt(), paso.ronda);
        // The token travels in the requests, as the key list below shows, but must stay out of the
        // stored game.
        EXPECT_FALSE(temp.HasMember("token"));
        // The lasting slot stays empty while the game is being played; leaving is what fills it.
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO), "");
    }
    // The refill was asked after the right answer that reached the count minus 2.
    EXPECT_EQ(server->count(kPreguntasSolo), 1u);
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(ScriptedServer::keysOf(server->bodies(kPreguntasSolo).front()),
              (std::vector<std::string>{"idUsuario", "idioma", "peticion", "accion", "version", "deviceID", "token"}));
    EXPECT_EQ(parse(server->bodies(kPreguntasSolo).front())["peticion"].GetInt(), 1);
    // The five questions of the start plus the two of the refill.
    EXPECT_EQ(solo->datosPartidaLive->countPreguntas(), 7);

    // The last life: the end of the game, its upload with the hits, and the way back.
    clearLog();
    tapPass();
    EXPECT_EQ(presentadores(), (std::vector<std::string>{"alerta_fin_partida.png"}));
    EXPECT_EQ(subidas().size(), 2u) << "the final upload waits for the presenter";
    advance(PantallaTableroBase::SEGUNDOS_PRESENTADOR + 0.1);
    ASSERT_TRUE(settleHttp());
    ASSERT_EQ(subidas().size(), 3u);
    // Three questions were missed, yet this upload reports one: the misses before it went out with
    // their own uploads. preguntasAcertadasSolo, in contrast, holds the 2 hits of the whole game.
    const rapidjson::Document fin = parse(subidas().back());
    EXPECT_EQ(fin["preguntasAcertadasSolo"].GetInt(), 2);
    EXPECT_EQ(fin["preguntasFalladas"].GetInt(), 1);
    frame();
    advance(0.3);
    EXPECT_TRUE(enJugarSolo());
    // A finished game leaves both slots empty, unlike a game that was left halfway.
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO), "");
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
}

// ---------------------------------------------------------------- leaving

TEST_F(TableroSoloTest, LeavingKeepsTheGameAfterTheCurrentQuestion) {
    struct Caso {
        const char* nombre;
        char jugada;
        int vidas, aciertos;
        std::size_t subidas;
    };
    const Caso casos[] = {
        {"after a right answer", 'a', 3, 1, 0},
        {"after a miss", 'p', 2, 0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both cases share the server and the storage. Without this reset the second could count
        // the first one's requests or read its stored game.
        server->clearReceived();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "");
        ASSERT_NE(abrirSolo(partidaSolo(kCinco)), nullptr);
        pressBack();
        advance(0.3);
        ASSERT_EQ(popup().text(), texto("abandonar_solo"));
        EXPECT_EQ(popup().image(), "pop_ventana.png");
        acceptPopup();
        // Accepting sets a flag and nothing more is seen yet; the board acts on it when the
        // question has its result.
        EXPECT_TRUE(solo->salir);
        EXPECT_FALSE(enJugarSolo()) << "the question goes on";
        jugar(std::string(1, c.jugada));
        frame();
        advance(0.3);
        EXPECT_TRUE(enJugarSolo());
        EXPECT_EQ(subidas().size(), c.subidas);
        const rapidjson::Document g = guardada(BDLocal::BD_LOCAL_PARTIDA_SOLO);
        ASSERT_TRUE(g.IsObject());
        EXPECT_EQ(g["vidas1"].GetInt(), c.vidas);
        EXPECT_EQ(g["numAciertos"].GetInt(), c.aciertos);
        // The round is stored past the question just played, so going back to the game does not
        // repeat it.
        EXPECT_EQ(g["ronda"].GetInt(), 1);
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
    }
}

// The upload of a miss is still on its way when the player confirms leaving: the next
// question is played, and the game is kept with both results in it.
TEST_F(TableroSoloTest, ALeaveConfirmedWhileAnUploadIsOnItsWayKeepsTheGame) {
    ASSERT_NE(abrirSolo(partidaSolo(kCinco)), nullptr);
    tapPass();
    // Half a second falls within the result pause, and settleHttp is not called, so the upload is
    // still unanswered when the leave is accepted.
    advance(0.5);
    pressBack();
    advance(0.3);
    ASSERT_EQ(popup().text(), texto("abandonar_solo"));
    acceptPopup();
    advance(PantallaTableroBase::PAUSA_RESULTADO);
    ASSERT_EQ(question(), "rio de italia");
    jugar("a");
    frame();
    advance(0.3);
    EXPECT_TRUE(enJugarSolo());
    // The miss sent this one; the right answer after it adds no upload.
    EXPECT_EQ(subidas().size(), 1u);
    const rapidjson::Document g = guardada(BDLocal::BD_LOCAL_PARTIDA_SOLO);
    ASSERT_TRUE(g.IsObject());
    EXPECT_EQ(g["vidas1"].GetInt(), 2);
    EXPECT_EQ(g["numAciertos"].GetInt(), 1);
    EXPECT_EQ(g["ronda"].GetInt(), 2);
}

TEST_F(TableroSoloTest, AFailedUploadWhileLeavingStillLeadsBackWithTheGameKept) {
    server->on(kEstadis, kRechazo);
    ASSERT_NE(abrirSolo(partidaSolo(kCinco)), nullptr);
    pressBack();
    advance(0.3);
    acceptPopup();
    jugar("p");
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(subidas().size(), 21u) << "the upload and its 20 re-sends";
    advance(0.3);
    EXPECT_EQ(popup().text(), texto("error_servidor"));
    acceptPopup();
    frame();
    advance(0.3);
    EXPECT_TRUE(enJugarSolo());
    EXPECT_EQ(guardada(BDLocal::BD_LOCAL_PARTIDA_SOLO)["vidas1"].GetInt(), 2);
}

// ---------------------------------------------------------------- a decided game

// Once the last life goes, the back key and a return from the background change nothing:
// the final presenter's end uploads once and leads back.
TEST_F(TableroSoloTest, TheGameOverIsDecidedForTheBackKeyAndTheCheatRule) {
    ASSERT_NE(abrirSolo(partidaSolo(kCinco, 1)), nullptr);
    tapPass();
    advance(0.5);
    pressBack();
    advance(0.3);
    // The popup is read only if one is showing. A popup with another text would not fail this
    // check.
    EXPECT_FALSE(popupShowing() && popup().text() == texto("abandonar_solo")) << "no leave confirmation over the end";
    // Ten seconds would normally cost a life under the cheat rule. Here the count has to stay at 0
    // and not go below it.
    fuera(10);
    advance(0.5);
    EXPECT_EQ(solo->datosPartidaLive->getVidas1(), 0);
    // With the 1.3 s already advanced, this goes past the end of the presenter, which is what
    // starts the upload.
    advance(PantallaTableroBase::SEGUNDOS_PRESENTADOR);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(subidas().size(), 1u) << "one final upload";
    frame();
    advance(0.3);
    EXPECT_TRUE(enJugarSolo());
}

TEST_F(TableroSoloTest, AReturnAfterMoreThanFiveSecondsCostsTheQuestion) {
    ASSERT_NE(abrirSolo(partidaSolo(kCinco)), nullptr);
    clearLog();
    fuera(10);
    // Long enough for the penalty to show and short enough to remain in the pause that follows it.
    advance(0.5);
    EXPECT_EQ(solo->datosPartidaLive->getVidas1(), 2);
    EXPECT_EQ(lostMarks().first, 1);
    EXPECT_EQ(presentadores(), (std::vector<std::string>{"alerta_trampas.png"}));
    // During the pause after it, another return costs nothing more.
    fuera(10);
    advance(0.5);
    EXPECT_EQ(solo->datosPartidaLive->getVidas1(), 2);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(subidas().size(), 1u);
}

// ---------------------------------------------------------------- refills

// A refill that fails is re-sent on its own: the statistics are never sent again for it.
TEST_F(TableroSoloTest, AFailingRefillIsResentAloneAndThenDropped) {
    server->on(kPreguntasSolo, kRechazo);
    ASSERT_NE(abrirSolo(partidaSolo({kCinco[0], kCinco[1], kCinco[2]})), nullptr);
    jugar("a");
    EXPECT_EQ(subidas().size(), 0u);
    jugar("p");
    EXPECT_EQ(subidas().size(), 1u);
    ASSERT_TRUE(settleResends());
    EXPECT_EQ(server->count(kPreguntasSolo), 21u) << "the refill and its 20 re-sends; a miss asks for no refill";
}

// ---------------------------------------------------------------- from the entry screen

TEST_F(TableroSoloTest, ASoloGameFromTheEntryScreenToItsResult) {
    Pantallas::sustituirJugarSolo(nullptr);
    // The real entry screen and board are registered, so this test looks for PantallaJugarSolo
    // where the others look for JugarSoloPrueba.
    Pantallas::setJugarSolo([] { return PantallaJugarSolo::createScene(); });
    Pantallas::setTableroSolo([](PartidaLive* p) { return PantallaTableroSolo::createScene(p); });
    server->on("obtener_estadis_totales",
               R"({"correcto":"true","maxPreguntasAcertadasSolo":5,"ultimaPreguntasAcertadasSolo":0})");
    // Four questions put the refill at round 2. That round is reached by a miss, which asks for
    // none, so the single request counted below is the entry screen's own.
    server->on(kPreguntasSolo, lote({kCinco[0], kCinco[1], kCinco[2], kCinco[3]}));
    eng::Director::instance().runWithScene(Pantallas::jugarSolo());
    frame();
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    auto* entrada = showing<PantallaJugarSolo>();
    ASSERT_NE(entrada, nullptr);
    tapNode(entrada->btJugar);
    ASSERT_TRUE(settleHttp());
    frame();
    advance(0.3);
    // abrirSolo was not used, so the board has to be fetched here before jugar can work on it.
    solo = showing<PantallaTableroSolo>();
    ASSERT_NE(solo, nullptr);
    advance(PantallaTableroSolo::RETRASO_PRIMERA);
    // One hit and three misses use up the 3 lives on the fourth question.
    jugar("appt");
    EXPECT_EQ(server->count(kPreguntasSolo), 1u) << "no refill was due";
    // The game over uploads the hits, and the entry screen shows the server's results.
    server->on("obtener_estadis_totales",
               R"({"correcto":"true","maxPreguntasAcertadasSolo":5,"ultimaPreguntasAcertadasSolo":1})");
    ASSERT_TRUE(settleHttp());
    frame();
    advance(0.5);
    entrada = showing<PantallaJugarSolo>();
    ASSERT_NE(entrada, nullptr);
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    EXPECT_EQ(parse(subidas().back())["preguntasAcertadasSolo"].GetInt(), 1);
    // The first reply held 5 and 0, so a "1" on the screen shows that the second reply was
    // fetched.
    EXPECT_NE(findByText("1"), nullptr) << "the last result";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
}

}  // namespace
