// The live duel board against the other device, played by the Rival over the realtime
// service: each device decides its own player's results and tells the other with event
// 4; the bot takes a deserted ladder duel over; the end of a ladder duel and of a friend
// duel; the back key before and after the end.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "eng/device.h"
#include "juego_fixture.h"
#include "match/PantallaTablero.h"
#include "platform/realtime/service.h"
#include "platform/realtime/value.h"
#include "support/board_kit.h"

namespace rt = platform::rt;

namespace {

const char* const kRespuestas[] = {"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez"};

}  // namespace

class DueloVivoTest : public JuegoTest, public BoardKit {
protected:
    DueloVivoTest() : BoardKit(static_cast<JuegoTest&>(*this)) {}

    void SetUp() override {
        JuegoTest::SetUp();
        app = &delegado;
    }

    // A duel of ten questions with the rival in the room; the player moves first.
    PantallaTablero* abrirDuelo(bool aleatoria, int vidas1 = 3, int vidas2 = 3, int miTurno = 1) {
        // A fresh session for each duel; the rival starts a new room.
        ObjPhoton::reset();
        rt::Service::shared()->setReachable(true);
        enSalaConRival(aleatoria);
        PartidaLive* p = duelo(aleatoria, vidas1, vidas2);
        p->quitar("preguntas");
        for (const char* r : kRespuestas)
            p->addPreguntas((std::string("pregunta ") + r).c_str(), r, std::string(std::strlen(r), '_').c_str());
        p->setMiTurno(miTurno);
        p->setInt("peticion", 0);
        t = PantallaTablero::create(p);
        EXPECT_NE(t, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(t));
        frame();
        advance(3.2);  // "alerta_preparado.png", then the first question
        return t;
    }

    // The results the rival heard (event 4), as "1" right and "0" missed, then forgotten.
    std::string oidos4() {
        std::string s;
        for (const auto& c : elRival().oidos(Rival::MOVIMIENTO)) {
            const rt::Table* tabla = c.payload.asTable();
            const bool* acertado = tabla ? tabla->getBool(rt::Key(8)) : nullptr;
            s += acertado ? (*acertado ? "1" : "0") : "?";
        }
        elRival().olvidar();
        return s;
    }

    struct Estado {
        int ronda, miTurno;
        bool rebote;
        int vidas1, vidas2;
    };
    void verEstado(const Estado& e) {
        PartidaLive* p = t->datosPartidaLive;
        EXPECT_EQ(p->getRonda(), e.ronda) << "ronda";
        EXPECT_EQ(p->getMiTurno(), e.miTurno) << "turn";
        EXPECT_EQ(t->rebote, e.rebote) << "rebound";
        EXPECT_EQ(p->getVidas1(), e.vidas1) << "own lives";
        EXPECT_EQ(p->getVidas2(), e.vidas2) << "opponent's lives";
    }
    std::string respuestaEnTablero() const { return t->respuesta; }

    AppDelegate delegado;
    PantallaTablero* t = nullptr;
};

TEST_F(DueloVivoTest, BothDevicesPlayOneDuelByTheSameRules) {
    struct Paso {
        const char* nombre;
        std::function<void()> jugar;
        const char* oido;  // what the rival hears from the game
        const char* presentador;
        Estado despues;
    } pasos[] = {
        {"own first try right", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_acierto.png", {1, 0, false, 3, 2}},
        {"opponent's first try missed", [this] { elRival().movimiento(false); }, "",
         "alerta_acierto_rebote.png", {1, 1, true, 3, 2}},
        {"own rebound right", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_ganar_rebote.png", {2, 0, false, 3, 1}},
        {"opponent's first try right", [this] { elRival().movimiento(true); }, "",
         "alerta_acierto_contrario.png", {3, 1, false, 3, 1}},
        {"own first try missed", [this] { tapPass(); }, "0", "alerta_fallo_rebote.png",
         {3, 0, true, 3, 1}},
        {"opponent's rebound right", [this] { elRival().movimiento(true); }, "",
         "alerta_perder_vida.png", {4, 1, false, 2, 1}},
        {"own time-out", [this] { advance(30.0); }, "0", "alerta_fallo_rebote.png",
         {4, 0, true, 2, 1}},
        {"opponent's rebound missed", [this] { elRival().movimiento(false); }, "",
         "alerta_nadie_acierta.png", {5, 1, false, 2, 1}},
        {"own first try right again", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_acierto.png", {6, 0, false, 2, 1}},
        {"away during the opponent's try: the rebound is forfeited",
         [this] {
             goBackground();
             eng::Device::setUnixTime(testkit::kStartUnixTime + 60);
             goForeground();
             advance(0.3);
             elRival().movimiento(false);
             advance(0.3);
             EXPECT_EQ(popup().image(), "alerta_trampas.png");
             advance(3.1);
         },
         "0", "alerta_nadie_acierta.png", {7, 0, false, 2, 1}},
        {"opponent's first try missed", [this] { elRival().movimiento(false); }, "",
         "alerta_acierto_rebote.png", {7, 1, true, 2, 1}},
        {"own rebound right decides the duel", [this] { tapKeys(respuestaEnTablero()); }, "1",
         "alerta_ganar_partida.png", {8, 0, true, 2, 0}},
    };
    abrirDuelo(true, 3, 2);
    ASSERT_EQ(question(), "pregunta uno");
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.jugar();
        advance(0.1);
        EXPECT_EQ(oidos4(), p.oido);
        EXPECT_EQ(popup().image(), p.presentador);
        verEstado(p.despues);
        advance(3.1);
    }
    EXPECT_EQ(t->datosPartidaLive->getGanador(), kMiId);
}

// The player wins the deciding rebound; the back key during the win presenter and after
// the statistics answer.
TEST_F(DueloVivoTest, TheEndOfALadderDuelAndOfAFriendDuel) {
    for (bool aleatoria : {true, false}) {
        SCOPED_TRACE(aleatoria ? "ladder duel" : "friend duel");
        EscaleraPrueba::creadas = 0;
        abrirDuelo(aleatoria, 3, 1, 0);
        const std::size_t subidasAntes = subidas().size();
        const std::string premiosAntes = t->datosPartidaLive->puntos_tachados;
        elRival().movimiento(false);
        advance(3.2);
        tapKeys(respuestaEnTablero());
        advance(0.1);
        EXPECT_EQ(popup().image(), "alerta_ganar_partida.png");
        EXPECT_EQ(elRival().dispositivo().room().playerCount(), aleatoria ? 1 : 2)
            << "a ladder duel's room is left at once, a friend duel's kept";
        EXPECT_EQ(t->datosPartidaLive->puntos_tachados.size() > premiosAntes.size(), aleatoria)
            << "a prize only in a ladder duel";
        EXPECT_EQ(subidas().size(), subidasAntes) << "no upload before the presenter ends";
        pressBack();
        advance(3.0);
        EXPECT_EQ(showing<PantallaTablero>(), t) << "the back key waits for the final upload";
        pressBack();
        advance(0.3);
        EXPECT_EQ(showing<PantallaTablero>(), t);
        ASSERT_TRUE(settleHttp());
        ASSERT_EQ(subidas().size(), subidasAntes + 1) << "the final upload, once";
        EXPECT_EQ(parse(subidas().back())["duelosGanados"].GetInt(), 1);
        advance(0.3);
        if (aleatoria) {
            auto* e = showing<EscaleraPrueba>();
            ASSERT_NE(e, nullptr) << "the ladder once the statistics are up";
            EXPECT_EQ(e->partida->getGanador(), kMiId);
            EXPECT_EQ(EscaleraPrueba::creadas, 1);
            continue;
        }
        ASSERT_NE(t->capaFinDuelo, nullptr) << "the friend duel's end screen";
        EXPECT_NE(findByImage("hasganado.png"), nullptr);
        EXPECT_EQ(elRival().dispositivo().room().playerCount(), 1) << "the room is left after the answer";
        pressBack();
        advance(0.3);
        EXPECT_NE(showing<PrincipalPrueba>(), nullptr) << "the back key leaves for the main screen";
    }
}

// The back key during a duel asks whether to abandon; confirming ends it as lost (the
// pending next question stops) and cancelling goes on.
TEST_F(DueloVivoTest, TheBackKeyDuringTheDuelAsksFirst) {
    for (bool confirmar : {false, true}) {
        SCOPED_TRACE(confirmar ? "confirmed" : "cancelled");
        abrirDuelo(true, 1, 3);
        pressBack();
        frame();
        ASSERT_TRUE(popupShowing());
        EXPECT_EQ(popup().text(), texto("abandonar"));
        if (!confirmar) {
            cancelPopup();
            advance(0.5);
            EXPECT_TRUE(t->accionAlerta.empty());
            EXPECT_FALSE(t->abandonadoYo);
            tapKeys(respuestaEnTablero());
            advance(0.1);
            EXPECT_EQ(oidos4(), "1") << "the duel goes on";
            continue;
        }
        answerPopup("aceptar");
        advance(0.5);
        EXPECT_TRUE(t->abandonadoYo);
        EXPECT_EQ(t->datosPartidaLive->getGanador(), kRivalId);
        ASSERT_TRUE(settleHttp());
        ASSERT_FALSE(subidas().empty());
        EXPECT_EQ(parse(subidas().back())["duelosPerdidos"].GetInt(), 1) << "abandoned on the last life";
        advance(1.0);
        EXPECT_NE(showing<EscaleraPrueba>(), nullptr);
    }
}

// A ladder opponent who leaves during his try: the bot takes his side, his attempt counts
// as missed, and from then on nothing goes to the room.
TEST_F(DueloVivoTest, TheBotTakesADesertedLadderDuelOver) {
    abrirDuelo(true, 3, 3, 0);
    ASSERT_FALSE(keyboardShown()) << "the opponent's try";
    elRival().abandonar();
    advance(0.2);
    EXPECT_TRUE(t->contrarioAutomata);
    EXPECT_EQ(popup().image(), "alerta_acierto_rebote.png") << "his attempt counts as missed";
    advance(3.1);
    ASSERT_TRUE(keyboardShown()) << "the player's rebound";
    tapKeys(respuestaEnTablero());
    advance(0.1);
    EXPECT_EQ(t->datosPartidaLive->getVidas2(), 2);
    EXPECT_EQ(popup().image(), "alerta_ganar_rebote.png");
    // The bot's question: it answers or passes within 3.1 + 8.1 + 7 s, by itself.
    const int ronda = t->datosPartidaLive->getRonda();
    for (int i = 0; i < 200 && !keyboardShown(); ++i) advance(0.1);
    EXPECT_TRUE(keyboardShown()) << "the bot played its question";
    // Answered, the player has the next question; passed, the bot's own as a rebound.
    EXPECT_EQ(t->datosPartidaLive->getRonda(), t->rebote ? ronda : ronda + 1) << (t->rebote ? "a rebound" : "answered");
    EXPECT_EQ(t->datosPartidaLive->getMiTurno(), 1);
}

// A friend who left before the board could hear of it: at his time-out the duel ends as
// an opponent gone, and the player reaches the main screen.
TEST_F(DueloVivoTest, AFriendGoneBeforeTheBoardEndsTheDuelAtHisTimeOut) {
    ObjPhoton::reset();
    rt::Service::shared()->setReachable(true);
    enSalaConRival(false);
    elRival().abandonar();
    advance(0.2);
    for (int i = 0; i < 5; ++i) cliente().service();
    PartidaLive* p = duelo(false);
    p->setMiTurno(0);
    t = PantallaTablero::create(p);
    ASSERT_NE(t, nullptr);
    eng::Director::instance().runWithScene(Alertas::escenaCon(t));
    advance(3.2);
    advance(30.0);
    ASSERT_TRUE(popupShowing()) << "not left waiting";
    EXPECT_EQ(popup().image(), "alerta_opo_retirado.png");
    EXPECT_FALSE(logged("onAbandonado")) << "no leave event reached the board";
    acceptPopup();
    advance(0.5);
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    EXPECT_NE(showing<PrincipalPrueba>(), nullptr);
}

// What the other device sends once the duel is decided, or out of its phase, changes
// nothing: a late result costs no life, a "put the question" restarts no clock.
TEST_F(DueloVivoTest, ADecidedDuelIgnoresLateMoves) {
    abrirDuelo(true, 3, 1, 0);
    // Mid-question: event 10 puts nothing and keeps the clock as it runs.
    advance(2.0);
    const std::string pregunta = question();
    elRival().ponerPregunta();
    advance(0.1);
    EXPECT_EQ(question(), pregunta);
    EXPECT_LT(t->tiempo, 28.0f) << "the clock was not restarted";
    elRival().movimiento(false);
    advance(3.2);
    tapKeys(respuestaEnTablero());
    advance(0.1);
    ASSERT_TRUE(t->abandonadoYo) << "decided";
    elRival().movimiento(true);
    elRival().ponerPregunta();
    advance(0.5);
    EXPECT_EQ(t->datosPartidaLive->getVidas1(), 3) << "a late result costs no life";
    EXPECT_FALSE(t->preguntaEnCurso());
    EXPECT_FALSE(t->relojEnMarcha());
}

// A miss between two questions (the player back after more than 5 s away while the
// next question is pending) puts that question once, not twice.
TEST_F(DueloVivoTest, AMissBetweenQuestionsPutsTheNextQuestionOnce) {
    abrirDuelo(true, 3, 3, 0);
    elRival().movimiento(true);
    advance(0.5);  // the player's next question is pending
    clearLog();
    goBackground();
    eng::Device::setUnixTime(testkit::kStartUnixTime + 60);
    goForeground();
    advance(8.0);
    EXPECT_EQ(loggedCount("nueva pregunta"), 1u);
}

// The back key while the connection overlay shows leaves the overlay alone.
TEST_F(DueloVivoTest, TheBackKeyLeavesTheConnectionOverlayAlone) {
    abrirDuelo(false);
    elRival().inactivo();
    advance(0.5);
    ASSERT_NE(findByTag(Alertas::TAG_POPUP_333), nullptr) << "the connection overlay";
    pressBack();
    advance(0.5);
    EXPECT_NE(findByTag(Alertas::TAG_POPUP_333), nullptr) << "still there";
    EXPECT_TRUE(t->hayPopup);
}

// The rematch button of a friend duel's end screen looks for the friend again.
TEST_F(DueloVivoTest, TheRematchButtonLooksForTheFriendAgain) {
    abrirDuelo(false, 3, 1, 0);
    elRival().movimiento(false);
    advance(3.2);
    tapKeys(respuestaEnTablero());
    advance(3.1);
    ASSERT_TRUE(settleHttp());
    advance(1.0);
    ASSERT_NE(t->capaFinDuelo, nullptr);
    tapImage("bt_verde.png");
    EXPECT_TRUE(t->haylobby) << "the opponent search, with the friend's name";
    EXPECT_TRUE(t->abandonadoYo);
    EXPECT_TRUE(logged("mostrarAlertaLobby 0 rival"));
    EXPECT_NE(cliente().state(), rt::Disconnected) << "connecting to look for the friend's room";
}
