// What a client can make the service hold, whatever it asks for: listed properties, the
// room cache, its rooms and everyone's, an empty room's life, and the places a room keeps
// for the players it was made for. (Instantiated for both transports with the other
// RealtimeTest cases.)
#include <functional>
#include <string>
#include <vector>

#include "realtime_fixture.h"

namespace {

using rt::Table;
using rt::Value;

Table props(std::initializer_list<std::pair<const rt::Key, Value>> e) { return Table(e); }

// What the lobby shows every session, what a room keeps for later, and how many rooms a
// client leaves behind, are bounded whatever the client asks for.
TEST_P(RealtimeTest, ListedPropertiesAreBoundedForCreationsAndChanges) {
    namespace bounds = rt::bounds;
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const std::string big(bounds::kMaxListedPropertiesBytes, 'x');
    const struct {
        const char* what;
        std::vector<std::string> listed;
        bool taken;
    } cases[] = {
        {"a large listed property", {"nombre"}, false},
        {"the same property not listed", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ana.createRoom("grande", props({{std::string("nombre"), big}}), c.listed));
        EXPECT_EQ(ana.heard().last("createRoomReturn")->code == 0, c.taken);
        EXPECT_EQ(svc->room("grande").has_value(), c.taken);
        if (c.taken) {
            ASSERT_TRUE(ana.leave());
        }
        ana.service();
    }
    // A change that would take the listed properties past the bound is refused.
    ASSERT_TRUE(ana.createRoom("sala", props({{std::string("nombre"), "ana"}}), {"nombre"}));
    ASSERT_TRUE(bea.joinRoom("sala"));
    bea.heard().clear();
    ana.room().setCustomProperty("nombre", Value(big));
    ana.service();
    EXPECT_EQ(*svc->room("sala")->customProperties.getText("nombre"), "ana");
    bea.service();
    EXPECT_EQ(bea.heard().count("onRoomPropertiesChange"), 0u);
}

TEST_P(RealtimeTest, TheRoomCacheIsBoundedInEventsAndInBytes) {
    namespace bounds = rt::bounds;
    const std::string large(60 * 1024, 'x');
    const struct {
        const char* what;
        std::string text;
        std::size_t fits;
    } cases[] = {
        {"small events", "a", bounds::kMaxRoomCacheEvents},
        {"large events", large, bounds::kMaxRoomCacheBytes / props({{4, large}}).wireSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Duo d(GetParam());
        ASSERT_NO_FATAL_FAILURE(d.roomWithBoth());
        for (std::size_t i = 0; i <= c.fits; ++i) d.ana.raise(9, props({{4, c.text}}), rt::caching::AddToRoomCache);
        d.ana.service();
        d.bea.service();
        EXPECT_EQ(d.svc->room("sala")->cache.size(), c.fits);
        EXPECT_EQ(d.bea.heard().events(9).size(), c.fits) << "a refused raise goes to no one";
        ASSERT_NE(d.ana.heard().last("debugReturn"), nullptr);
        EXPECT_NE(d.ana.heard().last("debugReturn")->text.find("cache is full"), std::string::npos);
        // Handled events leave the cache, and make room again.
        d.bea.raise(9, Table{}, rt::caching::RemoveFromRoomCache);
        d.bea.service();
        EXPECT_TRUE(d.svc->room("sala")->cache.empty());
        d.ana.raise(9, props({{4, c.text}}), rt::caching::AddToRoomCache);
        d.ana.service();
        EXPECT_EQ(d.svc->room("sala")->cache.size(), 1u);
    }
}

TEST_P(RealtimeTest, AClientsRoomsAndAnEmptyRoomsLifeAreBounded) {
    namespace bounds = rt::bounds;
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    constexpr std::int64_t kAnHour = 3600 * 1000;
    for (std::size_t i = 0; i < bounds::kMaxRoomsPerClient; ++i) {
        ASSERT_TRUE(ana.createRoom("sala-" + std::to_string(i), {}, {}, 2, -1, kAnHour));
        ASSERT_EQ(ana.heard().last("createRoomReturn")->code, 0) << i;
        ASSERT_TRUE(ana.leave());
        ana.service();
    }
    EXPECT_EQ(svc->room("sala-0")->emptyRoomTtlMs, bounds::kMaxEmptyRoomTtlMs);
    ASSERT_TRUE(ana.createRoom("una-mas", {}, {}, 2, -1, kAnHour));
    EXPECT_EQ(ana.heard().last("createRoomReturn")->code, rt::code::Failed);
    EXPECT_NE(ana.heard().last("createRoomReturn")->text.find("rooms"), std::string::npos);
    EXPECT_FALSE(svc->room("una-mas"));
    // Another client is not held back by ana's rooms.
    ASSERT_TRUE(bea.createRoom("de-bea"));
    EXPECT_EQ(bea.heard().last("createRoomReturn")->code, 0);
    // Her empty rooms go after the longest empty life, and she may create again.
    wait(bounds::kMaxEmptyRoomTtlMs);
    ASSERT_TRUE(ana.createRoom("una-mas", {}, {}, 2, -1, kAnHour));
    EXPECT_EQ(ana.heard().last("createRoomReturn")->code, 0);
    EXPECT_FALSE(svc->room("sala-0"));
}

TEST_P(RealtimeTest, ClientsThatComeAndGoCannotPileRoomsUp) {
    namespace bounds = rt::bounds;
    std::size_t made = 0;
    for (int round = 0; made < bounds::kMaxRooms; ++round) {
        ASSERT_LT(round, 1000);
        auto d = device("m" + std::to_string(round));
        ASSERT_TRUE(d->connect());
        for (std::size_t i = 0; i < bounds::kMaxRoomsPerClient && made < bounds::kMaxRooms; ++i, ++made) {
            ASSERT_TRUE(d->createRoom("r-" + std::to_string(made), {}, {}, 2, -1, bounds::kMaxEmptyRoomTtlMs));
            ASSERT_EQ(d->heard().last("createRoomReturn")->code, 0) << made;
            ASSERT_TRUE(d->leave());
        }
    }  // each goes; its empty rooms live on
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    ASSERT_TRUE(ana.createRoom("una-mas"));
    EXPECT_EQ(ana.heard().last("createRoomReturn")->code, rt::code::Failed);
    EXPECT_EQ(svc->roomNames().size(), bounds::kMaxRooms);
    wait(bounds::kMaxEmptyRoomTtlMs);
    ASSERT_TRUE(ana.createRoom("una-mas"));
    EXPECT_EQ(ana.heard().last("createRoomReturn")->code, 0);
}

// A room made for one player keeps its place for him: no one else's search or join takes it.
TEST_P(RealtimeTest, APlaceKeptForAnExpectedUserIsHisAlone) {
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    rt::RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties = props({{std::string("nombre"), "bea"}, {std::string("tipo"), 2}});
    o.listedProperties = {"nombre", "tipo"};
    o.expectedUsers = {"bea"};
    ASSERT_TRUE(ana.client().opCreateRoom("bea-7", o));
    ana.service();
    ASSERT_EQ(ana.state(), rt::Joined);
    auto carla = device("carla");
    ASSERT_TRUE(carla->connect());
    const struct {
        const char* what;
        std::function<bool()> attempt;
        const char* answer;
        int code;
    } cases[] = {
        {"a search by type", [&] { return carla->joinRandom(props({{std::string("tipo"), 2}})); },
         "joinRandomRoomReturn", rt::code::NoMatchFound},
        {"a search by the friend's name",
         [&] { return carla->joinRandom(props({{std::string("nombre"), "bea"}, {std::string("tipo"), 2}})); },
         "joinRandomRoomReturn", rt::code::NoMatchFound},
        {"a search for anything", [&] { return carla->joinRandom(Table{}); }, "joinRandomRoomReturn",
         rt::code::NoMatchFound},
        {"a join by the room's name", [&] { return carla->joinRoom("bea-7"); }, "joinRoomReturn", rt::code::RoomFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.attempt());
        ASSERT_NE(carla->heard().last(c.answer), nullptr);
        EXPECT_EQ(carla->heard().last(c.answer)->code, c.code);
        EXPECT_EQ(carla->state(), rt::JoinedLobby);
    }
    ASSERT_TRUE(bea.joinRandom(props({{std::string("nombre"), "bea"}, {std::string("tipo"), 2}})));
    EXPECT_EQ(bea.heard().last("joinRandomRoomReturn")->code, 0);
    EXPECT_EQ(bea.number(), 2);

    // A room cannot keep places for a crowd.
    o.expectedUsers.assign(rt::bounds::kMaxExpectedUsers + 1, "x");
    ASSERT_TRUE(carla->client().opCreateRoom("multitud", o));
    carla->service();
    EXPECT_EQ(carla->heard().last("createRoomReturn")->code, rt::code::Failed);
    EXPECT_FALSE(svc->room("multitud"));
}

}  // namespace
