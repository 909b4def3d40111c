// Many clients at once: every upload the server acknowledged is counted exactly once, also
// when the server is killed in the middle of the load and started again on its data.
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "gameserver/store.h"
#include "server_fixture.h"
#include "support/local_game_server.h"

namespace {

struct Account {
    std::int64_t id = 0;
    std::string token;
};

Account newGuest(const LocalGameServer& server) {
    LocalGameServer::Reply r = server.post(requestBody("crear_invitado", {{"os", "android"}}));
    Reply parsed = parseReply(r.status, r.body);
    EXPECT_TRUE(parsed.ok()) << r.body;
    return Account{parsed.integer("idUsuario"), parsed.text("token")};
}

Reply totalsOf(const LocalGameServer& server, const Account& a) {
    LocalGameServer::Reply r = server.post(requestBody("obtener_estadis_totales", {{"idUsuario", a.id}}, a.token));
    return parseReply(r.status, r.body);
}

// A client of its own, kept alive between requests, as a phone's would be.
std::unique_ptr<httplib::Client> clientOf(const LocalGameServer& server) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    // Bounds for a server that hangs, not expectations of speed.
    c->set_connection_timeout(30, 0);
    c->set_read_timeout(120, 0);
    return c;
}

TEST(ServerLoad, ConcurrentUploadsAddUpExactly) {
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    constexpr int ACCOUNTS = 12;
    constexpr int CLIENTS = 24;  // two at once on every account
    constexpr int UPLOADS = 30;  // per client
    std::vector<Account> accounts;
    for (int i = 0; i < ACCOUNTS; ++i) accounts.push_back(newGuest(server));

    // A refusal is an answer that is not "correcto": the server must give none. An upload
    // that got no answer at all (this client library reports a read error when a loaded
    // machine's connection is dropped before the server reads the request) was not
    // acknowledged; the totals must then equal exactly what was acknowledged.
    std::atomic<int> refused{0};
    std::atomic<int> unanswered{0};
    std::vector<int> acknowledged(ACCOUNTS, 0);
    std::mutex acknowledgedMutex;
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c) {
        clients.emplace_back([&, c] {
            const Account& a = accounts[c % ACCOUNTS];
            auto client = clientOf(server);
            for (int i = 0; i < UPLOADS; ++i) {
                const std::string body = requestBody(
                    "mandar_estaditicas",
                    {{"idUsuario", a.id}, {"duelosGanados", 1}, {"puntos", 7}, {"preguntasAcertadas", 3},
                     {"preguntasFalladas", 2}, {"idContrario", 1}},
                    a.token);
                auto res = client->Post("/peticion.php", body, "application/json");
                if (!res) {
                    ++unanswered;
                } else if (!parseReply(res->status, res->body).ok()) {
                    ++refused;
                    ADD_FAILURE() << "refused: " << res->body;
                } else {
                    std::lock_guard<std::mutex> lock(acknowledgedMutex);
                    ++acknowledged[c % ACCOUNTS];
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(refused, 0) << [&] {
        std::string odd;
        std::istringstream in(server.log());
        for (std::string line; std::getline(in, line);)
            if (line.find("-> correcto") == std::string::npos) odd += line + "\n";
        return odd;
    }();
    // A handful lost in transport on a loaded machine; a server that drops connections
    // as a habit fails here.
    EXPECT_LE(unanswered, CLIENTS * UPLOADS / 20);

    for (int i = 0; i < ACCOUNTS; ++i) {
        Reply t = totalsOf(server, accounts[i]);
        ASSERT_TRUE(t.ok()) << t.body;
        const int n = acknowledged[i];
        EXPECT_EQ(t.integer("duelosGanados"), n);
        EXPECT_EQ(t.integer("puntos"), 7 * n);
        EXPECT_EQ(t.integer("preguntasAcertadas"), 3 * n);
        EXPECT_EQ(t.integer("preguntasFalladas"), 2 * n);
        EXPECT_EQ(t.integer("duelosPerdidos"), 0);
    }
    Reply top = parseReply(
        200,
        server.post(requestBody("obtener_estadis_top_puntos", {{"idUsuario", accounts[0].id}}, accounts[0].token)).body);
    EXPECT_EQ(top.integer("totalUsu"), ACCOUNTS);
}

std::string integrityOf(const std::string& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(ServerLoad, AKillInTheMiddleLosesNoAcknowledgedUploadAndLeavesTheDatabaseSound) {
    ScratchDir dir;
    const std::string data = dir.path() + "datos";
    constexpr int CLIENTS = 8;
    constexpr int MAX_UPLOADS = 400;  // per client: the kill comes long before
    constexpr int KILL_AFTER = 150;   // acknowledged uploads in all

    std::vector<Account> accounts;
    std::vector<int> acknowledged(CLIENTS, 0);
    {
        LocalGameServer server(LocalGameServer::Options{data, {}});
        ASSERT_TRUE(server.ready()) << server.log();
        for (int i = 0; i < CLIENTS; ++i) accounts.push_back(newGuest(server));

        std::mutex m;
        std::condition_variable progress;
        int total = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < CLIENTS; ++c) {
            clients.emplace_back([&, c] {
                auto client = clientOf(server);
                for (int i = 0; i < MAX_UPLOADS; ++i) {
                    const std::string body = requestBody(
                        "mandar_estaditicas", {{"idUsuario", accounts[c].id}, {"puntos", 1}}, accounts[c].token);
                    auto res = client->Post("/peticion.php", body, "application/json");
                    if (!res || !parseReply(res->status, res->body).ok()) return;  // the server is gone
                    std::lock_guard<std::mutex> lock(m);
                    ++acknowledged[c];
                    ++total;
                    progress.notify_all();
                }
            });
        }
        bool reached = false;
        {
            std::unique_lock<std::mutex> lock(m);
            // A failure bound only: the uploads normally get there in a fraction of it.
            reached = progress.wait_for(lock, std::chrono::minutes(5), [&] { return total >= KILL_AFTER; });
        }
        const std::string log = server.log();
        const int status = server.stop(SIGKILL);
        for (auto& t : clients) t.join();
        ASSERT_TRUE(reached) << log.substr(0, 2000);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    int acked = 0;
    for (int n : acknowledged) acked += n;
    EXPECT_GE(acked, KILL_AFTER);
    EXPECT_LT(acked, CLIENTS * MAX_UPLOADS) << "the load ended before the kill";

    {
        LocalGameServer again(LocalGameServer::Options{data, {}});
        ASSERT_TRUE(again.ready()) << again.log();
        for (int c = 0; c < CLIENTS; ++c) {
            Reply t = totalsOf(again, accounts[c]);
            ASSERT_TRUE(t.ok()) << t.body;
            // Every acknowledged upload is there; at most the one in flight at the kill
            // may have been committed without its answer reaching the client.
            EXPECT_GE(t.integer("puntos"), acknowledged[c]) << "client " << c;
            EXPECT_LE(t.integer("puntos"), acknowledged[c] + 1) << "client " << c;
        }
        // Still taking changes after the recovery.
        EXPECT_TRUE(parseReply(200, again.post(requestBody("mandar_estaditicas",
                                                           {{"idUsuario", accounts[0].id}, {"puntos", 1}},
                                                           accounts[0].token))
                                        .body)
                        .ok());
    }
    EXPECT_EQ(integrityOf(data + "/" + gameserver::Store::FILE_NAME), "ok");
}

}  // namespace
