// The solo entry screen: the two results at the opening, the late report of a game that
// ended unreported, play (a new game or the resumed one) with its re-sends, share, and the
// back key and back button to the main screen.
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "cuentas_fixture.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "eng/transition.h"
#include "match/PantallaJugarSolo.h"
#include "model/PartidaLive.h"

namespace {

// Names of the requests as the scripted server knows them: the same constants script the answers,
// count what was sent and fetch the bodies.
const char* const kResultados = "obtener_estadis_totales";
const char* const kInforme = "mandar_estaditicas";
const char* const kPreguntas = "dame_pregunta_solo";
// The message is a text key, not a finished text: the alert is expected to show
// texto("error_servidor"). The flag is a string here, as in the accepted answers.
const char* const kRechazo = R"({"correcto":"false","mensaje":"error_servidor"})";

// Serves as the answer to both the results request and the report, since an accepted report brings
// the new totals with it.
std::string resultados(int record, int ultimo) {
    return R"({"correcto":"true","maxPreguntasAcertadasSolo":)" + std::to_string(record) +
           R"(,"ultimaPreguntasAcertadasSolo":)" + std::to_string(ultimo) + "}";
}

// Holds two questions and neither round nor hits. The board's record is expected to have both at
// 0, so the entry screen has to supply them.
const char* const kPartidaNueva =
    R"({"correcto":"true","vidas1":3,"idioma":"es","peticion":0,"preguntas":[)"
    R"({"pregunta":"Capital de Francia","respuesta":"paris","respuestaMedia":"p...s"},)"
    R"({"pregunta":"Dos mas dos","respuesta":"cuatro","respuestaMedia":"c....o"}]})";

// A solo game as the board stores it.
std::string partidaGuardada(int aciertos, int vidas, int ronda) {
    // One question and peticion 1 set this record apart from a new game, which has two questions
    // and peticion 0. Stored under one key it is a game to resume; under the other it is a
    // finished one still to report, with no lives left.
    return R"({"vidas1":)" + std::to_string(vidas) + R"(,"numAciertos":)" + std::to_string(aciertos) +
           R"(,"ronda":)" + std::to_string(ronda) + R"(,"miTurno":1,"idioma":"es","peticion":1,"preguntas":[)"
           R"({"pregunta":"Dos mas dos","respuesta":"cuatro","respuestaMedia":"c....o"}]})";
}

// The solo board as far as the entry screen reaches it: the game it was handed.
class TableroSoloDePrueba : public eng::Layer {
public:
    // Static, because the screen makes the board through a plain function and the test has no
    // instance to ask. Tests that open several boards set it back to 0 in every pass.
    static int creados;
    static std::string ultimaPartida;  // the record it was made with, serialised
    // Takes over the caller's reference to the game: the record is written out first and the
    // reference released after it, so the test later reads the text and not the object. A null
    // game leaves an empty record.
    static eng::Scene* createScene(PartidaLive* partida) {
        ++creados;
        ultimaPartida = partida ? partida->serialize() : std::string();
        if (partida) partida->release();
        eng::Scene* s = eng::Scene::create();
        auto* t = new TableroSoloDePrueba();
        t->init();
        t->autorelease();
        s->addChild(t);
        return s;
    }
};
int TableroSoloDePrueba::creados = 0;
std::string TableroSoloDePrueba::ultimaPartida;

class JugarSoloTest : public CuentasTest {
protected:
    void SetUp() override {
        CuentasTest::SetUp();
        Constantes::SOY_AMAZON = true;
        // The id and the language stored here are the values expected back in the request bodies.
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 42);
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "es");
        TableroSoloDePrueba::creados = 0;
        TableroSoloDePrueba::ultimaPartida.clear();
        // The entry screen reaches the board through this route, so replacing it is enough to
        // catch the game without running the real board.
        Pantallas::sustituirTableroSolo([](PartidaLive* p) { return TableroSoloDePrueba::createScene(p); });
    }

    // Opens the screen with the server's answers as scripted; answers it (null on failure).
    PantallaJugarSolo* abrirSolo() {
        solo = abrir<PantallaJugarSolo>();
        return solo;
    }
    // The answers arrive and the screen's animations end.
    void llegan() {
        // The order matters: the labels and buttons start moving when the answer comes, so the
        // second for the animations has to follow it. A tap before that finds the play button
        // still at scale 0.
        esperarRespuestas();
        advance(1.0);
    }
    // The screen opens on its results and the player taps play; the server has a new game.
    void tocarJugarConPartidaNueva() {
        server->on(kResultados, resultados(0, 0));
        server->on(kPreguntas, kPartidaNueva);
        // A fatal assertion leaves just this helper, not the test that called it, and gtest allows
        // it here because the function returns nothing.
        ASSERT_NE(abrirSolo(), nullptr);
        llegan();
        tapNode(solo->btJugar);
        esperarRespuestas();
    }
    // The results shown (the literal labels), or "" when not there.
    std::string numeroEn(float y) const {
        // Finds a result by its place, since its text is what the test wants to know: x 240 with y
        // 525 for the record and y 425 for the last game. The positions are whole numbers, so
        // comparing them exactly as floats works.
        for (eng::Label* l : findAllLabels()) {
            if (l->getPosition().y == y && l->getPosition().x == 240) return l->getString();
        }
        return std::string();
    }
    // Walks the running scene with its own stack instead of recursion and looks at every node,
    // since labels may sit at any depth. Siblings come out last child first, so callers must not
    // rely on the order.
    std::vector<eng::Label*> findAllLabels() const {
        std::vector<eng::Label*> out;
        eng::Scene* s = runningScene();
        if (!s) return out;
        std::vector<eng::Node*> pila{s};
        while (!pila.empty()) {
            eng::Node* n = pila.back();
            pila.pop_back();
            if (auto* l = dynamic_cast<eng::Label*>(n)) out.push_back(l);
            for (eng::Node* h : n->getChildren()) pila.push_back(h);
        }
        return out;
    }
    bool enTablero() const { return showing<TableroSoloDePrueba>() != nullptr; }
    // Reads the record the board was made with. Before any board exists there is nothing to parse
    // and no member can be asked for, so callers assert enTablero first.
    rapidjson::Document partidaDelTablero() const {
        rapidjson::Document d;
        d.Parse(TableroSoloDePrueba::ultimaPartida.c_str());
        return d;
    }
    static std::string guardado(const char* clave) { return BDLocal::getStringForKey(clave); }

    // The screen opened last. It belongs to the scene, not to the test, so it must not be used
    // once another screen has replaced it.
    PantallaJugarSolo* solo = nullptr;
};

// ---------------------------------------------------------------- the opening

TEST_F(JugarSoloTest, TheLaunchPlugsThisScreenIntoTheSoloRoute) {
    // Undoes the route set in SetUp, so the solo route works here only if the launch itself plugs
    // the screen in.
    Pantallas::reset();
    server->on(kResultados, resultados(6, 2));
    ASSERT_TRUE(startApp());
    eng::Director::instance().replaceScene(Pantallas::jugarSolo());
    // The replacement takes effect with the next frame; before it the new screen is not yet the
    // one showing.
    frame();
    solo = showing<PantallaJugarSolo>();
    ASSERT_NE(solo, nullptr);
    llegan();
    EXPECT_EQ(numeroEn(525), "6");
    EXPECT_EQ(numeroEn(425), "2");
}

TEST_F(JugarSoloTest, OpensWithTheResultsOrReportsTheUnreportedGameFirst) {
    struct Caso {
        const char* nombre;
        std::string sinInformar;  // the stored unreported game
        const char* pedida;       // the only request sent
        bool spinner;
    };
    // The two cases differ just in the stored game, and that alone decides which request is sent
    // and whether the spinner shows.
    const Caso casos[] = {
        {"nothing to report", "", kResultados, true},
        {"an unreported game of 7 hits", partidaGuardada(7, 0, 9), kInforme, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh server for each case, so the request counts below start from zero.
        nuevoServidor();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, c.sinInformar);
        server->on(kResultados, resultados(12, 5));
        // Both requests are scripted in both cases, with different last results: 5 from the
        // results and 7 from the report. The number on screen therefore tells which answer was
        // used.
        server->on(kInforme, resultados(12, 7));
        ASSERT_NE(abrirSolo(), nullptr);
        // Before the answer: play and share out of reach, the way back off the canvas.
        EXPECT_EQ(spinnerShowing(), c.spinner);
        // A button at scale 0 has no area to tap, so play cannot start before the answer.
        EXPECT_EQ(solo->btJugar->getScale(), 0.0f);
        EXPECT_EQ(solo->btCompartir->getPosition(), eng::Vec2(600, 50));
        EXPECT_EQ(solo->btVolver->getPosition(), eng::Vec2(-100, 50));
        EXPECT_EQ(findByText(texto("max_preguntas")), nullptr) << "the labels come with the answer";

        llegan();
        // One request in total: the report's answer already holds the totals, so no results
        // request follows it.
        EXPECT_EQ(server->requestCount(), 1u);
        EXPECT_EQ(server->count(c.pedida), 1u);
        EXPECT_FALSE(spinnerShowing());
        EXPECT_NE(findByText(texto("max_preguntas")), nullptr);
        EXPECT_NE(findByText(texto("ultimo_resul")), nullptr);
        EXPECT_EQ(numeroEn(525), "12");
        EXPECT_EQ(numeroEn(425), c.sinInformar.empty() ? "5" : "7");
        EXPECT_EQ(solo->btVolver->getPosition(), eng::Vec2(60, 50));
        EXPECT_EQ(solo->btCompartir->getPosition(), eng::Vec2(420, 50));
        // A lower bound, not an exact scale: the button has to have reached full size, and may be
        // larger at this moment.
        EXPECT_GE(solo->btJugar->getScale(), 1.0f);
        if (!c.sinInformar.empty()) {
            EXPECT_EQ(clavesDe(kInforme), (std::vector<std::string>{"idUsuario", "preguntasAcertadasSolo", "accion",
                                                                    "version", "deviceID", "token"}));
            // The number reported is the stored game's numAciertos, 7, not its round, which is 9.
            EXPECT_EQ(server->lastBody(kInforme)["preguntasAcertadasSolo"].GetInt(), 7);
            EXPECT_EQ(server->lastBody(kInforme)["idUsuario"].GetInt(), 42);
        }
        EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "") << "reported and accepted";
    }
}

// A refused or lost answer: no re-send, the way back comes in with the message, and the
// reported game is kept until a report is accepted.
TEST_F(JugarSoloTest, AFailedAnswerShowsWhyAndKeepsTheUnreportedGame) {
    // Each of the two opening requests fails in two ways. A refusal shows the server's own
    // message; an answer that cannot be read shows the general connection error.
    struct Caso {
        const char* nombre;
        std::string sinInformar;
        const char* pedida;
        bool perdida;  // no usable answer at all
        const char* mensaje;
    };
    const Caso casos[] = {
        {"results refused", "", kResultados, false, "error_servidor"},
        {"results lost", "", kResultados, true, "ERROR_CONEXION"},
        {"report refused", partidaGuardada(4, 0, 6), kInforme, false, "error_servidor"},
        {"report lost", partidaGuardada(4, 0, 6), kInforme, true, "ERROR_CONEXION"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, c.sinInformar);
        if (c.perdida)
            server->garbage(c.pedida);
        else
            server->on(c.pedida, kRechazo);
        ASSERT_NE(abrirSolo(), nullptr);
        llegan();
        // Unlike the play request, which is sent again up to ten times, the two requests of the
        // opening are tried once.
        EXPECT_EQ(server->requestCount(), 1u) << "no re-send";
        EXPECT_EQ(alertaMostrada(), texto(c.mensaje));
        EXPECT_EQ(popup().image(), "alerta_error_generico.png") << "the alert's own picture";
        EXPECT_EQ(solo->btVolver->getPosition(), eng::Vec2(60, 50));
        // After a failure the way back is the only button brought in; play and share stay where
        // they were before the answer.
        EXPECT_EQ(solo->btJugar->getScale(), 0.0f);
        EXPECT_EQ(solo->btCompartir->getPosition(), eng::Vec2(600, 50));
        // The stored game is cleared by an accepted report and not by sending one; otherwise a
        // refused report would lose the hits.
        EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), c.sinInformar);
        acceptPopup();

        // The next opening reports the kept game again, and an accepted report clears it.
        if (!c.sinInformar.empty()) {
            // The new server knows just the report, and its count starts at zero, so the 1 below
            // is the second attempt with the same 4 hits.
            nuevoServidor();
            server->on(kInforme, resultados(9, 4));
            ASSERT_NE(abrirSolo(), nullptr);
            llegan();
            EXPECT_EQ(server->count(kInforme), 1u);
            EXPECT_EQ(server->lastBody(kInforme)["preguntasAcertadasSolo"].GetInt(), 4);
            EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
        }
    }
}

TEST_F(JugarSoloTest, AnUnreadableUnreportedGameIsDroppedAndTheResultsAskedFor) {
    // Cut short on purpose so it does not parse. Such a record can never be reported, and keeping
    // it would stand in the way at every opening.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "{no es json");
    server->on(kResultados, resultados(3, 1));
    ASSERT_NE(abrirSolo(), nullptr);
    llegan();
    EXPECT_EQ(server->count(kInforme), 0u);
    EXPECT_EQ(server->count(kResultados), 1u);
    EXPECT_EQ(numeroEn(525), "3");
    EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), "");
}

// ---------------------------------------------------------------- play

TEST_F(JugarSoloTest, PlayStartsANewGameOnTheSoloBoard) {
    for (bool pruebas : {false, true}) {
        SCOPED_TRACE(pruebas ? "trial build" : "store build");
        nuevoServidor();
        Constantes::PRUEBAS = pruebas;
        // The counter is static and outlives a pass, so without this the second build would count
        // 2 boards.
        TableroSoloDePrueba::creados = 0;
        server->on(kResultados, resultados(0, 0));
        server->on(kPreguntas, kPartidaNueva);
        ASSERT_NE(abrirSolo(), nullptr);
        llegan();
        tapNode(solo->btJugar);
        EXPECT_TRUE(spinnerShowing());
        esperarRespuestas();
        // Compares the keys in their order as well, so a field added, dropped or moved in the
        // request shows up here.
        EXPECT_EQ(clavesDe(kPreguntas), (std::vector<std::string>{"idUsuario", "vidas1", "idioma", "peticion",
                                                                  "accion", "version", "deviceID", "token"}));
        const rapidjson::Document pide = server->lastBody(kPreguntas);
        EXPECT_EQ(pide["idUsuario"].GetInt(), 42);
        // The trial build asks for a game of 1 life instead of 3. The scripted answer still says
        // 3, which is what lets the checks on the board tell the two values apart.
        EXPECT_EQ(pide["vidas1"].GetInt(), pruebas ? 1 : 3);
        EXPECT_STREQ(pide["idioma"].GetString(), "es");
        EXPECT_EQ(pide["peticion"].GetInt(), 0);
        // During the change the transition itself is the running scene, so its class shows the
        // direction. pasarPantalla then carries it through to the board.
        EXPECT_NE(dynamic_cast<eng::TransitionSlideInR*>(runningScene()), nullptr) << "slides in from the right";
        pasarPantalla();
        ASSERT_TRUE(enTablero());
        EXPECT_EQ(TableroSoloDePrueba::creados, 1);
        const rapidjson::Document p = partidaDelTablero();
        EXPECT_EQ(p["vidas1"].GetInt(), 3) << "the player's lives are the answer's";
        // The other side's lives keep the number of the request, 1 in the trial build, while
        // vidas1 takes the answer's 3.
        EXPECT_EQ(p["vidas2"].GetInt(), pruebas ? 1 : 3);
        EXPECT_EQ(p["ronda"].GetInt(), 0);
        EXPECT_EQ(p["numAciertos"].GetInt(), 0);
        EXPECT_EQ(p["master"].GetInt(), 1);
        EXPECT_EQ(p["miTurno"].GetInt(), 1);
        EXPECT_EQ(p["preguntas"].Size(), 2u);
        EXPECT_FALSE(p.HasMember("token"));
    }
}

// Ten re-sends of the stored body, under the spinner that keeps play refused; then the
// message on "pop_ventana.png".
TEST_F(JugarSoloTest, PlayIsResentTenTimesAndRefusedMeanwhile) {
    struct Caso {
        int fallos;
        std::size_t envios;
        bool tablero;
    };
    // One refusal means 2 sends. Ten refusals use up all the re-sends, and the 11th send still
    // gets its game. With eleven the 11th send is refused too, and the screen gives up without a
    // 12th.
    const Caso casos[] = {{1, 2, true}, {10, 11, true}, {11, 11, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fallos);
        nuevoServidor();
        TableroSoloDePrueba::creados = 0;
        server->on(kResultados, resultados(0, 0));
        // The good answer stands behind the refusals. In the last case it is the 12th in line and
        // must stay unused.
        std::vector<std::string> respuestas(c.fallos, kRechazo);
        respuestas.push_back(kPartidaNueva);
        server->onSequence(kPreguntas, respuestas);
        ASSERT_NE(abrirSolo(), nullptr);
        llegan();
        tapNode(solo->btJugar);
        // Lets a single round of answers through, to stop between the first refusal and the end of
        // the re-sends. esperarRespuestas below runs the rest.
        ASSERT_TRUE(settleHttpOnce());
        // A re-send is on its way: the spinner still shows and a tap starts nothing.
        EXPECT_TRUE(spinnerShowing());
        tapNode(solo->btJugar);
        esperarRespuestas();
        // The tap made under the spinner must not add a send: one more than the refusals in the
        // first two cases, and 11 in the last.
        EXPECT_EQ(server->count(kPreguntas), c.envios);
        for (const std::string& cuerpo : server->bodies(kPreguntas)) {
            // Compares the keys of each body with those of the first send, so a re-send neither
            // loses fields nor gains a second set of the added ones.
            EXPECT_EQ(ScriptedServer::keysOf(cuerpo), ScriptedServer::keysOf(server->bodies(kPreguntas).front()));
        }
        pasarPantalla();
        EXPECT_EQ(enTablero(), c.tablero);
        EXPECT_EQ(TableroSoloDePrueba::creados, c.tablero ? 1 : 0);
        if (!c.tablero) {
            EXPECT_FALSE(spinnerShowing());
            EXPECT_EQ(alertaMostrada(), texto("error_servidor"));
            EXPECT_EQ(popup().image(), "pop_ventana.png");
            // The mark of a pending request is gone after giving up, so nothing is left over to be
            // sent later.
            EXPECT_EQ(guardado(BDLocal::HAY_PETICION), "");
        }
    }
}

// A game left on the board goes on from where it was left, and waits from then on as a
// game not yet reported: an interrupted resumed game is reported at the next opening, and
// never resumed again from that older point.
TEST_F(JugarSoloTest, PlayResumesTheStoredGameOnceWithoutARequest) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, partidaGuardada(5, 2, 7));
    server->on(kResultados, resultados(8, 3));
    ASSERT_NE(abrirSolo(), nullptr);
    llegan();
    tapNode(solo->btJugar);
    tapNode(solo->btJugar);
    frame();
    EXPECT_EQ(server->count(kPreguntas), 0u);
    pasarPantalla();
    ASSERT_TRUE(enTablero());
    EXPECT_EQ(TableroSoloDePrueba::creados, 1) << "one board for two taps";
    const rapidjson::Document p = partidaDelTablero();
    EXPECT_EQ(p["numAciertos"].GetInt(), 5);
    EXPECT_EQ(p["vidas1"].GetInt(), 2);
    EXPECT_EQ(p["ronda"].GetInt(), 7);
    EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO), "");
    EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP), partidaGuardada(5, 2, 7));

    // The game was interrupted there: the next opening reports its 5 hits, has nothing to
    // resume, and play starts a new game.
    nuevoServidor();
    server->on(kInforme, resultados(8, 5));
    tocarJugarConPartidaNueva();
    ASSERT_EQ(server->count(kInforme), 1u);
    EXPECT_EQ(server->lastBody(kInforme)["preguntasAcertadasSolo"].GetInt(), 5);
    EXPECT_EQ(server->count(kPreguntas), 1u);
}

TEST_F(JugarSoloTest, AnUnreadableStoredGameIsDroppedAndANewOneStarted) {
    // An array left open: it fails to parse, so play must treat it as no stored game and must also
    // remove it.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "[1,2");
    tocarJugarConPartidaNueva();
    EXPECT_EQ(server->count(kPreguntas), 1u);
    pasarPantalla();
    EXPECT_TRUE(enTablero());
    EXPECT_EQ(guardado(BDLocal::BD_LOCAL_PARTIDA_SOLO), "");
}

// ---------------------------------------------------------------- back and share

TEST_F(JugarSoloTest, TheBackKeyAndButtonLeadToTheMainScreen) {
    struct Caso {
        const char* nombre;
        bool boton;
        bool antesDeLaRespuesta;
    };
    const Caso casos[] = {
        {"back key before the answer", false, true},
        {"back key", false, false},
        {"back button", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevoServidor();
        // A game waits to be reported, so in the first case the player goes back while that report
        // is still unanswered.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, partidaGuardada(2, 0, 3));
        server->on(kInforme, resultados(2, 2));
        ASSERT_NE(abrirSolo(), nullptr);
        if (!c.antesDeLaRespuesta) llegan();
        if (c.boton)
            tapNode(solo->btVolver);
        else
            pressBack();
        // The new screen slides in from the left, the opposite of the way into the board. The next
        // scene is asked for because the change has been ordered but not yet made.
        EXPECT_NE(dynamic_cast<eng::TransitionSlideInL*>(eng::Director::instance().getNextScene()), nullptr);
        pasarPantalla();
        EXPECT_TRUE(enPrincipal());
        // Lets a report still under way in the first case finish after the screen has gone, before
        // the next pass sets up a new server.
        esperarRespuestas();
    }
}

TEST_F(JugarSoloTest, TheBackKeyClosesAnAlertFirstAndWaitsOutTheSpinner) {
    server->on(kResultados, kRechazo);
    ASSERT_NE(abrirSolo(), nullptr);
    llegan();
    ASSERT_EQ(alertaMostrada(), texto("error_servidor"));
    // The first press is used up by closing the alert; a second one would be needed to leave the
    // screen.
    pressBack();
    advance(0.5);
    EXPECT_FALSE(popupShowing());
    EXPECT_FALSE(enPrincipal());

    // The spinner is put up by hand with no request behind it, so nothing can take it away during
    // the half second and the ignored key press is what gets tested.
    solo->mostrarCargando();
    pressBack();
    advance(0.5);
    EXPECT_TRUE(spinnerShowing());
    EXPECT_FALSE(enPrincipal());
}

TEST_F(JugarSoloTest, ShareLogsInFirstWithoutAFacebookIdAndElseSharesTheScreen) {
    for (bool conFacebook : {false, true}) {
        SCOPED_TRACE(conFacebook ? "with a Facebook id" : "without one");
        nuevoServidor();
        // The calls to the Java side are counted per pass, so those of the pass before are
        // dropped.
        java.clear();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, conFacebook ? "fb-42" : "");
        server->on(kResultados, resultados(1, 1));
        ASSERT_NE(abrirSolo(), nullptr);
        llegan();
        tapNode(solo->btCompartir);
        advance(0.1);
        EXPECT_EQ(java.sent("loginFB"), conFacebook ? 0u : 1u);
        EXPECT_EQ(findByImage("cabecera_texto.png"), nullptr) << "this screen's capture has no header";
        if (conFacebook) {
            EXPECT_EQ(java.sent("quitarPublicidad"), 1u);
            ASSERT_EQ(java.sent("compartirFBcaptura"), 1u);
            ASSERT_TRUE(spinnerShowing()) << "the share is under way";
            // The banner may already have been switched while the share began, so the count is
            // taken here and the check looks for exactly one more call after the answer.
            const std::size_t banners = java.sent("ponerVisibleBanner");
            // The share stays open until the Java side reports back; the test plays that answer,
            // and the next frame handles it.
            java.answer("compartidoCorrecto", eng::Value(eng::ValueMap{{"resul", eng::Value(1)}}));
            frame();
            EXPECT_FALSE(spinnerShowing());
            EXPECT_EQ(java.sent("ponerVisibleBanner"), banners + 1) << "the banner comes back";
        }
    }
}

}  // namespace
