// The realtime service as a process of its own, reached by clients over loopback the way
// two running games reach it.
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/service_process.h"
#include "realtime_fixture.h"
#include "realtime_remote_kit.h"

namespace {

using rt::Table;
using Names = std::vector<std::string>;

std::unique_ptr<rt::ScriptedDevice> deviceAt(const rt::ServiceProcess& service, const std::string& name) {
    return std::make_unique<rt::ScriptedDevice>(name, std::make_unique<rt::RemoteLink>(service.address()));
}

TEST(RealtimeServiceProcess, TwoClientsMeetPlayAndRejoinThroughIt) {
    rt::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    auto ana = deviceAt(service, "ana");
    auto bea = deviceAt(service, "bea");
    auto both = {&ana->client(), &bea->client()};
    const auto heard = [](rt::ScriptedDevice& d, const char* call) { return d.heard().count(call) > 0; };

    ASSERT_TRUE(ana->client().connect());
    ASSERT_TRUE(bea->client().connect());
    ASSERT_TRUE(rt_kit::serviceUntil(both, [&] { return ana->client().inLobby() && bea->client().inLobby(); }));

    rt::RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = Table{{std::string("tipo"), 1}, {std::string("idUsuario"), 7}};
    options.listedProperties = {"tipo"};
    options.playerTtlMs = -1;
    options.emptyRoomTtlMs = 5000;
    ASSERT_TRUE(ana->client().opCreateRoom("sala-1", options));
    ASSERT_TRUE(rt_kit::serviceUntil(both, [&] { return heard(*ana, "joinRoomEventAction"); }));
    ASSERT_TRUE(bea->client().opJoinRandomRoom(Table{{std::string("tipo"), 1}}, 2));
    // Each hears it on its own connection: wait for both.
    ASSERT_TRUE(rt_kit::serviceUntil(
        both, [&] { return bea->client().inRoom() && ana->heard().count("joinRoomEventAction") == 2; }));
    ASSERT_TRUE(heard(*bea, "joinRandomRoomReturn"));
    EXPECT_EQ(bea->heard().last("joinRandomRoomReturn")->code, 0);
    EXPECT_EQ(bea->number(), 2);
    EXPECT_EQ(*bea->room().customProperties().getInt("idUsuario"), 7);
    EXPECT_EQ(ana->room().playerCount(), 2);

    // Events both ways, in order; one of them cached.
    ASSERT_TRUE(ana->raise(9, Table{{4, "a"}}, rt::caching::AddToRoomCache));
    ASSERT_TRUE(ana->raise(9, Table{{4, "b"}}));
    ASSERT_TRUE(bea->raise(4, Table{{8, true}, {5, true}}));
    ASSERT_TRUE(rt_kit::serviceUntil(
        both, [&] { return bea->heard().events(9).size() == 2 && ana->heard().events(4).size() == 1; }));
    EXPECT_EQ(*bea->heard().events(9)[0].payload.asTable()->getText(4), "a");
    EXPECT_EQ(*bea->heard().events(9)[1].payload.asTable()->getText(4), "b");
    EXPECT_EQ(ana->heard().events(4)[0].number, 2);

    // bea's connection breaks: ana sees her inactive; bea comes back into her place and
    // gets what ana had cached.
    rt_kit::remoteOf(bea->client()).dropConnection();
    ASSERT_TRUE(rt_kit::serviceUntil(both, [&] {
        return heard(*ana, "leaveRoomEventAction") && bea->state() == rt::Disconnected;
    }));
    EXPECT_TRUE(ana->heard().last("leaveRoomEventAction")->flag);
    EXPECT_EQ(bea->heard().last("connectionErrorReturn")->code, rt::code::ConnectionLost);
    bea->heard().clear();
    ASSERT_TRUE(bea->client().reconnectAndRejoin());
    ASSERT_TRUE(rt_kit::serviceUntil(both, [&] { return !bea->heard().events(9).empty(); }));
    EXPECT_EQ(bea->heard().names(), (Names{"joinRoomReturn", "joinRoomEventAction", "customEventAction"}));
    EXPECT_EQ(bea->heard().last("joinRoomReturn")->code, 0);
    EXPECT_EQ(bea->number(), 2);
    EXPECT_EQ(*bea->heard().events(9)[0].payload.asTable()->getText(4), "a");
}

TEST(RealtimeServiceProcess, EachStartGetsAFreePortAndStopsCleanly) {
    rt::ServiceProcess first;
    rt::ServiceProcess second;
    ASSERT_TRUE(first.running()) << first.error();
    ASSERT_TRUE(second.running()) << second.error();
    EXPECT_NE(first.address(), second.address());
    EXPECT_EQ(first.address().rfind("127.0.0.1:", 0), 0u) << first.address();
    for (auto* s : {&first, &second}) {
        auto d = deviceAt(*s, "ana");
        ASSERT_TRUE(d->client().connect());
        ASSERT_TRUE(rt_kit::serviceUntil({&d->client()}, [&] { return d->client().inLobby(); }));
    }
    const int status = first.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(first.running());
    EXPECT_EQ(first.stop(), -1);
}

TEST(RealtimeServiceProcess, AStartThatFailsSaysWhy) {
    rt::ServiceProcess taken;
    ASSERT_TRUE(taken.running()) << taken.error();
    const struct {
        const char* what;
        rt::ServiceProcess::Options options;
        const char* error;
    } cases[] = {
        {"the port is taken", {rt::ServiceProcess::defaultProgram(), taken.address(), {}}, "exited with status 1"},
        {"an option it does not know", {rt::ServiceProcess::defaultProgram(), "127.0.0.1:0", {"--no-such"}},
         "exited with status 2"},
        {"no such program", {"/nonexistent/vorlindo-realtime", "127.0.0.1:0", {}}, "exited with status 127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::ServiceProcess s(c.options);
        EXPECT_FALSE(s.running());
        EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
        EXPECT_TRUE(s.address().empty());
    }
}

TEST(RealtimeServiceProcess, TheServiceGoingAwayIsALostConnectionReportedOnce) {
    rt::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    auto ana = deviceAt(service, "ana");
    ASSERT_TRUE(ana->client().connect());
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return ana->client().inLobby(); }));
    ASSERT_TRUE(ana->client().opCreateRoom("sala", rt::RoomOptions{}));
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return ana->client().inRoom(); }));
    ana->heard().clear();

    service.stop();
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return ana->state() == rt::Disconnected; }));
    EXPECT_EQ(ana->heard().names(), (Names{"connectionErrorReturn"}));
    EXPECT_EQ(ana->heard().last("connectionErrorReturn")->code, rt::code::ConnectionLost);
    EXPECT_FALSE(ana->room().valid());
    // With nothing there any more, the next attempt cannot reach it.
    ana->heard().clear();
    ASSERT_TRUE(ana->client().reconnectAndRejoin());
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return ana->state() == rt::Disconnected; }));
    EXPECT_EQ(ana->heard().names(), (Names{"connectionErrorReturn"}));
    EXPECT_EQ(ana->heard().last("connectionErrorReturn")->code, rt::code::ConnectFailed);
}

}  // namespace
