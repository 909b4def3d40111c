// The realtime session against a scripted second device: connection, rooms and
// matchmaking, leaving, drops and rejoins, and the discipline of the callback slots.
#include <functional>
#include <string>
#include <vector>

#include "realtime_session_fixture.h"
#include "services/Despliegue.h"

namespace {

using rt::Table;
using rt::Value;

// --- Connection ---

TEST_F(SesionTest, ConnectSetsThePlayerNameAndReportsTheLobbyFlagsOfThatMoment) {
    lbl->connect("ana");
    EXPECT_TRUE(oidos().empty()) << "callbacks come only inside service()";
    EXPECT_EQ(cliente().localPlayerName(), "ana");
    EXPECT_TRUE(logged("1 Connecting... ana"));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onConectado(0,0)"}));
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
}

TEST_F(SesionTest, EveryFailedOrEndedConnectionReachesTheGame) {
    struct Caso {
        const char* que;
        std::function<void(SesionTest&)> hacer;
        std::string oido;
    };
    const Caso casos[] = {
        {"unreachable service",
         [](SesionTest& t) {
             t.svc->setReachable(false);
             t.lbl->connect("ana");
         },
         "onPerdidoConexion(1023)"},
        // A refusal has no slot of its own; it is the attempt failing, which the screens
        // treat as final.
        {"refused connection",
         [](SesionTest& t) {
             t.svc->setConnectRefusal(32755, "bad application");
             t.lbl->connect("ana");
         },
         "onPerdidoConexion(1023)"},
        {"own disconnect",
         [](SesionTest& t) {
             t.lbl->connect("ana");
             t.lbl->service();
             t.oido.clear();
             ASSERT_TRUE(t.lbl->leave());
         },
         "onPerdidoConexion(-1)"},
        {"connection lost",
         [](SesionTest& t) {
             t.lbl->connect("ana");
             t.lbl->service();
             t.oido.clear();
             t.svc->cutConnection(t.cliente());
         },
         "onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        TearDown();
        SetUp();
        c.hacer(*this);
        lbl->service();
        EXPECT_EQ(oidos(), (Oidos{c.oido}));
        lbl->service();
        EXPECT_TRUE(oidos().empty()) << "reported once";
        EXPECT_EQ(cliente().state(), rt::Disconnected);
    }
}

TEST_F(SesionTest, AClientLeftUnservicedIsDroppedAndHearsItOnce) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    for (int i = 0; i < 120; ++i) {  // 12 s in which only the rival is serviced
        clock += 100;
        rival->service();
    }
    const auto* fue = rival->heard().last("leaveRoomEventAction");
    ASSERT_NE(fue, nullptr);
    EXPECT_TRUE(fue->flag) << "the dropped player stays in the room as inactive";
    lbl->service();
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"}));
}

TEST_F(SesionTest, LeaveDisconnectsOnlyFromTheLobby) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    EXPECT_FALSE(lbl->leave());
    tick();
    EXPECT_EQ(cliente().state(), rt::Joined);
    EXPECT_TRUE(oidos().empty());
}

// --- Creating rooms ---

TEST_F(SesionTest, CreatedRoomsCarryTheGamesNameOptionsAndProperties) {
    struct Caso {
        const char* que;
        bool aleatoria, sinSufijo;
        std::string contrarios;
        int tipo;
        bool nombrePropEsSala;  // "nombre" is the room's own name (else the target given)
    };
    const Caso casos[] = {
        {"random room", true, false, "", 1, true},
        {"random room with opponents met", true, false, "15,2087,", 1, true},
        {"room for a friend", false, false, "", 2, false},
        {"room named after a match", false, true, "3,", 2, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(conectar());
        lbl->createRoom("bea", c.aleatoria, c.sinSufijo, "es", kMiId, c.contrarios);
        EXPECT_EQ(cliente().state(), rt::Joining);
        lbl->service();
        EXPECT_EQ(oidos(), (Oidos{"onEsperando"}));
        ASSERT_EQ(cliente().state(), rt::Joined);
        const std::string sala = cliente().joinedRoom().name();
        if (c.sinSufijo) {
            EXPECT_EQ(sala, "bea");
        } else {
            ASSERT_EQ(sala.rfind("bea-", 0), 0u) << sala;
            const int n = std::stoi(sala.substr(4));
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 999);
            EXPECT_EQ(std::to_string(n), sala.substr(4));
        }
        auto v = svc->room(sala);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->visible);
        EXPECT_TRUE(v->open);
        EXPECT_EQ(v->maxPlayers, 2);
        EXPECT_EQ(v->listedProperties, (std::vector<std::string>{"nombre", "tipo", "idioma"}));
        EXPECT_EQ(v->playerTtlMs, 2147483647);
        EXPECT_EQ(v->emptyRoomTtlMs, 5000);
        const auto& p = v->customProperties;
        ASSERT_NE(p.getText("nombre"), nullptr);
        EXPECT_EQ(*p.getText("nombre"), c.nombrePropEsSala ? sala : std::string("bea"));
        ASSERT_NE(p.getInt("tipo"), nullptr);
        EXPECT_EQ(*p.getInt("tipo"), c.tipo);
        EXPECT_EQ(*p.getText("idioma"), "es");
        ASSERT_NE(p.getInt("idUsuario"), nullptr);
        EXPECT_EQ(*p.getInt("idUsuario"), kMiId);
        if (c.contrarios.empty()) {
            EXPECT_FALSE(p.contains("contrarios"));
        } else {
            ASSERT_NE(p.getText("contrarios"), nullptr);
            EXPECT_EQ(*p.getText("contrarios"), c.contrarios);
        }
        EXPECT_EQ(cliente().localPlayerName(), "ana");
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), sala);
    }
}

TEST_F(SesionTest, AFailedCreationStillAnswersTheSearch) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    ASSERT_TRUE(rival->createRoom("bea"));
    lbl->createRoom("bea", false, true, "es", kMiId, "");
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onEsperando"}));
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
    EXPECT_TRUE(logged("Warn: opCreateRoom() failed:"));
}

// --- Random joins ---

TEST_F(SesionTest, RandomJoinsMatchKindNameAndLanguage) {
    struct Caso {
        const char* que;
        bool aleatoria;
        std::string nombre, idioma;
        bool encuentra;
    };
    // The rival's room: made for "ana" by name (kind 2) in Spanish.
    const Caso casos[] = {
        {"by name, same language", false, "ana", "es", true},
        {"by name, no language filter", false, "ana", "", true},
        {"by name, other language", false, "ana", "en", false},
        {"by name, other name", false, "bea", "es", false},
        {"random kind does not find a room by name", true, "", "es", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(conectar());
        Table p;
        p.put(std::string("nombre"), "ana");
        p.put(std::string("tipo"), 2);
        p.put(std::string("idioma"), "es");
        p.put(std::string("idUsuario"), 42);
        ASSERT_TRUE(rival->createRoom("ana-17", p, {"nombre", "tipo", "idioma"}));
        lbl->joinRandomRoom(c.aleatoria, c.nombre, c.idioma);
        lbl->service();
        if (c.encuentra) {
            EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
            EXPECT_EQ(cliente().joinedRoom().name(), "ana-17");
        } else {
            EXPECT_EQ(oidos(), (Oidos{"onNoRandom"}));
            EXPECT_TRUE(logged("no match found for random room"));
            EXPECT_EQ(cliente().state(), rt::JoinedLobby);
        }
    }
}

TEST_F(SesionTest, TheJoinerClosesTheFullRoomAndOnlyItStartsTheDuel) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    ASSERT_TRUE(rival->createRoom("rival-5", salaAleatoria("rival-5", "es", 42), {"nombre", "tipo", "idioma"}));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
    auto v = svc->room("rival-5");
    EXPECT_FALSE(v->visible);
    EXPECT_FALSE(v->open);
    EXPECT_TRUE(logged("segundo jugador empezamos"));
    // A third player finds nothing.
    rt::ScriptedDevice carla("carla", svc);
    ASSERT_TRUE(carla.connect());
    ASSERT_TRUE(carla.joinRandom(Table{{std::string("tipo"), 1}}));
    EXPECT_EQ(carla.heard().last("joinRandomRoomReturn")->code, rt::code::NoMatchFound);
}

TEST_F(SesionTest, TheCreatorSeesNothingWhenTheSecondPlayerEntersEvenUnderTheSameName) {
    for (const std::string nombreRival : {"bea", "ana"}) {
        SCOPED_TRACE(nombreRival);
        TearDown();
        SetUp();
        rival = std::make_unique<rt::ScriptedDevice>(nombreRival, svc);
        ASSERT_NO_FATAL_FAILURE(conectar());
        lbl->createRoom("ana", true, false, "es", kMiId, "");
        lbl->service();
        ASSERT_EQ(oidos(), (Oidos{"onEsperando"}));
        ASSERT_TRUE(rival->joinRandom(Table{{std::string("tipo"), 1}}));
        lbl->service();
        EXPECT_TRUE(oidos().empty());
        EXPECT_EQ(cliente().joinedRoom().playerCount(), 2);
    }
}

TEST_F(SesionTest, TheJoinerIsToldTheOtherPlayersNameNotItsOwn) {
    rival = std::make_unique<rt::ScriptedDevice>("bea", svc);
    ASSERT_NO_FATAL_FAILURE(conectar());
    ASSERT_TRUE(rival->createRoom("bea-1", salaAleatoria("bea-1", "es", 42), {"nombre", "tipo", "idioma"}));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(bea,42)"}));
}

TEST_F(SesionTest, TheLaddersExclusionReopensLeavesAndLetsTheNextPlayerIn) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    Table p = salaAleatoria("rival-5", "es", 42);
    p.put(std::string("contrarios"), std::to_string(kMiId) + ",");
    ASSERT_TRUE(rival->createRoom("rival-5", p, {"nombre", "tipo", "idioma"}));
    // The ladder's search: the owner has met this player already.
    auto lp = std::make_unique<ListenerPartidas>();
    lp->onGameStart = [this](const std::string&, int) {
        const auto* c = cliente().joinedRoom().customProperties().getText("contrarios");
        if (c && *c == std::to_string(kMiId) + ",") {
            cliente().joinedRoom().setIsOpen(true);
            cliente().joinedRoom().setIsVisible(true);
            lbl->abandonRoom();
        }
    };
    lbl->ponerListenerPartidas(pantalla.get(), std::move(lp));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    EXPECT_EQ(cliente().state(), rt::Leaving);
    auto v = svc->room("rival-5");
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->open);
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onAbandonadoYo"}));
    EXPECT_EQ(salaAlAbandonar, "rival-5") << "the leave handler still sees the room name";
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "");
    EXPECT_EQ(cliente().state(), rt::JoinedLobby);
    rival->service();
    ASSERT_NE(rival->heard().last("leaveRoomEventAction"), nullptr);
    EXPECT_FALSE(rival->heard().last("leaveRoomEventAction")->flag);

    rt::ScriptedDevice carla("carla", svc);
    ASSERT_TRUE(carla.connect());
    ASSERT_TRUE(carla.joinRandom(Table{{std::string("tipo"), 1}, {std::string("idioma"), "es"}}));
    EXPECT_EQ(carla.room().name(), "rival-5");
    EXPECT_EQ(carla.number(), 3);
}

TEST_F(SesionTest, AddContrarioAppendsOrRestartsTheList) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    auto contrarios = [this] {
        const auto sala = svc->room("rival-5");
        const auto* t = sala->customProperties.getText("contrarios");
        return t ? *t : std::string("<none>");
    };
    lbl->addContrario(7, false);
    EXPECT_EQ(contrarios(), "7,");
    lbl->addContrario(42, false);
    EXPECT_EQ(contrarios(), "7,42,");
    lbl->addContrario(42, true);
    EXPECT_EQ(contrarios(), "42,");
    // A value that is not a text counts as empty.
    cliente().joinedRoom().setCustomProperty("contrarios", Value(5));
    lbl->addContrario(9, false);
    EXPECT_EQ(contrarios(), "9,");
}

// --- Leaving ---

TEST_F(SesionTest, ARefusedLeaveIsStillAnsweredAtTheNextService) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    lbl->abandonRoom();
    EXPECT_TRUE(oidos().empty()) << "not from inside the call";
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onAbandonadoYo"}));
    lbl->service();
    EXPECT_TRUE(oidos().empty());
}

TEST_F(SesionTest, TheOtherPlayerGoingIsReportedByHowItWent) {
    struct Caso {
        const char* que;
        std::function<void(rt::ScriptedDevice&)> irse;
        std::string oido;
    };
    const Caso casos[] = {
        {"leaves for good", [](rt::ScriptedDevice& d) { d.leave(); }, "onAbandonado"},
        {"disconnects", [](rt::ScriptedDevice& d) { d.goInactive(); }, "onDesconectado"},
        {"loses the connection", [this](rt::ScriptedDevice& d) { svc->cutConnection(d.client()); }, "onDesconectado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
        c.irse(*rival);
        lbl->service();
        EXPECT_EQ(oidos(), (Oidos{c.oido}));
    }
}

// --- Rejoining ---

TEST_F(SesionTest, ARejoinGetsTheSameNumberStartsAgainAndHandsOverTheCache) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    svc->cutConnection(cliente());
    lbl->service();
    ASSERT_EQ(oidos(), (Oidos{"onPerdidoConexion(" + std::to_string(rt::code::ConnectionLost) + ")"}));
    rival->service();
    // Meanwhile the rival answers and types; a joined event is lost (not cached).
    ASSERT_TRUE(rival->raise(4, Table{{8, true}, {5, true}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->raise(9, Table{{4, "q"}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->raise(1, Table{{1, 42}, {2, "rival"}, {3, ""}}, rt::caching::DoNotCache));
    ASSERT_EQ(cache().size(), 0u) << "only a member may read the cache";
    ASSERT_EQ(svc->room("rival-5")->cache.size(), 2u);

    ASSERT_TRUE(cliente().reconnectAndRejoin());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)", "onMovimiento(1,1)", "onLetra(q)"}));
    EXPECT_EQ(cliente().localPlayerNumber(), 2);
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "rival-5");
    EXPECT_TRUE(cache().empty()) << "handled codes leave the room cache";
}

TEST_F(SesionTest, TheOtherPlayerGoesInactiveAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    ASSERT_TRUE(rival->goInactive());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onDesconectado"}));
    lbl->mandarPing();  // lost: nobody active to hear it, and pings are not cached
    rival->heard().clear();
    ASSERT_TRUE(rival->rejoin());
    EXPECT_EQ(rival->heard().last("joinRoomReturn")->code, 0);
    EXPECT_EQ(rival->number(), 1);
    EXPECT_TRUE(rival->heard().events().empty());
    // Seen from player 2, the room holds two again: its search hears of it.
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onGameStart(rival,42)"}));
    ASSERT_TRUE(rival->raise(6, Table{}));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"onRejoin(1)"}));
}

TEST_F(SesionTest, FailedRejoinsAnswerAsTheSearchExpects) {
    struct Caso {
        const char* que;
        std::function<void(SesionTest&)> antes;  // after this device dropped
        bool conBusqueda;
        std::string oido;
    };
    const Caso casos[] = {
        {"unknown actor, search installed", [](SesionTest&) {}, true, "onEsperando"},
        {"unknown actor, no search", [](SesionTest&) {}, false, "onDesconectado"},
        {"room gone as -1 with another text",
         [](SesionTest& t) {
             t.svc->setRoomGoneAnswer(rt::code::Failed, "game closed");
             t.rival->leave();
             t.clock += 5000;
         },
         true, "onNoRandom"},
        {"room gone as another code",
         [](SesionTest& t) {
             t.rival->leave();
             t.clock += 5000;
         },
         true, "onRejoin(0)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
        if (std::string(c.que).rfind("unknown actor", 0) == 0) {
            // This device's player went for good while it was away (a rejoin from
            // another run of the same account would look the same to the room).
            lbl->abandonRoom();
            lbl->service();
            ASSERT_TRUE(lbl->leave());
        } else {
            svc->cutConnection(cliente());
        }
        lbl->service();
        c.antes(*this);
        if (!c.conBusqueda) lbl->ponerListenerPartidas(nullptr);
        oido.clear();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "rival-5");
        ASSERT_TRUE(cliente().reconnectAndRejoin());
        lbl->service();
        EXPECT_EQ(oidos(), (Oidos{c.oido}));
        EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "") << "nothing left to come back to";
        EXPECT_EQ(cliente().state(), rt::Connected);
    }
}

TEST_F(SesionTest, ARoomNameStoredByAnEarlierRunIsForgottenWhenTheSessionIsMade) {
    ObjPhoton::reset();
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "ana-3");
    ObjPhoton::crearSesion();
    EXPECT_EQ(BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM), "");
    EXPECT_FALSE(ObjPhoton::getInstance()->lbl->getClient()->reconnectAndRejoin());
}

TEST_F(SesionTest, TheHolderIsMadeOnceAndKeepsItsFirstSession) {
    auto* primero = ObjPhoton::getInstance();
    EXPECT_EQ(ObjPhoton::crearSesion(), primero);
    ObjPhoton::init(new LoadBalancingListener());
    EXPECT_EQ(ObjPhoton::getInstance()->lbl, lbl);
    EXPECT_EQ(cliente().config().appVersion, "1.0");
    EXPECT_EQ(cliente().config().appId, Despliegue::appIdTiempoReal());
    EXPECT_EQ(cliente().config().appId.size(), 36u);
    EXPECT_EQ(cliente().debugOutputLevel(), 2);
}

// --- Slots ---

TEST_F(SesionTest, AScreenThatGoesEmptiesOnlyTheSlotsStillHoldingItsHandlers) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    // The next screen is made before the old one goes, and fills some slots.
    auto siguiente = std::make_unique<eng::Ref>();
    lbl->onDesconectado.set(siguiente.get(), [this] { oido.push_back("nueva onDesconectado"); });
    lbl->onPerdidoConexion = [this](int) { oido.push_back("solo log"); };
    lbl->vaciarSlotsDe(pantalla.get());
    pantalla.reset();
    EXPECT_TRUE(lbl->onMovimiento.empty());
    EXPECT_TRUE(lbl->onConectado.empty());
    EXPECT_EQ(lbl->getListenerPartidas(), nullptr);
    EXPECT_FALSE(lbl->onDesconectado.empty());
    EXPECT_FALSE(lbl->onPerdidoConexion.empty());

    ASSERT_TRUE(rival->raise(4, Table{{8, true}, {5, true}}));
    ASSERT_TRUE(rival->goInactive());
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"nueva onDesconectado"})) << "an empty slot is skipped";
}

TEST_F(SesionTest, AHandlerWhoseScreenHasGoneNeverRuns) {
    ASSERT_NO_FATAL_FAILURE(unidoASalaDelRival());
    pantalla.reset();  // gone without emptying its slots
    ASSERT_TRUE(rival->raise(9, Table{{4, "a"}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(rival->leave());
    lbl->service();
    EXPECT_TRUE(oidos().empty());
}

TEST_F(SesionTest, HandlersMayReplaceTheirOwnSlotAndTheirOwnSearch) {
    ASSERT_NO_FATAL_FAILURE(conectar());
    int veces = 0;
    lbl->onLetra.set(pantalla.get(), [this, &veces](const std::string& l) {
        ++veces;
        lbl->onLetra.set(pantalla.get(), [this](const std::string& x) { oido.push_back("segunda " + x); });
        oido.push_back("primera " + l);
    });
    auto lp = std::make_unique<ListenerPartidas>();
    lp->onNoRandom = [this] {
        auto otra = std::make_unique<ListenerPartidas>();
        otra->onEsperando = [this] { oido.push_back("esperando en la nueva"); };
        lbl->ponerListenerPartidas(pantalla.get(), std::move(otra));  // deletes the running one
        oido.push_back("no random");
        lbl->createRoom("ana", true, false, "es", kMiId, "");
    };
    lbl->ponerListenerPartidas(pantalla.get(), std::move(lp));
    lbl->joinRandomRoom(true, "", "es");
    lbl->service();
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"no random", "esperando en la nueva"}));

    ASSERT_TRUE(rival->joinRandom(Table{{std::string("tipo"), 1}}));
    ASSERT_TRUE(rival->raise(9, Table{{4, "a"}}));
    ASSERT_TRUE(rival->raise(9, Table{{4, "b"}}));
    lbl->service();
    EXPECT_EQ(oidos(), (Oidos{"primera a", "segunda b"}));
    EXPECT_EQ(veces, 1);
}

}  // namespace
