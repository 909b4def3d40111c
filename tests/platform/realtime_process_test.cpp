// The realtime service as a process of its own, reached by clients over loopback the way
// two running games reach it.
#include <poll.h>
#include <sys/wait.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/realtime/service_process.h"
#include "platform/realtime/wire.h"
#include "realtime_fixture.h"
#include "realtime_remote_kit.h"

namespace {

using rt::Table;
using Names = std::vector<std::string>;

std::unique_ptr<rt::ScriptedDevice> deviceAt(const rt::ServiceProcess& service, const std::string& name) {
    return std::make_unique<rt::ScriptedDevice>(name, std::make_unique<rt::RemoteLink>(service.address()));
}

rt::ServiceProcess::Options withArguments(std::vector<std::string> arguments) {
    rt::ServiceProcess::Options o;
    o.arguments = std::move(arguments);
    return o;
}

// A client time-out no test outlasts, for clients that send no sign of life.
constexpr const char* kAnHourMs = "3600000";

using OpKind = rt::Operation::Kind;
using MsgKind = rt::Client::Message::Kind;

rt::Operation op(OpKind kind) {
    rt::Operation o;
    o.kind = kind;
    o.connection = 1;
    return o;
}
rt::Operation creation(const std::string& room, const rt::RoomOptions& options = {}) {
    rt::Operation o = op(OpKind::CreateRoom);
    o.playerName = "mallory";
    o.room = room;
    o.options = options;
    return o;
}

// A client that says what it likes, through the real link: operations as the test picks
// them, without a client's states in between, and every message that comes back.
struct Speaker {
    explicit Speaker(const rt::ServiceProcess& service) : link(service.address()) { link.bind(inbox); }
    void send(const rt::Operation& o) {
        std::string why;
        link.send(o, why);
    }
    // Until the service has handled everything sent so far; what came meanwhile is kept.
    bool settle() {
        const auto token = link.requestSync();
        for (int round = 0; round < rt_kit::kMaxRounds; ++round) {
            link.pump();
            while (!inbox.empty()) heard.push_back(inbox.pop());
            if (link.synced(token)) return link.isOpen();
            pollfd p{link.fd(), POLLIN, 0};
            ::poll(&p, 1, rt_kit::kPollMs);
        }
        return false;
    }
    // Until the service has closed the connection; false if it never does.
    bool closedByTheService() {
        for (int round = 0; round < rt_kit::kMaxRounds; ++round) {
            link.pump();
            while (!inbox.empty()) heard.push_back(inbox.pop());
            if (!link.isOpen()) return true;
            pollfd p{link.fd(), POLLIN, 0};
            ::poll(&p, 1, rt_kit::kPollMs);
        }
        return false;
    }
    std::vector<rt::Client::Message> of(MsgKind kind) const {
        std::vector<rt::Client::Message> out;
        for (const auto& m : heard)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    rt::RemoteLink link;
    rt::Inbox inbox;
    std::vector<rt::Client::Message> heard;
};

// Reads a raw connection until the service closes it; false if it never does.
bool closedByTheService(const rt_kit::RawSocket& raw) {
    std::string ignored;
    for (int round = 0; round < rt_kit::kMaxRounds; ++round) {
        if (!raw.read(ignored)) return true;
        pollfd p{raw.fd, POLLIN, 0};
        ::poll(&p, 1, rt_kit::kPollMs);
    }
    return false;
}

std::string framesOf(std::initializer_list<rt::Operation> ops) {
    std::string out, error;
    for (const auto& o : ops) EXPECT_TRUE(platform::rt::wire::encode(o, out, error)) << error;
    return out;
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

// --- Against hostile and silent clients ---

TEST(RealtimeServiceProcess, AConnectionThatIsNotInTheServiceIsClosedAfterTheTimeOut) {
    rt::ServiceProcess service(withArguments({"--join-timeout", "300", "--client-timeout", "300"}));
    ASSERT_TRUE(service.running()) << service.error();
    const struct {
        const char* what;
        std::string sends;
    } cases[] = {
        {"it never says a word", ""},
        {"it connects and then falls silent", framesOf({op(OpKind::Connect)})},
        {"it disconnects and stays", framesOf({op(OpKind::Connect), op(OpKind::Disconnect)})},
        {"it is refused a rejoin", framesOf({op(OpKind::Rejoin)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt_kit::RawSocket raw = rt_kit::RawSocket::connectTo(rt_kit::portOf(service.address()));
        if (!c.sends.empty()) raw.send(c.sends);
        EXPECT_TRUE(closedByTheService(raw));
    }
}

// The service closing a connection whose end it has already told is no news for the link:
// the end is heard once. A dropped session's connection is closed as soon as the news has
// gone out, without waiting for the time-out of connections not in the service.
TEST(RealtimeServiceProcess, AConnectionTheServiceEndedIsReportedOnceWhenItIsClosed) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<OpKind> sends;
        MsgKind end;
    } cases[] = {
        {"it disconnects", {"--join-timeout", "300"}, {OpKind::Connect, OpKind::Disconnect}, MsgKind::Disconnected},
        {"its session is dropped for silence", {"--join-timeout", kAnHourMs, "--client-timeout", "300"},
         {OpKind::Connect}, MsgKind::ConnectionError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::ServiceProcess service(withArguments(c.arguments));
        ASSERT_TRUE(service.running()) << service.error();
        Speaker speaker(service);
        for (OpKind kind : c.sends) speaker.send(op(kind));
        ASSERT_TRUE(speaker.closedByTheService());
        EXPECT_EQ(speaker.of(MsgKind::ConnectResult).size(), 1u);
        EXPECT_EQ(speaker.of(MsgKind::Disconnected).size() + speaker.of(MsgKind::ConnectionError).size(), 1u);
        EXPECT_EQ(speaker.of(c.end).size(), 1u);
    }
}

TEST(RealtimeServiceProcess, SilentConnectionsKeepAClientOutNoLongerThanTheTimeOut) {
    constexpr int kLimit = 4;
    rt::ServiceProcess service(
        withArguments({"--max-connections", std::to_string(kLimit), "--join-timeout", "300"}));
    ASSERT_TRUE(service.running()) << service.error();
    std::vector<rt_kit::RawSocket> silent;
    for (int i = 0; i < kLimit; ++i) silent.push_back(rt_kit::RawSocket::connectTo(rt_kit::portOf(service.address())));
    auto ana = deviceAt(service, "ana");
    // While the silent ones hold every place ana is refused; she tries again, as the game does.
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts && !ana->client().inLobby(); ++attempt) {
        ASSERT_TRUE(ana->client().connect());
        ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] {
            return ana->client().inLobby() || ana->state() == rt::Disconnected;
        }));
        if (!ana->client().inLobby()) ::poll(nullptr, 0, 10);
    }
    EXPECT_TRUE(ana->client().inLobby());
    for (const auto& s : silent) EXPECT_TRUE(closedByTheService(s));
}

// The service's tickets once came from a generator whose state 312 of them reveal: the
// next one could be computed and a rival's place taken with it.
namespace mt {
constexpr std::uint64_t kB = 0x71D67FFFEDA60000ULL, kC = 0xFFF7EEE000000000ULL, kD = 0x5555555555555555ULL;
std::uint64_t temper(std::uint64_t y) {
    y ^= (y >> 29) & kD;
    y ^= (y << 17) & kB;
    y ^= (y << 37) & kC;
    return y ^ (y >> 43);
}
std::uint64_t untemper(std::uint64_t y) {
    y ^= y >> 43;
    y ^= (y << 37) & kC;
    std::uint64_t x = y;
    for (int i = 0; i < 4; ++i) x = y ^ ((x << 17) & kB);
    y = x;
    for (int i = 0; i < 3; ++i) x = y ^ ((x >> 29) & kD);
    return x;
}
// The output that follows 312 consecutive outputs of an mt19937_64.
std::uint64_t following(const std::vector<std::uint64_t>& outputs) {
    const std::uint64_t joined = (untemper(outputs[0]) & 0xFFFFFFFF80000000ULL) | (untemper(outputs[1]) & 0x7FFFFFFFULL);
    const std::uint64_t next = untemper(outputs[156]) ^ (joined >> 1) ^ ((joined & 1) ? 0xB5026F5AA96619E9ULL : 0);
    return temper(next);
}
}  // namespace mt

TEST(RealtimeServiceProcess, ARejoinTicketCannotBeWorkedOutFromEarlierOnes) {
    constexpr std::size_t kState = 312;
    {
        std::mt19937_64 generator(5);
        std::vector<std::uint64_t> outputs(kState);
        for (auto& o : outputs) o = generator();
        ASSERT_EQ(mt::following(outputs), generator()) << "the prediction works where it can";
    }
    // mallory sends no sign of life: however slowly the machine runs, she stays connected.
    rt::ServiceProcess service(withArguments({"--client-timeout", kAnHourMs}));
    ASSERT_TRUE(service.running()) << service.error();
    Speaker mallory(service);
    mallory.send(op(OpKind::Connect));
    for (std::size_t i = 0; i <= kState; ++i) {
        mallory.send(creation("t-" + std::to_string(i)));
        mallory.send(op(OpKind::Leave));
        // Settled now and then, so that nothing waits long unread.
        if (i % 64 == 0) {
            ASSERT_TRUE(mallory.settle());
        }
    }
    ASSERT_TRUE(mallory.settle());
    std::vector<std::uint64_t> tickets;
    for (const auto& m : mallory.of(MsgKind::CreateResult)) {
        // A refused creation carries no ticket: every one must be a real one.
        ASSERT_EQ(m.code, rt::code::Ok) << m.text;
        tickets.push_back(m.ticket);
    }
    ASSERT_EQ(tickets.size(), kState + 1);
    const std::uint64_t actual = tickets.back();
    tickets.pop_back();
    EXPECT_NE(mt::following(tickets), actual);
}

// Every change of the rooms is news for the lobby: a burst of them sent at once must not
// pile lists up for its sessions until they are cut.
TEST(RealtimeServiceProcess, ABurstOfRoomChangesLeavesTheLobbyConnected) {
    // Nobody here is serviced until the end: what cuts a session must be the lists alone,
    // never the time the burst takes.
    rt::ServiceProcess service(withArguments({"--client-timeout", kAnHourMs}));
    ASSERT_TRUE(service.running()) << service.error();
    auto ana = deviceAt(service, "ana");
    ASSERT_TRUE(ana->client().connect());
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return ana->client().inLobby(); }));

    // Rooms that list as much as a room may, left empty to live on a while.
    rt::RoomOptions listed;
    listed.customProperties = Table{{std::string("nombre"), std::string(rt::bounds::kMaxListedPropertiesBytes - 64, 'n')}};
    listed.listedProperties = {"nombre"};
    listed.emptyRoomTtlMs = rt::bounds::kMaxEmptyRoomTtlMs;
    std::vector<std::unique_ptr<Speaker>> holders;
    std::size_t rooms = 0;
    for (int h = 0; h < 4; ++h) {
        holders.push_back(std::make_unique<Speaker>(service));
        holders.back()->send(op(OpKind::Connect));
        for (std::size_t i = 0; i < rt::bounds::kMaxRoomsPerClient; ++i, ++rooms) {
            holders.back()->send(creation("lista-" + std::to_string(rooms), listed));
            holders.back()->send(op(OpKind::Leave));
        }
        ASSERT_TRUE(holders.back()->settle());
    }
    // The burst: a few kilobytes of creations and leaves, written at once.
    Speaker mallory(service);
    mallory.send(op(OpKind::Connect));
    for (int i = 0; i < 100; ++i) {
        mallory.send(creation("burst-" + std::to_string(i)));
        mallory.send(op(OpKind::Leave));
    }
    // Its last room goes with the next thing the service does for it.
    mallory.send(op(OpKind::Heartbeat));
    ASSERT_TRUE(mallory.settle());

    auto& link = rt_kit::remoteOf(ana->client());
    const auto token = link.requestSync();
    ASSERT_TRUE(rt_kit::serviceUntil({&ana->client()}, [&] { return link.synced(token); }));
    EXPECT_TRUE(ana->client().inLobby());
    EXPECT_EQ(ana->heard().count("connectionErrorReturn"), 0u);
    EXPECT_EQ(ana->client().roomList().size(), rooms) << "the latest list, of the rooms that stay";
    for (auto& h : holders) EXPECT_TRUE(h->settle()) << "the holders are still connected";
}

// The game's invitation: a room named after the friend, found by his search.
TEST(RealtimeServiceProcess, ARoomMadeForAFriendIsNeverTakenByAnotherPlayersSearch) {
    rt::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    auto ana = deviceAt(service, "ana");
    auto bea = deviceAt(service, "bea");
    auto carla = deviceAt(service, "carla");
    auto all = {&ana->client(), &bea->client(), &carla->client()};
    for (auto* c : all) ASSERT_TRUE(c->connect());
    ASSERT_TRUE(rt_kit::serviceUntil(all, [&] {
        return ana->client().inLobby() && bea->client().inLobby() && carla->client().inLobby();
    }));
    rt::RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties = Table{{std::string("nombre"), "bea"}, {std::string("tipo"), 2}, {std::string("idioma"), "es"}};
    o.listedProperties = {"nombre", "tipo", "idioma"};
    o.expectedUsers = {"bea"};
    o.playerTtlMs = -1;
    o.emptyRoomTtlMs = 5000;
    ASSERT_TRUE(ana->client().opCreateRoom("bea-7", o));
    ASSERT_TRUE(rt_kit::serviceUntil(all, [&] { return ana->client().inRoom(); }));

    const Table forBea{{std::string("nombre"), "bea"}, {std::string("tipo"), 2}};
    for (const Table& expected : {Table{{std::string("tipo"), 2}}, forBea, Table{}}) {
        carla->heard().clear();
        ASSERT_TRUE(carla->client().opJoinRandomRoom(expected, 2));
        ASSERT_TRUE(rt_kit::serviceUntil(all, [&] { return carla->heard().count("joinRandomRoomReturn") > 0; }));
        EXPECT_EQ(carla->heard().last("joinRandomRoomReturn")->code, rt::code::NoMatchFound);
    }
    ASSERT_TRUE(bea->client().opJoinRandomRoom(forBea, 2));
    ASSERT_TRUE(rt_kit::serviceUntil(all, [&] { return bea->heard().count("joinRandomRoomReturn") > 0; }));
    EXPECT_EQ(bea->heard().last("joinRandomRoomReturn")->code, 0);
    EXPECT_EQ(bea->number(), 2);
}

}  // namespace
