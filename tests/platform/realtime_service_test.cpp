#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "realtime_fixture.h"

namespace {

using Names = std::vector<std::string>;
using rt::Table;
using rt::Value;

Table props(std::initializer_list<std::pair<const rt::Key, Value>> e) { return Table(e); }

// --- Connection ---

TEST_P(RealtimeTest, ConnectReachesTheLobbyInsideServiceOnly) {
    ASSERT_TRUE(ana.client().connect());
    EXPECT_EQ(ana.state(), rt::ConnectingToNameserver);
    EXPECT_TRUE(ana.heard().calls().empty()) << "nothing may be heard before service()";
    ana.service();
    EXPECT_EQ(ana.heard().names(), (Names{"connectReturn", "joinLobbyReturn", "onRoomListUpdate"}));
    EXPECT_EQ(ana.heard().last("connectReturn")->code, 0);
    EXPECT_EQ(ana.state(), rt::JoinedLobby);
}

struct ConnectCase {
    const char* what;
    std::function<void(rt::Service&)> setUp;
    Names heard;
    int code;
};

TEST_P(RealtimeTest, FailedConnectsReportOnceAndLeaveTheClientDisconnected) {
    const ConnectCase cases[] = {
        {"unreachable", [](rt::Service& s) { s.setReachable(false); }, {"connectionErrorReturn"}, rt::code::ConnectFailed},
        {"refused", [](rt::Service& s) { s.setConnectRefusal(32755, "bad app"); }, {"connectReturn"}, 32755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w(GetParam());
        c.setUp(*w.svc);
        auto d = w.device("d");
        ASSERT_TRUE(d->connect());
        d->service();
        EXPECT_EQ(d->heard().names(), c.heard);
        EXPECT_EQ(d->heard().calls().at(0).code, c.code);
        EXPECT_EQ(d->state(), rt::Disconnected);
        EXPECT_EQ(w.svc->connectedCount(), 0u);
        // The same client may try again once the service is back.
        w.svc->setReachable(true);
        w.svc->setConnectRefusal(0);
        d->heard().clear();
        ASSERT_TRUE(d->connect());
        EXPECT_EQ(d->state(), rt::JoinedLobby);
    }
}

TEST_P(RealtimeTest, ADisconnectBeforeTheConnectAnswerWinsOverIt) {
    ASSERT_TRUE(ana.client().connect());
    ASSERT_TRUE(ana.client().disconnect());
    ana.service();
    EXPECT_EQ(ana.heard().names(), (Names{"disconnectReturn"}));
    EXPECT_EQ(ana.state(), rt::Disconnected);
}

// --- Wrong states ---

struct Op {
    const char* name;
    std::function<bool(rt::Client&)> call;
};

const Op kOps[] = {
    {"connect", [](rt::Client& c) { return c.connect(); }},
    {"disconnect", [](rt::Client& c) { return c.disconnect(); }},
    {"reconnectAndRejoin", [](rt::Client& c) { return c.reconnectAndRejoin(); }},
    {"opCreateRoom", [](rt::Client& c) { return c.opCreateRoom("x", rt::RoomOptions{}); }},
    {"opJoinRandomRoom", [](rt::Client& c) { return c.opJoinRandomRoom(Table{}); }},
    {"opJoinRoom", [](rt::Client& c) { return c.opJoinRoom("x"); }},
    {"opLeaveRoom", [](rt::Client& c) { return c.opLeaveRoom(); }},
    {"opRaiseEvent", [](rt::Client& c) { return c.opRaiseEvent(true, Table{}, 1); }},
};

class RealtimeClient : public ::testing::TestWithParam<Transport> {};

TEST_P(RealtimeClient, OperationsInTheWrongStateAnswerFalseAndBringNoCallback) {
    struct Case {
        const char* state;
        std::function<void(Duo&)> reach;
        int expectState;
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"peer created", [](Duo&) {}, rt::PeerCreated,
         {"disconnect", "reconnectAndRejoin", "opCreateRoom", "opJoinRandomRoom", "opJoinRoom", "opLeaveRoom",
          "opRaiseEvent"}},
        {"lobby", [](Duo& d) { d.ana.connect(); }, rt::JoinedLobby,
         {"connect", "reconnectAndRejoin", "opLeaveRoom", "opRaiseEvent"}},
        {"room", [](Duo& d) { d.ana.connect(); d.ana.createRoom("r"); }, rt::Joined,
         {"connect", "reconnectAndRejoin", "opCreateRoom", "opJoinRandomRoom", "opJoinRoom"}},
        {"leaving", [](Duo& d) { d.ana.connect(); d.ana.createRoom("r"); d.ana.client().opLeaveRoom(); },
         rt::Leaving, {"connect", "reconnectAndRejoin", "opCreateRoom", "opLeaveRoom", "opRaiseEvent"}},
        {"disconnected, no room before", [](Duo& d) { d.ana.connect(); d.ana.goInactive(); }, rt::Disconnected,
         {"disconnect", "reconnectAndRejoin", "opCreateRoom", "opJoinRandomRoom", "opJoinRoom", "opLeaveRoom",
          "opRaiseEvent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Duo d(GetParam());
        c.reach(d);
        ASSERT_EQ(d.ana.state(), c.expectState);
        for (const auto& op : kOps) {
            if (std::find(c.refused.begin(), c.refused.end(), op.name) == c.refused.end()) continue;
            SCOPED_TRACE(op.name);
            d.ana.heard().clear();
            EXPECT_FALSE(op.call(d.ana.client()));
            EXPECT_EQ(d.ana.state(), c.expectState);
            if (c.expectState != rt::Leaving) {
                d.ana.service();
                EXPECT_TRUE(d.ana.heard().calls().empty());
            }
        }
    }
}

TEST_P(RealtimeTest, TheRoomViewOutsideARoomIsEmptyAndItsSettersDoNothing) {
    ASSERT_TRUE(ana.connect());
    auto& room = ana.room();
    room.setIsOpen(true);
    room.setIsVisible(true);
    room.setCustomProperty("contrarios", Value("7,"));
    EXPECT_FALSE(room.valid());
    EXPECT_EQ(room.name(), "");
    EXPECT_EQ(room.playerCount(), 0);
    EXPECT_TRUE(room.customProperties().empty());
    EXPECT_FALSE(room.isOpen());
    EXPECT_TRUE(svc->roomNames().empty());
    // Also after leaving a room.
    ASSERT_TRUE(ana.createRoom("r", props({{std::string("a"), 1}})));
    ASSERT_TRUE(ana.leave());
    EXPECT_FALSE(ana.room().valid());
    EXPECT_TRUE(ana.room().customProperties().empty());
}

// --- Rooms and matchmaking ---

TEST_P(RealtimeTest, CreatingARoomAnswersBeforeTheOwnJoinAndDuplicatesFail) {
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    ASSERT_TRUE(ana.createRoom("sala", props({{std::string("tipo"), 1}}), {"tipo"}));
    EXPECT_EQ(ana.heard().names(), (Names{"connectReturn", "joinLobbyReturn", "onRoomListUpdate", "createRoomReturn",
                                          "joinRoomEventAction"}));
    EXPECT_EQ(ana.heard().last("createRoomReturn")->code, 0);
    EXPECT_EQ(ana.heard().last("createRoomReturn")->number, 1);
    EXPECT_EQ(ana.number(), 1);
    EXPECT_EQ(ana.room().name(), "sala");
    EXPECT_EQ(ana.room().playerCount(), 1);
    ASSERT_NE(ana.room().customProperties().getInt("tipo"), nullptr);

    ASSERT_TRUE(bea.createRoom("sala"));
    const auto* answer = bea.heard().last("createRoomReturn");
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(answer->code, 0);
    EXPECT_EQ(bea.state(), rt::JoinedLobby);
    EXPECT_EQ(bea.heard().count("joinRoomEventAction"), 0u);
}

TEST_P(RealtimeTest, RandomJoinPicksTheOldestFittingRoomOr32760) {
    struct Room {
        const char* name;
        Table properties;
        std::vector<std::string> listed;
        bool visible = true;
        bool open = true;
        int extraPlayers = 0;  // players already in it besides the creator
    };
    struct Case {
        const char* what;
        std::vector<Room> rooms;
        Table expected;
        const char* joined;  // nullptr: no match
    };
    const std::string tipo = "tipo", idioma = "idioma", nombre = "nombre";
    const Case cases[] = {
        {"oldest first", {{"a", {{tipo, 1}}, {"tipo"}}, {"b", {{tipo, 1}}, {"tipo"}}}, {{tipo, 1}}, "a"},
        {"value must equal", {{"a", {{tipo, 2}}, {"tipo"}}, {"b", {{tipo, 1}}, {"tipo"}}}, {{tipo, 1}}, "b"},
        {"type must equal", {{"a", {{tipo, "1"}}, {"tipo"}}}, {{tipo, 1}}, nullptr},
        {"every expected key", {{"a", {{tipo, 1}, {idioma, "en"}}, {"tipo", "idioma"}}}, {{tipo, 1}, {idioma, "es"}}, nullptr},
        {"unlisted keys do not match", {{"a", {{tipo, 1}}, {}}}, {{tipo, 1}}, nullptr},
        {"invisible rooms are not found", {{"a", {{tipo, 1}}, {"tipo"}, false}}, {{tipo, 1}}, nullptr},
        {"closed rooms are not found", {{"a", {{tipo, 1}}, {"tipo"}, true, false}}, {{tipo, 1}}, nullptr},
        {"full rooms are not found", {{"a", {{tipo, 1}}, {"tipo"}, true, true, 1}, {"b", {{tipo, 1}}, {"tipo"}}},
         {{tipo, 1}}, "b"},
        {"no expectation takes any", {{"a", {{nombre, "x"}}, {"nombre"}}}, {}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w(GetParam());
        std::vector<std::unique_ptr<rt::ScriptedDevice>> owners;
        for (const auto& r : c.rooms) {
            owners.push_back(w.device("owner"));
            auto& o = *owners.back();
            ASSERT_TRUE(o.connect());
            ASSERT_TRUE(o.createRoom(r.name, r.properties, r.listed));
            o.room().setIsVisible(r.visible);
            o.room().setIsOpen(r.open);
            for (int i = 0; i < r.extraPlayers; ++i) {
                owners.push_back(w.device("extra"));
                ASSERT_TRUE(owners.back()->connect());
                ASSERT_TRUE(owners.back()->joinRoom(r.name));
                ASSERT_EQ(owners.back()->state(), rt::Joined);
            }
        }
        auto seeker = w.device("seeker");
        ASSERT_TRUE(seeker->connect());
        ASSERT_TRUE(seeker->joinRandom(c.expected));
        const auto* answer = seeker->heard().last("joinRandomRoomReturn");
        ASSERT_NE(answer, nullptr);
        if (c.joined) {
            EXPECT_EQ(answer->code, 0);
            EXPECT_EQ(seeker->room().name(), c.joined);
            EXPECT_EQ(seeker->state(), rt::Joined);
        } else {
            EXPECT_EQ(answer->code, rt::code::NoMatchFound);
            EXPECT_EQ(answer->code, 32760);
            EXPECT_EQ(seeker->state(), rt::JoinedLobby);
            EXPECT_FALSE(seeker->room().valid());
        }
    }
}

TEST_P(RealtimeTest, TheJoinerHearsItsAnswerThenItsJoinAndTheOwnerHearsTheJoin) {
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    ASSERT_TRUE(ana.createRoom("sala", props({{std::string("tipo"), 1}}), {"tipo"}));
    bea.heard().clear();
    ASSERT_TRUE(bea.joinRandom(props({{std::string("tipo"), 1}})));
    EXPECT_EQ(bea.heard().names(), (Names{"joinRandomRoomReturn", "joinRoomEventAction"}));
    EXPECT_EQ(bea.number(), 2);
    EXPECT_EQ(bea.room().playerCount(), 2);
    ASSERT_EQ(bea.room().players().size(), 2u);
    EXPECT_EQ(bea.room().players()[0].name, "ana");
    EXPECT_EQ(bea.room().players()[1].name, "bea");

    ana.heard().clear();
    EXPECT_EQ(ana.room().playerCount(), 1) << "the owner's copy changes only when it hears the join";
    ana.service();
    EXPECT_EQ(ana.heard().names(), (Names{"joinRoomEventAction"}));
    EXPECT_EQ(ana.heard().last("joinRoomEventAction")->number, 2);
    EXPECT_EQ(ana.heard().last("joinRoomEventAction")->text, "bea");
    EXPECT_EQ(ana.room().playerCount(), 2);
}

TEST_P(RealtimeTest, PlayerNumbersRiseAndAreNeverReused) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    // The ladder's exclusion: the joiner reopens the room and leaves it.
    bea.room().setIsOpen(true);
    bea.room().setIsVisible(true);
    ASSERT_TRUE(bea.leave());
    EXPECT_EQ(bea.heard().names(), (Names{"leaveRoomReturn", "joinLobbyReturn", "onRoomListUpdate"}));
    EXPECT_EQ(bea.state(), rt::JoinedLobby);
    auto carla = device("carla");
    ASSERT_TRUE(carla->connect());
    ASSERT_TRUE(carla->joinRandom(props({{std::string("tipo"), 1}})));
    EXPECT_EQ(carla->room().name(), "sala");
    EXPECT_EQ(carla->number(), 3);
    ana.service();
    auto leave = ana.heard().last("leaveRoomEventAction");
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->number, 2);
    EXPECT_FALSE(leave->flag);
    EXPECT_EQ(ana.heard().last("joinRoomEventAction")->number, 3);
}

TEST_P(RealtimeTest, PropertyChangesReachMatchmakingAtOnceAndTheOthersLater) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    bea.room().setIsOpen(false);
    bea.room().setIsVisible(false);
    bea.room().setCustomProperty("contrarios", Value("7,"));
    auto view = svc->room("sala");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->open);
    EXPECT_FALSE(view->visible);
    ASSERT_NE(view->customProperties.getText("contrarios"), nullptr);
    EXPECT_FALSE(ana.room().customProperties().contains("contrarios"));
    ana.service();
    EXPECT_EQ(ana.heard().count("onRoomPropertiesChange"), 3u);
    EXPECT_FALSE(ana.room().isOpen());
    EXPECT_EQ(*ana.room().customProperties().getText("contrarios"), "7,");
    EXPECT_EQ(bea.heard().count("onRoomPropertiesChange"), 0u) << "the changer already has its change";
}

// --- Leaving, dropping and rejoining ---

class RealtimeRoom : public ::testing::TestWithParam<Transport> {};

TEST_P(RealtimeRoom, TheOtherPlayerHearsHowAPlayerWent) {
    struct Case {
        const char* what;
        std::function<void(Duo&)> go;
        bool inactive;
        Names beaHears;  // what the player who went hears at its next service()
    };
    const Case cases[] = {
        {"leave for good", [](Duo& t) { t.bea.client().opLeaveRoom(false); }, false,
         {"leaveRoomReturn", "joinLobbyReturn", "onRoomListUpdate"}},
        {"leave to come back", [](Duo& t) { t.bea.client().opLeaveRoom(true); }, true,
         {"leaveRoomReturn", "joinLobbyReturn", "onRoomListUpdate"}},
        {"disconnect", [](Duo& t) { t.bea.client().disconnect(); }, true, {"disconnectReturn"}},
        {"cut connection", [](Duo& t) { t.cut(t.bea.client()); }, true,
         {"connectionErrorReturn"}},
        {"no service for the time-out",
         [](Duo& t) {
             for (int i = 0; i <= 101; ++i) {
                 t.clock += 100;
                 t.ana.service();
             }
         },
         true, {"connectionErrorReturn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Duo d(GetParam());
        ASSERT_NO_FATAL_FAILURE(d.roomWithBoth());
        auto& ana = d.ana;
        auto& bea = d.bea;
        c.go(d);
        ana.service();
        const auto* left = ana.heard().last("leaveRoomEventAction");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(ana.heard().count("leaveRoomEventAction"), 1u);
        EXPECT_EQ(left->number, 2);
        EXPECT_EQ(left->flag, c.inactive);
        EXPECT_EQ(ana.room().playerCount(), 1);
        EXPECT_EQ(ana.room().players().size(), c.inactive ? 2u : 1u);
        bea.service();
        EXPECT_EQ(bea.heard().names(), c.beaHears);
        bea.heard().clear();
        bea.service();
        EXPECT_TRUE(bea.heard().calls().empty()) << "a loss is reported once";
    }
}

TEST_P(RealtimeTest, ADroppedClientHearsOfItOnceAtItsNextService) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    wait(svc->clientTimeoutMs() + 1);
    bea.service();
    EXPECT_EQ(bea.heard().names(), (Names{"connectionErrorReturn"}));
    EXPECT_NE(bea.heard().last("connectionErrorReturn")->code, rt::code::ConnectFailed);
    EXPECT_EQ(bea.state(), rt::Disconnected);
    // ana was late too, but bea's loss was noticed first, while ana was still in the room.
    ana.service();
    EXPECT_EQ(ana.heard().names(), (Names{"leaveRoomEventAction", "connectionErrorReturn"}));
    EXPECT_EQ(svc->connectedCount(), 0u);
}

TEST_P(RealtimeTest, RejoinKeepsTheNumberAndHandsOverTheOthersCacheAfterTheJoin) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    cut(bea.client());
    bea.service();
    ASSERT_EQ(bea.state(), rt::Disconnected);
    ASSERT_TRUE(ana.raise(4, props({{8, true}, {5, true}}), rt::caching::AddToRoomCache));
    ASSERT_TRUE(ana.raise(1, props({{1, 7}}), rt::caching::DoNotCache));  // lost: bea is inactive
    ASSERT_TRUE(ana.raise(9, props({{4, "a"}}), rt::caching::AddToRoomCache));
    bea.heard().clear();
    ASSERT_TRUE(bea.rejoin());
    EXPECT_EQ(bea.heard().names(),
              (Names{"joinRoomReturn", "joinRoomEventAction", "customEventAction", "customEventAction"}));
    EXPECT_EQ(bea.heard().last("joinRoomReturn")->code, 0);
    EXPECT_EQ(bea.number(), 2);
    EXPECT_EQ(bea.state(), rt::Joined);
    auto events = bea.heard().events();
    EXPECT_EQ(events[0].code, 4);
    EXPECT_EQ(events[1].code, 9);
    EXPECT_EQ(events[0].number, 1);
    ana.service();
    EXPECT_EQ(ana.heard().last("joinRoomEventAction")->number, 2);
    EXPECT_EQ(ana.room().playerCount(), 2);
}

TEST_P(RealtimeTest, ClearingRaisesAreNotDeliveredAndRemoveOnlyWhatTheFilterSays) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    ASSERT_TRUE(ana.raise(9, props({{4, "a"}}), rt::caching::AddToRoomCache));
    ASSERT_TRUE(bea.raise(9, props({{4, "b"}}), rt::caching::AddToRoomCache));
    ASSERT_TRUE(ana.raise(4, props({{8, true}, {5, true}}), rt::caching::AddToRoomCache));
    ASSERT_EQ(svc->room("sala")->cache.size(), 3u);
    ana.service();
    bea.service();
    ana.heard().clear();
    bea.heard().clear();

    // bea clears ana's code-9 events only.
    ASSERT_TRUE(bea.raise(9, Table{}, rt::caching::RemoveFromRoomCache, {ana.number()}));
    auto cache = svc->room("sala")->cache;
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].sender, 2);
    EXPECT_EQ(cache[0].code, 9);
    EXPECT_EQ(cache[1].code, 4);
    // Without a filter every sender's events of the code go.
    ASSERT_TRUE(ana.raise(9, Table{}, rt::caching::RemoveFromRoomCache));
    EXPECT_EQ(svc->room("sala")->cache.size(), 1u);
    ana.service();
    bea.service();
    EXPECT_TRUE(ana.heard().events().empty());
    EXPECT_TRUE(bea.heard().events().empty());
}

TEST_P(RealtimeTest, EventsGoInOrderToTheOthersOnly) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ana.raise(9, props({{4, std::to_string(i)}})));
    ana.service();
    bea.service();
    EXPECT_TRUE(ana.heard().events().empty());
    auto events = bea.heard().events(9);
    ASSERT_EQ(events.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].number, 1);
        EXPECT_EQ(*events[i].payload.asTable()->getText(4), std::to_string(i));
    }
}

TEST_P(RealtimeTest, RaisesOverTheLimitsOrWithUnknownCachingAreRefused) {
    // Clients over the network learn the limits when they connect.
    svc->setMaxPayloadBytes(1024);
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    EXPECT_FALSE(ana.raise(2, props({{4, std::string(2000, 'x')}})));
    EXPECT_TRUE(ana.raise(2, props({{4, std::string(500, 'x')}})));
    EXPECT_FALSE(ana.raise(2, Table{}, 5));
    Value deep = Table{};
    for (int i = 0; i < 20; ++i) deep = Value(props({{1, deep}}));
    EXPECT_FALSE(ana.raise(2, deep));
    bea.service();
    EXPECT_EQ(bea.heard().events().size(), 1u);
}

TEST_P(RealtimeTest, LeavingForGoodTakesTheLeaversCacheAlong) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    ASSERT_TRUE(bea.raise(4, props({{8, true}, {5, true}}), rt::caching::AddToRoomCache));
    ASSERT_TRUE(ana.raise(4, props({{8, false}, {5, true}}), rt::caching::AddToRoomCache));
    ASSERT_TRUE(bea.leave());
    auto cache = svc->room("sala")->cache;
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0].sender, 1);
}

struct RejoinCase {
    const char* what;
    std::function<void(Duo&)> before;  // after bea dropped
    int code;
    const char* textStart;
    int endState;
};

TEST_P(RealtimeRoom, RejoinAnswersTellWhyItFailed) {
    const RejoinCase cases[] = {
        {"actor left for good meanwhile",
         [](Duo& t) {
             // bea's device came back on its own and left for good before the late rejoin.
             t.bea.client().reconnectAndRejoin();
             t.bea.service();
             t.bea.leave();
             t.bea.goInactive();
         },
         rt::code::Failed, "unknown actor", rt::Connected},
        {"room gone after its empty time-to-live",
         [](Duo& t) {
             t.ana.goInactive();
             t.wait(5000);
         },
         rt::code::RoomNotFound, "", rt::Connected},
        {"room gone, answered as -1 with another text",
         [](Duo& t) {
             t.svc->setRoomGoneAnswer(rt::code::Failed, "game closed");
             t.ana.goInactive();
             t.wait(5000);
         },
         rt::code::Failed, "game closed", rt::Connected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Duo d(GetParam());
        ASSERT_NO_FATAL_FAILURE(d.roomWithBoth());
        auto& bea = d.bea;
        ASSERT_TRUE(bea.goInactive());
        c.before(d);
        bea.heard().clear();
        ASSERT_TRUE(bea.rejoin());
        const auto* answer = bea.heard().last("joinRoomReturn");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->text.rfind(c.textStart, 0), 0u) << answer->text;
        EXPECT_EQ(bea.state(), c.endState);
        EXPECT_EQ(bea.heard().count("joinRoomEventAction"), 0u);
        // A connected client can disconnect, and that is reported.
        ASSERT_TRUE(bea.goInactive());
        EXPECT_EQ(bea.heard().count("disconnectReturn"), 1u);
    }
}

TEST_P(RealtimeTest, AnEmptyRoomLivesItsTimeToLiveAndARejoinWithinItKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(roomWithBoth());
    ASSERT_TRUE(ana.goInactive());
    ASSERT_TRUE(bea.goInactive());
    wait(4999);
    svc->update();
    ASSERT_TRUE(svc->room("sala"));
    ASSERT_TRUE(bea.rejoin());
    EXPECT_EQ(bea.state(), rt::Joined);
    wait(10000);
    bea.service();
    EXPECT_TRUE(svc->room("sala")) << "an active player keeps the room";
    ASSERT_TRUE(bea.leave());
    svc->update();
    EXPECT_TRUE(svc->room("sala"));
    wait(5000);
    svc->update();
    EXPECT_FALSE(svc->room("sala"));
}

// --- What a client may do ---

// A client that sends whatever operations it likes, past every check of the Client.
struct Forger {
    explicit Forger(std::unique_ptr<rt::Link> l) : link(std::move(l)) { link->bind(inbox); }
    bool send(rt::Operation op) {
        std::string why;
        return link->send(op, why);
    }
    bool send(rt::Operation::Kind kind, std::function<void(rt::Operation&)> fill = {}) {
        rt::Operation op;
        op.kind = kind;
        if (fill) fill(op);
        return send(op);
    }
    std::vector<rt::Client::Message> heard() {
        link->service();
        std::vector<rt::Client::Message> out;
        while (!inbox.empty()) out.push_back(inbox.pop());
        return out;
    }
    const rt::Client::Message* heardOf(rt::Client::Message::Kind kind) {
        last = heard();
        for (const auto& m : last)
            if (m.kind == kind) return &m;
        return nullptr;
    }
    rt::Inbox inbox;
    std::unique_ptr<rt::Link> link;
    std::vector<rt::Client::Message> last;
};

using OpKind = rt::Operation::Kind;
using MsgKind = rt::Client::Message::Kind;

TEST_P(RealtimeTest, AnOperationActsOnlyForTheClientThatSentIt) {
    struct Case {
        const char* what;
        std::function<void(Forger&)> forge;
    };
    const Case cases[] = {
        {"raise an event", [](Forger& f) { f.send(OpKind::Raise, [](auto& o) {
             o.eventCode = 4;
             o.payload = Table{{8, true}, {5, true}};
             o.raise.caching = rt::caching::AddToRoomCache;
         }); }},
        {"clear the room cache", [](Forger& f) { f.send(OpKind::Raise, [](auto& o) {
             o.eventCode = 9;
             o.raise.caching = rt::caching::RemoveFromRoomCache;
         }); }},
        {"change the room", [](Forger& f) { f.send(OpKind::ChangeRoom, [](auto& o) {
             o.hasTable = true;
             o.table = Table{{std::string("contrarios"), "666,"}};
             o.open = true;
             o.visible = true;
         }); }},
        {"leave the room", [](Forger& f) { f.send(OpKind::Leave); }},
        {"rename a player", [](Forger& f) { f.send(OpKind::Rename, [](auto& o) { o.playerName = "mallory"; }); }},
        {"rejoin in the inactive player's place without his ticket",
         [](Forger& f) {
             for (std::uint64_t guess : {0, 1, 2}) {
                 f.send(OpKind::Rejoin, [guess](auto& o) {
                     o.connection = 2 + guess;
                     o.playerName = "mallory";
                     o.room = "sala";
                     o.number = 2;
                     o.ticket = guess;
                 });
                 const auto* answer = f.heardOf(MsgKind::JoinResult);
                 ASSERT_NE(answer, nullptr);
                 EXPECT_EQ(answer->code, rt::code::Failed);
                 EXPECT_EQ(answer->text.rfind(rt::kUnknownActorText, 0), 0u) << answer->text;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Duo d(GetParam());
        ASSERT_NO_FATAL_FAILURE(d.roomWithBoth());
        ASSERT_TRUE(d.bea.raise(9, props({{4, "b"}}), rt::caching::AddToRoomCache));
        ASSERT_TRUE(d.bea.goInactive());
        d.ana.service();
        d.ana.heard().clear();
        const auto before = d.svc->room("sala");
        ASSERT_TRUE(before);

        Forger mallory(d.link());
        mallory.send(OpKind::Connect, [](auto& o) { o.connection = 1; });
        ASSERT_NE(mallory.heardOf(MsgKind::ConnectResult), nullptr);
        ASSERT_NO_FATAL_FAILURE(c.forge(mallory));
        mallory.heard();

        const auto after = d.svc->room("sala");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->players, before->players);
        EXPECT_EQ(after->customProperties, before->customProperties);
        EXPECT_EQ(after->open, before->open);
        EXPECT_EQ(after->visible, before->visible);
        ASSERT_EQ(after->cache.size(), before->cache.size());
        d.ana.service();
        EXPECT_TRUE(d.ana.heard().calls().empty()) << d.ana.heard().names().front();
        // The place is still bea's.
        ASSERT_TRUE(d.bea.rejoin());
        EXPECT_EQ(d.bea.heard().last("joinRoomReturn")->code, 0);
        EXPECT_EQ(d.bea.number(), 2);
    }
}

TEST_P(RealtimeTest, RoomPropertiesAreBoundLikePayloads) {
    svc->setMaxPayloadBytes(256);
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const std::string big(300, 'x');
    ASSERT_TRUE(ana.createRoom("grande", props({{std::string("nombre"), big}})));
    EXPECT_NE(ana.heard().last("createRoomReturn")->code, 0);
    EXPECT_EQ(ana.state(), rt::JoinedLobby);
    EXPECT_FALSE(svc->room("grande"));

    ASSERT_TRUE(ana.createRoom("sala", props({{std::string("tipo"), 1}}), {"tipo"}));
    ASSERT_TRUE(bea.joinRoom("sala"));
    ana.service();
    bea.heard().clear();
    ana.room().setCustomProperty("contrarios", Value(big));
    EXPECT_FALSE(ana.room().customProperties().contains("contrarios"));
    EXPECT_FALSE(svc->room("sala")->customProperties.contains("contrarios"));
    bea.service();
    EXPECT_EQ(bea.heard().count("onRoomPropertiesChange"), 0u);

    // A client that skips its own check is refused by the service, and told so.
    Forger mallory(link());
    mallory.send(OpKind::Connect, [](auto& o) { o.connection = 1; });
    mallory.send(OpKind::CreateRoom, [](auto& o) { o.room = "otra"; });
    ASSERT_NE(mallory.heardOf(MsgKind::CreateResult), nullptr);
    mallory.send(OpKind::ChangeRoom, [&](auto& o) {
        o.hasTable = true;
        o.table = Table{{std::string("contrarios"), big}};
    });
    const auto* refused = mallory.heardOf(MsgKind::Debug);
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->text.find("refused"), std::string::npos);
    EXPECT_FALSE(svc->room("otra")->customProperties.contains("contrarios"));
}

// --- Callbacks stay inside service() ---

// Reacts to callbacks by calling operations and service() again, as a game would.
class ReentrantListener : public rt::RecordingListener {
public:
    rt::Client* client = nullptr;
    int depth = 0;
    int maxDepth = 0;
    void connectReturn(int errorCode, const std::string& errorString) override {
        Enter e(*this);
        rt::RecordingListener::connectReturn(errorCode, errorString);
        client->opCreateRoom("mine", rt::RoomOptions{});
        client->service();  // must not deliver anything from here
    }
    void createRoomReturn(int nr, int errorCode, const std::string& errorString) override {
        Enter e(*this);
        rt::RecordingListener::createRoomReturn(nr, errorCode, errorString);
        client->service();
    }

private:
    struct Enter {
        ReentrantListener& l;
        explicit Enter(ReentrantListener& x) : l(x) { l.maxDepth = std::max(l.maxDepth, ++l.depth); }
        ~Enter() { --l.depth; }
    };
};

TEST_P(RealtimeTest, OperationsFromCallbacksAreAnsweredAtALaterServiceAndNeverReentrantly) {
    ReentrantListener l;
    rt::Client c(l, rt::ClientConfig{}, link());
    l.client = &c;
    ASSERT_TRUE(c.connect());
    c.service();
    EXPECT_EQ(l.names(), (Names{"connectReturn"})) << "the lobby join was overtaken by the create";
    EXPECT_EQ(c.state(), rt::Joining);
    c.service();
    EXPECT_EQ(l.names(), (Names{"connectReturn", "createRoomReturn", "joinRoomEventAction"}));
    EXPECT_EQ(l.maxDepth, 1);
    EXPECT_EQ(c.state(), rt::Joined);
}

TEST_P(RealtimeTest, TheLobbyListShowsVisibleRoomsWithTheirListedPropertiesOnly) {
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    ASSERT_TRUE(ana.createRoom("sala", props({{std::string("tipo"), 1}, {std::string("idUsuario"), 9}}), {"tipo"}));
    auto list = bea.client().roomList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "sala");
    EXPECT_TRUE(list[0].listedProperties.contains("tipo"));
    EXPECT_FALSE(list[0].listedProperties.contains("idUsuario"));
    ana.room().setIsVisible(false);
    EXPECT_TRUE(bea.client().roomList().empty());
}

INSTANTIATE_TEST_SUITE_P(BothTransports, RealtimeTest, ::testing::Values(Transport::InProcess, Transport::Loopback),
                         transportName);
INSTANTIATE_TEST_SUITE_P(BothTransports, RealtimeClient, ::testing::Values(Transport::InProcess, Transport::Loopback),
                         transportName);
INSTANTIATE_TEST_SUITE_P(BothTransports, RealtimeRoom, ::testing::Values(Transport::InProcess, Transport::Loopback),
                         transportName);

}  // namespace
