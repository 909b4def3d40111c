// The server process against clients that do not play by the rules, all on loopback:
// slow and silent connections, a body that never ends, Facebook ids anyone can read, a
// guesser of passwords, floods of what needs no session, uploads that claim too much.
// Loopback has a whole network of addresses (127.0.0.0/8), so a client here can come from
// an address of its own and the bounds kept per address can be seen apart.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "gameserver/limits.h"
#include "gameserver/messages.h"
#include "server_fixture.h"
#include "support/local_game_server.h"

namespace {

using namespace std::chrono_literals;
namespace limits = gameserver::limits;
namespace messages = gameserver::messages;

// A socket to the server from `from` (a loopback address), or -1.
int connectFrom(const LocalGameServer& server, const char* from = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    // Bounds for a server that hangs, not expectations of speed.
    const timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the server sends until it closes (or the receive bound passes).
std::string readAll(int fd) {
    std::string in;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
    }
    return in;
}

// The status and body of a raw HTTP answer.
Reply parseHttp(const std::string& raw) {
    int status = 0;
    std::sscanf(raw.c_str(), "HTTP/1.%*d %d", &status);
    const std::size_t start = raw.find("\r\n\r\n");
    return parseReply(status, start == std::string::npos ? "" : raw.substr(start + 4));
}

// One request on a connection of its own from `from`, answered and closed.
Reply postFrom(const LocalGameServer& server, const char* from, const std::string& body) {
    const int fd = connectFrom(server, from);
    if (fd < 0) return parseReply(0, "");
    sendAll(fd, "POST /peticion.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    Reply r = parseHttp(readAll(fd));
    ::close(fd);
    return r;
}

// The most memory the process has held so far, in KiB (VmHWM).
long peakMemoryKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string guestBody() { return requestBody("crear_invitado", {{"os", "android"}}); }

// --- connections ---

TEST(HostileClients, SlowAndSilentConnectionsNeitherStopTheServerNorStayOpen) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    // Silent ones that never send a byte, and slow ones that send a request one byte every
    // two seconds: together far more than the server has workers.
    constexpr int SILENT = 64;
    constexpr int SLOW = 16;
    std::vector<int> silent, slow;
    for (int i = 0; i < SILENT; ++i) silent.push_back(connectFrom(server));
    for (int i = 0; i < SLOW; ++i) slow.push_back(connectFrom(server));
    for (int fd : silent) ASSERT_GE(fd, 0);
    for (int fd : slow) ASSERT_GE(fd, 0);

    const std::string request = "POST /peticion.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
    std::atomic<bool> done{false};
    std::thread drip([&] {
        // Bounded: one byte per socket every two seconds, for at most a minute.
        for (std::size_t i = 0; i < 30 && !done; ++i) {
            for (int fd : slow) ::send(fd, &request[i % request.size()], 1, MSG_NOSIGNAL);
            for (int t = 0; t < 20 && !done; ++t) std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(300ms);  // the first byte of each slow one is in

    // A well-behaved client is answered while all of them hang on: within a bound far
    // inside the game's 30 s read time-out (it is answered in milliseconds).
    const auto asked = std::chrono::steady_clock::now();
    Reply r = postFrom(server, "127.0.0.1", guestBody());
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(r.ok()) << r.status << " " << r.body;
    EXPECT_LT(waited, 15s);

    // Each of them is closed once its few seconds to deliver a request are over.
    auto closedByServer = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        const int limitMs = (limits::REQUEST_SECONDS + 20) * 1000;
        if (::poll(&p, 1, limitMs) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    };
    EXPECT_TRUE(closedByServer(silent.front()));
    EXPECT_TRUE(closedByServer(slow.front()));
    done = true;
    drip.join();
    for (int fd : silent) ::close(fd);
    for (int fd : slow) ::close(fd);
    EXPECT_TRUE(postFrom(server, "127.0.0.1", guestBody()).ok());
}

TEST(HostileClients, AFloodOfConnectionsPastTheLimitMakesRoomForANewClient) {
    // The test's own sockets need room too.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t wanted = limits::MAX_CONNECTIONS + 256;
    if (files.rlim_cur < wanted && (files.rlim_max == RLIM_INFINITY || files.rlim_max >= wanted)) {
        files.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < wanted)
        GTEST_SKIP() << "this machine allows too few open files";
    // The flood's connections get far longer than this test may take to deliver their
    // requests: only closing the oldest can make room for the new client in time.
    LocalGameServer server(LocalGameServer::Options{"", {"--request-seconds", "600"}});
    ASSERT_TRUE(server.ready()) << server.log();
    std::vector<int> flood;
    for (std::size_t i = 0; i < limits::MAX_CONNECTIONS + 10; ++i) {
        const int fd = connectFrom(server, "127.0.8.1");
        if (fd >= 0) flood.push_back(fd);
    }
    EXPECT_GT(flood.size(), limits::MAX_CONNECTIONS);
    // Answered before the client's own 30 s bound gives up.
    Reply r = postFrom(server, "127.0.0.1", guestBody());
    EXPECT_TRUE(r.ok()) << r.status << " " << r.body;
    for (int fd : flood) ::close(fd);
    EXPECT_LT(peakMemoryKiB(server.pid()), 128 * 1024) << "KiB at the peak";
}

TEST(HostileClients, ABodyIsRefusedAsSoonAsItPassesTheLimitHoweverItIsSent) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    struct Case {
        const char* what;
        std::string headers;
        bool chunked;
    };
    constexpr std::size_t OFFERED = 256u << 20;  // what the client would send
    const Case cases[] = {
        {"chunked", "Transfer-Encoding: chunked\r\n", true},
        {"with its length", "Content-Length: " + std::to_string(OFFERED) + "\r\n", false},
    };
    const std::string piece(64 * 1024, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string chunk = size + piece + "\r\n";
    for (const Case& c : cases) {
        const int fd = connectFrom(server);
        ASSERT_GE(fd, 0);
        const timeval shortWait{3, 0};  // a server that stopped reading leaves the send hanging
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &shortWait, sizeof shortWait);
        ASSERT_TRUE(sendAll(fd, "POST /peticion.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                                    c.headers + "\r\n"));
        std::size_t sent = 0;
        while (sent < OFFERED && sendAll(fd, c.chunked ? chunk : piece)) sent += piece.size();
        const Reply r = parseHttp(readAll(fd));
        ::close(fd);
        // The answer, when it got through before the close, is the refusal.
        if (r.status != 0) {
            EXPECT_EQ(r.status, 413) << c.what;
            EXPECT_EQ(r.mensaje(), messages::UNKNOWN_REQUEST) << c.what;
        }
        // Taken no further than the limit and what the sockets' buffers hold.
        EXPECT_LT(sent, 32u << 20) << c.what << ": the server read on";
    }
    EXPECT_LT(peakMemoryKiB(server.pid()), 64 * 1024) << "the server held the body";
    EXPECT_TRUE(postFrom(server, "127.0.0.1", guestBody()).ok());
}

// --- accounts ---

TEST(HostileClients, FacebookIdsAreTakenOnlyByAServerToldToTakeThemUnchecked) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool accepted;
    };
    const Case cases[] = {
        {"by default", {}, false},
        {"told to", {"--unverified-facebook-ids"}, true},
    };
    for (const Case& c : cases) {
        LocalGameServer server(LocalGameServer::Options{"", c.args});
        ASSERT_TRUE(server.ready()) << server.log();
        const auto post = [&](const std::string& body) {
            LocalGameServer::Reply r = server.post(body);
            return parseReply(r.status, r.body);
        };
        Reply owner = post(requestBody("login_fb", gameFields("login_fb", 0, 0)));
        Reply guest = post(guestBody());
        ASSERT_TRUE(guest.ok()) << guest.body;
        // Another player claims the same id (friends lists hand ids out).
        Reply claim = post(requestBody("guardar_id_fb", gameFields("guardar_id_fb", guest.integer("idUsuario"), 0),
                                       guest.text("token")));
        for (const Reply* r : {&owner, &claim}) {
            EXPECT_EQ(r->ok(), c.accepted) << c.what << ": " << r->body;
            EXPECT_EQ(r->mensaje(), c.accepted ? "" : messages::FACEBOOK_UNVERIFIED) << c.what;
        }
        const bool warned = server.log().find("WARNING: --unverified-facebook-ids") != std::string::npos;
        EXPECT_EQ(warned, c.accepted) << c.what << ": " << server.log();
    }
}

TEST(HostileClients, RepeatedFailedLogInsCloseTheDoorPerAccountAndPerAddress) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    const auto login = [&](const char* from, const std::string& name, const char* password) {
        return postFrom(server, from, requestBody("login", {{"nombre", name}, {"pass", password}, {"os", "android"}}));
    };
    ASSERT_TRUE(postFrom(server, "127.0.0.1",
                         requestBody("crear_usuario_sin_correo", {{"nombre", "Ana"}, {"pass", "clave"}, {"mail", ""}}))
                    .ok());
    ASSERT_TRUE(postFrom(server, "127.0.0.1",
                         requestBody("crear_usuario_sin_correo", {{"nombre", "Bea"}, {"pass", "clave"}, {"mail", ""}}))
                    .ok());

    // One account's password guessed from many addresses: the free failures (one wrong
    // password typed into the game is 21 of them), then the door closes for that name,
    // also to the right password, and not for another name.
    const int free = limits::LOGIN_PER_ACCOUNT.freeFailures;
    for (int i = 0; i <= free; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i % 200);
        Reply r = login(from.c_str(), "ana", "adivina");
        ASSERT_EQ(r.mensaje(), messages::WRONG_PASSWORD) << i << ": " << r.body;
    }
    EXPECT_EQ(login("127.0.2.1", "Ana", "clave").mensaje(), messages::TOO_MANY_ATTEMPTS);
    EXPECT_TRUE(login("127.0.2.1", "Bea", "clave").ok());

    // One address trying many names, known or not: its door closes for every name, and
    // another address's stays open.
    const int perAddress = limits::LOGIN_PER_ADDRESS.freeFailures;
    for (int i = 0; i <= perAddress; ++i) {
        Reply r = login("127.0.3.1", "nadie" + std::to_string(i), "adivina");
        ASSERT_EQ(r.mensaje(), messages::NO_SUCH_USER) << i << ": " << r.body;
    }
    EXPECT_EQ(login("127.0.3.1", "Bea", "clave").mensaje(), messages::TOO_MANY_ATTEMPTS);
    EXPECT_TRUE(login("127.0.3.2", "Bea", "clave").ok());
}

TEST(HostileClients, AFloodOfLogInsHashesOnlyAFewPasswordsAtATime) {
    LocalGameServer server(LocalGameServer::Options{"", {"--password-cost", "interactive"}});
    ASSERT_TRUE(server.ready()) << server.log();
    ASSERT_TRUE(postFrom(server, "127.0.0.1",
                         requestBody("crear_usuario_sin_correo", {{"nombre", "Ana"}, {"pass", "clave"}, {"mail", ""}}))
                    .ok());
    // Wrong passwords for a known name and for unknown ones, all at once, each from an
    // address of its own (so no door closes).
    constexpr int CLIENTS = 16;
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&, c] {
            const std::string from = "127.0.4." + std::to_string(c + 1);
            const std::string name = c % 2 ? "Ana" : "nadie" + std::to_string(c);
            Reply r = postFrom(server, from.c_str(), requestBody("login", {{"nombre", name}, {"pass", "mala"}}));
            if (r.mensaje() == messages::WRONG_PASSWORD || r.mensaje() == messages::NO_SUCH_USER) ++answered;
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered, CLIENTS);
    // Each hash at this cost takes 64 MiB: a few at a time stay far below eight at once.
    const long peak = peakMemoryKiB(server.pid());
    EXPECT_LT(peak, (limits::MAX_PARALLEL_HASHES + 2) * 64 * 1024) << "KiB at the peak";
}

// --- bounds ---

TEST(HostileClients, WhatNeedsNoSessionOrMakesRowsIsBoundedPerAddressAndAccount) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    const auto guestFrom = [&](const char* from) { return postFrom(server, from, guestBody()); };

    // Guests: a bound per address; another address makes its own.
    for (int i = 0; i < limits::GUESTS_PER_ADDRESS.count; ++i) ASSERT_TRUE(guestFrom("127.0.5.1").ok()) << i;
    EXPECT_EQ(guestFrom("127.0.5.1").mensaje(), messages::TOO_MANY_REQUESTS);
    EXPECT_TRUE(guestFrom("127.0.5.2").ok());

    // Password mails: a bound per account, whatever the address.
    ASSERT_TRUE(postFrom(server, "127.0.0.1",
                         requestBody("crear_usuario_sin_correo",
                                     {{"nombre", "Ana"}, {"pass", "clave"}, {"mail", "ana@example.org"}}))
                    .ok());
    const auto recover = [&](const char* from) {
        return postFrom(server, from,
                        requestBody("recuperar_contrasena_con_correo", {{"nombre", "Ana"}, {"mail", "ana@example.org"}}));
    };
    for (int i = 0; i < limits::MAILS_PER_ACCOUNT.count; ++i) {
        const std::string from = "127.0.6." + std::to_string(i + 1);
        ASSERT_TRUE(recover(from.c_str()).ok()) << i;
    }
    EXPECT_EQ(recover("127.0.6.200").mensaje(), messages::TOO_MANY_REQUESTS);

    // New matches (a first batch of questions): a bound per player.
    Reply a = guestFrom("127.0.7.1");
    Reply b = guestFrom("127.0.7.2");
    const auto firstBatch = [&](const Reply& p) {
        return postFrom(server, "127.0.7.3",
                        requestBody("dame_pregunta_solo", gameFields("dame_pregunta_solo", p.integer("idUsuario"), 0),
                                    p.text("token")));
    };
    for (int i = 0; i < limits::MATCHES_PER_ACCOUNT.count; ++i) ASSERT_TRUE(firstBatch(a).ok()) << i;
    EXPECT_EQ(firstBatch(a).mensaje(), messages::TOO_MANY_REQUESTS);
    EXPECT_TRUE(firstBatch(b).ok());
}

TEST(HostileClients, AnUploadCarriesNoMoreThanOneDuelOrSoloRunCanProduce) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    Reply p = postFrom(server, "127.0.0.1", guestBody());
    ASSERT_TRUE(p.ok());
    struct Case {
        const char* key;
        std::int64_t most;
    };
    const Case cases[] = {
        {"duelosGanados", limits::MAX_UPLOAD_DUELS},
        {"duelosPerdidos", limits::MAX_UPLOAD_DUELS},
        {"partidas10", limits::MAX_UPLOAD_DUELS},
        {"puntos", limits::MAX_UPLOAD_POINTS},
        {"preguntasAcertadas", limits::MAX_UPLOAD_QUESTIONS},
        {"preguntasFalladas", limits::MAX_UPLOAD_QUESTIONS},
        {"preguntasAcertadasSolo", limits::MAX_SOLO_HITS},
    };
    const auto upload = [&](const char* key, std::int64_t value) {
        return postFrom(server, "127.0.0.1",
                        requestBody("mandar_estaditicas", {{"idUsuario", p.integer("idUsuario")}, {key, value}},
                                    p.text("token")));
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(upload(c.key, c.most).ok()) << c.key;
        Reply over = upload(c.key, c.most + 1);
        EXPECT_EQ(over.status, 400) << c.key;
        EXPECT_EQ(over.mensaje(), messages::UNKNOWN_REQUEST) << c.key;
    }
    // Only the accepted ones count.
    Reply t = postFrom(server, "127.0.0.1",
                       requestBody("obtener_estadis_totales", {{"idUsuario", p.integer("idUsuario")}}, p.text("token")));
    EXPECT_EQ(t.integer("puntos"), limits::MAX_UPLOAD_POINTS);
    EXPECT_EQ(t.integer("duelosGanados"), limits::MAX_UPLOAD_DUELS);
}

}  // namespace
