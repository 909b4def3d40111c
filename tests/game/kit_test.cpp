// The game's test kit itself: a rival scripted through the realtime kit plays along with
// nothing but advance(), the game's client reaches every state the kit offers, and the
// game fixture's one reset puts back what a test changed.
#include <functional>
#include <string>
#include <vector>

#include "app/Pantallas.h"
#include "eng/device.h"
#include "model/Constantes.h"
#include "platform/realtime/client.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "support/game_test.h"
#include "support/realtime_kit.h"
#include "ui_fixture.h"

namespace rt = platform::rt;

namespace {

class KitTiempoReal : public GameTest, public RealtimeKit {
protected:
    KitTiempoReal() : RealtimeKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        storeAccount(7, "ana");
        // A screen on show, whose tick services the game's own client.
        eng::Director::instance().runWithScene(PantallaAtras::createScene());
        frame();
    }

    static rt::Table salaAleatoria() {
        rt::Table t;
        t.put(std::string("nombre"), std::string("rival-5"));
        t.put(std::string("tipo"), 1);
        t.put(std::string("idioma"), std::string("es"));
        t.put(std::string("idUsuario"), 42);
        return t;
    }
};

}  // namespace

TEST_F(KitTiempoReal, AScriptedRivalPlaysAlongWhileTimeRuns) {
    ASSERT_NO_FATAL_FAILURE(bringRealtimeTo(rt::JoinedLobby));
    LoadBalancingListener* lbl = ObjPhoton::getInstance()->lbl;
    std::vector<std::string> letras;
    lbl->onLetra.set(showing<PantallaAtras>(), [&letras](const std::string& l) { letras.push_back(l); });

    ASSERT_TRUE(rival().connect());
    ASSERT_TRUE(rival().createRoom("rival-5", salaAleatoria(), {"nombre", "tipo", "idioma"}));
    rival().heard().clear();  // its own entry into the room
    lbl->joinRandomRoom(true, "", "es");
    EXPECT_EQ(rival().heard().count("joinRoomEventAction"), 0u) << "nothing moves before time runs";

    advance(0.1);
    EXPECT_EQ(lbl->getClient()->state(), rt::Joined);
    EXPECT_EQ(rival().heard().count("joinRoomEventAction"), 1u);

    // The rival types; the game hears it from its screen's tick.
    ASSERT_TRUE(rival().raise(9, rt::Table{{4, "q"}}));
    advance(0.05);
    EXPECT_EQ(letras, std::vector<std::string>{"q"});

    // The game types; the rival hears it, serviced by the frames alone.
    lbl->mandarLetra("k");
    EXPECT_TRUE(rival().heard().events(9).empty());
    advance(0.05);
    const auto oidos = rival().heard().events(9);
    ASSERT_EQ(oidos.size(), 1u);
    EXPECT_EQ(oidos[0].payload, rt::Value(rt::Table{{4, "k"}})) << oidos[0].payload.toString();

    // A rival that leaves is heard by the game within a frame too.
    ASSERT_TRUE(rival().leave());
    advance(0.05);
    EXPECT_EQ(lbl->getClient()->joinedRoom().playerCount(), 1);
}

TEST_F(KitTiempoReal, BringsTheGamesClientToEveryStateItOffers) {
    const int estados[] = {rt::PeerCreated, rt::ConnectingToNameserver, rt::Connected, rt::JoinedLobby,
                           rt::Joining,     rt::Joined,                 rt::Disconnected};
    for (int estado : estados) {
        SCOPED_TRACE(rt::stateName(estado));
        bringRealtimeTo(-1);
        EXPECT_EQ(ObjPhoton::getInstance(), nullptr);
        ASSERT_NO_FATAL_FAILURE(bringRealtimeTo(estado));
        ASSERT_NE(ObjPhoton::getInstance(), nullptr);
        EXPECT_EQ(ObjPhoton::getInstance()->lbl->getClient()->state(), estado);
    }
}

// ------------------------------------------------------------------ the fixture's reset

namespace {

class KitReinicio : public GameTest {};

}  // namespace

TEST_F(KitReinicio, TheGameFixturePutsBackWhatATestChanged) {
    struct Estado {
        const char* que;
        std::function<void()> cambiar;
        std::function<bool()> comoAlEmpezar;
    };
    std::vector<std::uint32_t> primeras;
    for (auto s : {eng::Random::Stream::Game, eng::Random::Stream::Effects}) {
        eng::Random::seed(s, testkit::kSeed);
        primeras.push_back(eng::Random::draw(s));
    }
    const Estado estados[] = {
        {"SOY_AMAZON", [] { Constantes::SOY_AMAZON = true; }, [] { return !Constantes::SOY_AMAZON; }},
        {"PRUEBAS", [] { Constantes::PRUEBAS = true; }, [] { return !Constantes::PRUEBAS; }},
        {"USAR_AUTOMATA", [] { Constantes::USAR_AUTOMATA = false; }, [] { return Constantes::USAR_AUTOMATA; }},
        {"ORDEN_PUBLICIDAD", [] { Constantes::ORDEN_PUBLICIDAD = "2"; },
         [] { return Constantes::ORDEN_PUBLICIDAD == "1,2"; }},
        {"LOGANDO_FB", [] { Constantes::LOGANDO_FB = true; }, [] { return !Constantes::LOGANDO_FB; }},
        {"sesion de tiempo real", [] { ObjPhoton::crearSesion(); }, [] { return !ObjPhoton::getInstance(); }},
        {"pantalla sustituta",
         [] { Pantallas::sustituirEntrada([] { return PantallaAtras::createScene(); }); },
         [] {
             eng::Scene* s = Pantallas::entrada();
             return s->getChildrenCount() == 0u;
         }},
        {"azar",
         [] {
             eng::Random::seed(eng::Random::Stream::Game, 1);
             eng::Random::seed(eng::Random::Stream::Effects, 2);
         },
         [&primeras] {
             return eng::Random::draw(eng::Random::Stream::Game) == primeras[0] &&
                    eng::Random::draw(eng::Random::Stream::Effects) == primeras[1];
         }},
    };
    for (const Estado& e : estados) {
        SCOPED_TRACE(e.que);
        e.cambiar();
        // What runs between two tests.
        TearDown();
        SetUp();
        EXPECT_TRUE(e.comoAlEmpezar());
    }
}
