// The network front and the client's link at their edges: bytes no client sends, a
// service that does not speak the protocol, nothing to connect to, and how a client picks
// its way to the service.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "eng/log.h"
#include "platform/realtime/wire.h"
#include "realtime_fixture.h"
#include "realtime_remote_kit.h"

namespace {

namespace wire = platform::rt::wire;
using rt::Table;

// The log lines of one test.
struct LogLines {
    // The sink keeps this object's address, so the object must stay where it is for as long as it
    // is installed. Use one at a time: the destructor clears the sink rather than putting an
    // earlier one back.
    LogLines() {
        eng::Log::setSink([this](const std::string& l) { lines.push_back(l); });
    }
    // Runs before lines is destroyed, so nothing logged later can reach a dead vector.
    ~LogLines() { eng::Log::setSink(nullptr); }
    bool has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

using rt_kit::be32;
using rt_kit::portOf;
using rt_kit::frame;
using rt_kit::RawSocket;

// The result goes on the wire as it is, length prefix included, so it must not be passed through
// frame() again.
std::string encoded(const wire::ServerFrame& f) {
    std::string out, error;
    EXPECT_TRUE(wire::encode(f, out, error)) << error;
    return out;
}
std::string welcomeFrame(std::uint32_t version = wire::kProtocolVersion) {
    wire::ServerFrame f;
    f.type = wire::ServerFrame::Type::Welcome;
    f.welcome.version = version;
    return encoded(f);
}

// --- The front ---

TEST(RealtimeFront, ABadFrameClosesItsConnectionWithALoggedErrorAndTheOthersGoOn) {
    // Bodies holding zero bytes are built with an explicit length, since a plain literal would
    // stop at the first zero: "\x03\x00\x00" would shrink to one byte. The two bad lengths are
    // sent with no body, so the front has to refuse them on the prefix alone.
    const struct {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"an unknown operation", frame("\x0d"), "an operation of type 13"},
        {"a server frame sent by a client", welcomeFrame(), "an operation of type 64"},
        {"a truncated operation", frame(std::string("\x03\x00\x00", 3)), "the end"},
        {"bytes after an operation", frame(std::string("\x01\x01", 2)), "after the end"},
        {"a zero length", be32(0), "frame length of 0"},
        {"a length over the bound", be32(static_cast<std::uint32_t>(wire::kMaxFrameBytes) + 1), "frame length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a line logged for an earlier case cannot satisfy this one.
        // Declared before the Duo, it also outlives the front and catches what that logs while
        // closing.
        LogLines log;
        Duo d(Transport::Loopback);
        ASSERT_NO_FATAL_FAILURE(d.roomWithBoth());
        RawSocket raw = RawSocket::connectTo(portOf(d.front->address()));
        std::string got;
        // The raw socket counts as connected for the kernel before the front has taken it in, so
        // poll until the front counts three: ana, bea and this one.
        for (int round = 0; d.front->connectionCount() < 3; ++round) {
            ASSERT_LT(round, rt_kit::kMaxRounds);
            d.front->poll(rt_kit::kPollMs);
        }
        raw.send(c.bytes);
        bool open = true;
        // Poll and read by turns in the one thread: the front acts only inside poll, and read
        // turns false once it has closed its side.
        for (int round = 0; open; ++round) {
            ASSERT_LT(round, rt_kit::kMaxRounds) << "the front kept the connection";
            d.front->poll(rt_kit::kPollMs);
            open = raw.read(got);
        }
        EXPECT_EQ(got.substr(0, welcomeFrame().size()), welcomeFrame()) << "every connection is welcomed first";
        EXPECT_TRUE(log.has("closed: ERROR: ")) << c.logged;
        EXPECT_TRUE(log.has(c.logged)) << c.logged;
        // Only the offender is gone; ana and bea are still counted.
        EXPECT_EQ(d.front->connectionCount(), 2u);
        // The room goes on.
        ASSERT_TRUE(d.ana.raise(9, Table{{4, "a"}}));
        d.bea.service();
        EXPECT_EQ(d.bea.heard().events(9).size(), 1u);
    }
}

TEST(RealtimeFront, AClientWhoseProcessEndsIsALostConnectionForTheOthers) {
    Duo d(Transport::Loopback);
    ASSERT_NO_FATAL_FAILURE(d.connectBoth());
    ASSERT_TRUE(d.ana.createRoom("sala"));
    auto carla = d.device("carla");
    ASSERT_TRUE(carla->connect());
    ASSERT_TRUE(carla->joinRoom("sala"));
    // ana first hears of carla's arrival, and the record is cleared, so that the exact list
    // checked below holds only what the loss causes.
    d.ana.service();
    d.ana.heard().clear();
    // Its socket closes without a word.
    carla.reset();
    // Down to two, ana and bea, once the front has noticed the closed socket.
    for (int round = 0; d.front->connectionCount() > 2; ++round) {
        ASSERT_LT(round, rt_kit::kMaxRounds);
        d.front->poll(rt_kit::kPollMs);
    }
    d.ana.service();
    EXPECT_EQ(d.ana.heard().names(), (std::vector<std::string>{"leaveRoomEventAction"}));
    EXPECT_TRUE(d.ana.heard().last("leaveRoomEventAction")->flag);
    // Players stand in order of joining, so index 1 is carla; she keeps her place, marked
    // inactive.
    EXPECT_TRUE(d.svc->room("sala")->players.at(1).inactive);
}

// A member that stops reading is cut long before what waits for it matters: events sent
// to a room go to every member's queue.
TEST(RealtimeFront, AMemberThatStopsReadingIsCutWellBeforeItsQueueMatters) {
    LogLines log;
    Duo d(Transport::Loopback);
    ASSERT_NO_FATAL_FAILURE(d.connectBoth());
    ASSERT_TRUE(d.ana.createRoom("sala", {}, {}, 3));
    // carla joins, and from then on reads nothing at all.
    RawSocket carla = RawSocket::connectTo(portOf(d.front->address()), 16 * 1024);
    {
        rt::Operation connect;
        connect.kind = rt::Operation::Kind::Connect;
        connect.connection = 1;
        rt::Operation join;
        join.kind = rt::Operation::Kind::JoinRoom;
        join.playerName = "carla";
        join.room = "sala";
        std::string frames, error;
        ASSERT_TRUE(wire::encode(connect, frames, error) && wire::encode(join, frames, error)) << error;
        carla.send(frames);
    }
    for (int round = 0; d.svc->room("sala")->players.size() < 2; ++round) {
        ASSERT_LT(round, rt_kit::kMaxRounds);
        d.front->poll(rt_kit::kPollMs);
    }
    // Well under what was once let pile up for a member (16 MiB), well over the bound and
    // what the kernel may buffer on the way (the sender's side grows to 4 MiB at most).
    const std::string part(60 * 1024, 'x');
    constexpr int kEvents = 200;
    for (int i = 0; i < kEvents && d.front->connectionCount() == 3; ++i) ASSERT_TRUE(d.ana.raise(9, Table{{4, part}}));
    EXPECT_EQ(d.front->connectionCount(), 2u);
    EXPECT_TRUE(log.has("takes nothing of what is sent to it"));
    d.ana.service();
    ASSERT_NE(d.ana.heard().last("leaveRoomEventAction"), nullptr);
    EXPECT_EQ(d.ana.heard().last("leaveRoomEventAction")->number, 2);
}

// The service program has the front apply time-outs by itself: a game that stops
// servicing its client is dropped even while nobody else calls in.
TEST(RealtimeFront, AFrontThatUpdatesByItselfDropsClientsNobodyServices) {
    const struct {
        const char* what;
        std::int64_t updateEveryMs;
        std::size_t connectedAfter;
    } cases[] = {
        {"left to the clients' calls, as in process", 0, 1},
        {"every second", 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t clock = 0;
        auto svc = std::make_shared<rt::Service>([&clock] { return clock; });
        rt::Front::Options options;
        options.updateEveryMs = c.updateEveryMs;
        rt::Front front(svc, options);
        ASSERT_TRUE(front.listening()) << front.error();
        rt::ScriptedDevice ana("ana", std::make_unique<LockstepLink>(front.address(), front));
        ASSERT_TRUE(ana.connect());
        ASSERT_TRUE(ana.createRoom("sala"));
        // One millisecond past the time-out. The single poll(0) that follows waits for nothing, so
        // whatever is dropped is dropped by the front's own update, with no client calling in.
        clock += svc->clientTimeoutMs() + 1;
        front.poll(0);
        EXPECT_EQ(svc->connectedCount(), c.connectedAfter);
        if (c.connectedAfter == 0) {
            EXPECT_TRUE(svc->room("sala")->players.at(0).inactive);
            ana.heard().clear();
            // The client learns of the drop only when it is next serviced.
            ana.service();
            EXPECT_EQ(ana.heard().names(), (std::vector<std::string>{"connectionErrorReturn"}));
        }
    }
}

// --- The client's link ---

struct FakeServiceCase {
    const char* what;
    std::function<void(const RawSocket&)> behave;  // on the accepted connection
    // ConnectFailed until a valid welcome has been received, ConnectionLost from then on.
    int code;
};

TEST(RealtimeRemoteLink, AServiceThatBreaksTheProtocolIsALostConnectionReportedOnce) {
    // In the second case the first frame has type byte 41 hex, 65, where a welcome has 64. The
    // later cases send a good welcome and the bad bytes in one go, so the welcome is accepted
    // before the link fails.
    const FakeServiceCase cases[] = {
        {"closes at once", [](const RawSocket&) {}, rt::code::ConnectFailed},
        {"does not open with a welcome", [](const RawSocket& s) { s.send(frame(std::string("\x41\0\0\0\x01", 5))); },
         rt::code::ConnectFailed},
        {"speaks another protocol", [](const RawSocket& s) { s.send(welcomeFrame(99)); }, rt::code::ConnectFailed},
        {"closes after the welcome", [](const RawSocket& s) { s.send(welcomeFrame()); }, rt::code::ConnectionLost},
        {"sends an unknown frame", [](const RawSocket& s) { s.send(welcomeFrame() + frame("\x43")); },
         rt::code::ConnectionLost},
        {"sends a message of an unknown kind",
         [](const RawSocket& s) { s.send(welcomeFrame() + frame(std::string("\x42\x20", 2) + std::string(16, '\0'))); },
         rt::code::ConnectionLost},
        {"sends a length over the bound",
         [](const RawSocket& s) { s.send(welcomeFrame() + be32(static_cast<std::uint32_t>(wire::kMaxFrameBytes) + 1)); },
         rt::code::ConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogLines log;
        std::uint16_t port = 0;
        RawSocket listener = RawSocket::listener(port);
        rt::ScriptedDevice d("ana", std::make_unique<rt::RemoteLink>("127.0.0.1:" + std::to_string(port)));
        // True means only that the attempt has begun: nobody has accepted the connection yet, and
        // a failure comes later through the listener.
        ASSERT_TRUE(d.connect());
        RawSocket accepted;
        for (int round = 0; accepted.fd < 0; ++round) {
            ASSERT_LT(round, rt_kit::kMaxRounds);
            rt_kit::sleepOnSockets({&d.client()}, listener.fd);
            accepted = listener.accept();
        }
        c.behave(accepted);
        // An end after what was sent (closing outright could discard it on the way).
        ::shutdown(accepted.fd, SHUT_WR);
        ASSERT_TRUE(rt_kit::serviceUntil({&d.client()}, [&] { return d.state() == rt::Disconnected; }));
        // The exact list also shows that a welcome followed by a loss reports no successful
        // connection first.
        EXPECT_EQ(d.heard().names(), (std::vector<std::string>{"connectionErrorReturn"}));
        EXPECT_EQ(d.heard().last("connectionErrorReturn")->code, c.code);
        EXPECT_TRUE(log.has("realtime: connection to 127.0.0.1:" + std::to_string(port)));
        d.heard().clear();
        d.service();
        EXPECT_TRUE(d.heard().calls().empty()) << "a loss is reported once";
    }
}

TEST(RealtimeRemoteLink, NoServiceToReachAnswersAsAnUnreachableService) {
    std::uint16_t closedPort = 0;
    { RawSocket gone = RawSocket::listener(closedPort); }
    const struct {
        const char* what;
        std::string address;
    } cases[] = {
        {"nothing listens there", "127.0.0.1:" + std::to_string(closedPort)},
        {"not an address", "sala:abc"},
        {"no port", "127.0.0.1"},
        {"a host name other than localhost", "example.org:80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::ScriptedDevice d("ana", std::make_unique<rt::RemoteLink>(c.address));
        // Even an address that cannot be used lets connect() succeed; the failure arrives through
        // the listener, as for a service that does not answer.
        ASSERT_TRUE(d.client().connect());
        ASSERT_TRUE(rt_kit::serviceUntil({&d.client()}, [&] { return d.state() == rt::Disconnected; }));
        EXPECT_EQ(d.heard().names(), (std::vector<std::string>{"connectionErrorReturn"}));
        EXPECT_EQ(d.heard().last("connectionErrorReturn")->code, rt::code::ConnectFailed);
        // Trying again fails the same way.
        d.heard().clear();
        ASSERT_TRUE(d.client().connect());
        // The state was already Disconnected before this second attempt, so connect() has to leave
        // it at once; otherwise this wait could end early with nothing reported.
        ASSERT_TRUE(rt_kit::serviceUntil({&d.client()}, [&] { return d.state() == rt::Disconnected; }));
        EXPECT_EQ(d.heard().names(), (std::vector<std::string>{"connectionErrorReturn"}));
    }
}

// --- How a client picks its way to the service ---

TEST(RealtimeClientLink, AnAddressFromTheEnvironmentOrTheDeploymentMeansTheNetwork) {
    // The order tested: a service given or a shared one in place comes first, then the
    // environment, then the configured address. An empty variable counts as unset.
    const struct {
        const char* what;
        const char* environment;  // nullptr: unset
        std::string configured;
        bool withService;
        bool sharedInPlace;
        const char* remoteAt;  // nullptr: in process
    } cases[] = {
        {"nothing named", nullptr, "", false, false, nullptr},
        {"an empty variable", "", "", false, false, nullptr},
        {"the deployment names one", nullptr, "127.0.0.1:4700", false, false, "127.0.0.1:4700"},
        {"the environment overrides it", "127.0.0.1:4800", "127.0.0.1:4700", false, false, "127.0.0.1:4800"},
        {"a service given wins over both", "127.0.0.1:4800", "127.0.0.1:4700", true, false, nullptr},
        {"a shared service in place wins over both", "127.0.0.1:4800", "127.0.0.1:4700", false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set or cleared for every case, so none inherits the shared service of the one before.
        rt::Service::setShared(c.sharedInPlace ? std::make_shared<rt::Service>([] { return 0; }) : nullptr);
        if (c.environment)
            ::setenv(rt::kServiceAddressVariable, c.environment, 1);
        else
            ::unsetenv(rt::kServiceAddressVariable);
        rt::RecordingListener heard;
        rt::ClientConfig config;
        config.serviceAddress = c.configured;
        auto service = std::make_shared<rt::Service>([] { return 0; });
        // The link is chosen during construction, so the shared service, the variable and the
        // config must all be in place by now.
        rt::Client client(heard, config, c.withService ? service : nullptr);
        // Null when the link is of another type, which here stands for in process.
        auto* remote = dynamic_cast<rt::RemoteLink*>(&client.link());
        if (c.remoteAt) {
            ASSERT_NE(remote, nullptr);
            EXPECT_EQ(remote->address(), c.remoteAt);
        } else {
            EXPECT_EQ(remote, nullptr);
        }
    }
    ::unsetenv(rt::kServiceAddressVariable);
    // The variable and the shared service belong to the whole process, so both are cleared for the
    // tests that run after this one.
    rt::Service::setShared(nullptr);
}

}  // namespace
