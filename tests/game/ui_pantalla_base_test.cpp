// The scene base: the realtime service tick, the base initialisation and the background
// hooks with the cheat timing, driven through the application delegate.
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "eng/engine.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "ui_fixture.h"

namespace {

using Textos = std::vector<std::string>;

// A screen that skips the base initialisation, as the ladder and the ranking list do.
class PantallaSinBase : public PantallaPrueba {
public:
    // Since init goes straight to eng::Layer, the set-up in PantallaPrueba::init is skipped too:
    // btPropio stays null and no back key is registered. The overridden hooks still record, so a
    // call that did arrive would show in `hooks`.
    FABRICA_PANTALLA(PantallaSinBase)
    bool init() override { return eng::Layer::init(); }
};

}  // namespace

// Adds an application delegate and a shared realtime service to UiTest, so that leaving, returning
// and connecting can be played out under the test's clock.
class PantallaBaseTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app = &delegado;
        // The realtime service runs on the director's virtual clock.
        servicio = std::make_shared<platform::rt::Service>(
            [] { return static_cast<std::int64_t>(eng::Director::instance().totalTime() * 1000.0); });
        // The clock lambda turns the director's seconds into milliseconds, so advance(0.5) moves
        // the service by 500. It is installed here so that a session made in a test body finds it
        // in place.
        platform::rt::Service::setShared(servicio);
    }

    AppDelegate delegado;
    std::shared_ptr<platform::rt::Service> servicio;
};

// ---------------------------------------------------------------- the tick

TEST_F(PantallaBaseTest, TheTickServicesTheRealtimeSessionOnlyOnceItExists) {
    // Before the session: the screen ticks and makes none.
    advance(1.0);
    EXPECT_EQ(ObjPhoton::getInstance(), nullptr);

    // A session, but no screen ticking: its answers wait.
    eng::Director::instance().replaceScene(eng::Scene::create());
    // This frame completes the scene change before the session exists. Otherwise the screen from
    // SetUp could still tick and service it.
    frame();
    ObjPhoton::crearSesion();
    LoadBalancingListener* lbl = ObjPhoton::getInstance()->lbl;
    int conectado = 0;
    lbl->onConectado = [&conectado](bool, bool) { ++conectado; };
    lbl->connect("ana");
    advance(0.5);
    EXPECT_EQ(conectado, 0);

    // A screen on show services it within a tick or two.
    reiniciarPantalla();
    advance(0.02);
    EXPECT_EQ(conectado, 1);
}

// SetUp's screen has already ticked for 0.1 s without a session, so this passes only if the tick
// looks for the session again and not once at initialisation.
TEST_F(PantallaBaseTest, TheTickPicksUpASessionMadeAfterTheScreen) {
    advance(0.1);
    ObjPhoton::crearSesion();
    LoadBalancingListener* lbl = ObjPhoton::getInstance()->lbl;
    int conectado = 0;
    lbl->onConectado = [&conectado](bool, bool) { ++conectado; };
    lbl->connect("ana");
    advance(0.05);
    EXPECT_EQ(conectado, 1);
}

// The slot holds a single handler. Building a screen through Alertas::init overwrites whatever was
// there, which is why `propio` stays at 0 after reiniciarPantalla.
TEST_F(PantallaBaseTest, EachScreenReplacesTheConnectionLostSlotWithALogOnlyHandler) {
    ObjPhoton::crearSesion();
    LoadBalancingListener* lbl = ObjPhoton::getInstance()->lbl;
    int propio = 0;
    lbl->onPerdidoConexion = [&propio](int) { ++propio; };

    reiniciarPantalla();
    clearLog();
    lbl->connectionErrorReturn(1040);
    EXPECT_EQ(propio, 0);
    EXPECT_TRUE(logged("PantallaBase onPerdidoConexion"));

    // The handler holds nothing of the screen: it still works once the screen has gone.
    eng::Director::instance().replaceScene(eng::Scene::create());
    advance(0.1);
    clearLog();
    // A disconnection reaches the same slot by another route than connectionErrorReturn, this time
    // with a plain scene on show.
    lbl->disconnectReturn();
    EXPECT_TRUE(logged("PantallaBase onPerdidoConexion"));

    // A screen that skips the base initialisation leaves the slot as it finds it.
    lbl->onPerdidoConexion = [&propio](int) { ++propio; };
    eng::Director::instance().replaceScene(Alertas::escenaCon(PantallaSinBase::create()));
    advance(0.1);
    lbl->connectionErrorReturn(1040);
    EXPECT_EQ(propio, 1);
}

// ---------------------------------------------------------------- background and foreground

TEST_F(PantallaBaseTest, ComingBackMoreThanFiveSecondsLaterCallsTheCheatHook) {
    struct Caso {
        const char* nombre;
        int usuario;
        bool logandoFB;
        std::int64_t fuera;
        Textos alIrse;
        Textos alVolver;
    };
    const Caso casos[] = {
        {"away 5 s: no cheat", 7, false, 5, {"foreGround"}, {}},
        {"away 6 s: the cheat hook", 7, false, 6, {"foreGround"}, {"trampas"}},
        {"away an hour", 7, false, 3600, {"foreGround"}, {"trampas"}},
        {"away 0 s", 7, false, 0, {"foreGround"}, {}},
        {"no user: the screen is not told", -1, false, 60, {}, {}},
        {"a guest without an account (0): not told", 0, false, 60, {}, {}},
        {"during a Facebook log-in: not told", 7, true, 60, {}, {}},
    };
    // The limit is strict: 5 s away gives no hook and 6 s gives \"trampas\". The user id must also
    // be above zero, as the rows for -1 and 0 show.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, c.usuario);
        Constantes::LOGANDO_FB = c.logandoFB;
        reiniciarPantalla();
        clearLog();
        goBackground();
        EXPECT_EQ(takeHooks(), c.alIrse);
        // The size of alIrse doubles as the expected log count: 1 when the screen is told, 0 when
        // it is passed over.
        EXPECT_EQ(loggedCount("mira notificacion"), c.alIrse.size()) << "logged as the screen is told";
        // This moves the device's clock, which the cheat timing compares, while advance() below
        // runs the 0.2 s delay of the hook.
        eng::Device::advanceUnixTime(c.fuera);
        clearLog();
        goForeground();
        EXPECT_EQ(loggedCount("mira notificacion"), c.alIrse.size());
        advance(0.19);
        EXPECT_TRUE(takeHooks().empty()) << "the hook waits 0.2 s";
        advance(0.01);
        EXPECT_EQ(takeHooks(), c.alVolver);
        advance(1.0);
        EXPECT_TRUE(takeHooks().empty());
    }
}

TEST_F(PantallaBaseTest, WithoutAStoredLeavingTimeTheReturnCountsAsCheating) {
    // A stored HORA_B would make the outcome depend on the elapsed time, so its absence is checked
    // first.
    ASSERT_FALSE(BDLocal::hayValor("HORA_B"));
    pantalla->mirarNotificacion(runningScene());
    EXPECT_TRUE(logged("trampas = 1"));
    advance(0.2);
    EXPECT_EQ(takeHooks(), Textos{"trampas"});
}

TEST_F(PantallaBaseTest, TheCheatTimingLogsBothTimes) {
    // Exactly 5 s before the start of the test clock, the largest gap that still counts as no
    // cheating, hence the 0 in the log.
    BDLocal::setIntForKey("HORA_B", static_cast<int>(testkit::kStartUnixTime - 5));
    pantalla->mirarNotificacion(runningScene());
    EXPECT_TRUE(logged("PantallaBase::mirarNotificacion"));
    EXPECT_TRUE(logged("trampas = 0 (antes 1699999995 ahora 1700000000)"));
}

TEST_F(PantallaBaseTest, AScreenWithoutTheBaseInitialisationIsNeverFoundByTheHooks) {
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
    auto* sinBase = PantallaSinBase::create();
    eng::Director::instance().replaceScene(Alertas::escenaCon(sinBase));
    frame();
    EXPECT_NE(sinBase->getTag(), PantallaBase::TAG_PANTALLA);
    goBackground();
    eng::Device::advanceUnixTime(60);
    goForeground();
    advance(1.0);
    // Read from sinBase itself, because takeHooks() looks at `pantalla`, which this scene change
    // has replaced.
    EXPECT_TRUE(sinBase->hooks.empty());
    EXPECT_FALSE(logged("mira notificacion"));
}

// PantallaAtras overrides neither foreGround nor trampas, so the inherited versions run. The 60 s
// away is still judged as cheating in the log, yet the same screen stays on show.
TEST_F(PantallaBaseTest, TheBaseHooksDoNothingVisibleOnAScreenThatKeepsThem) {
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
    eng::Director::instance().replaceScene(PantallaAtras::createScene());
    frame();
    goBackground();
    eng::Device::advanceUnixTime(60);
    goForeground();
    advance(1.0);
    EXPECT_NE(showing<PantallaAtras>(), nullptr);
    EXPECT_TRUE(logged("trampas = 1"));
}
