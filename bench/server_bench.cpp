// The game server under concurrent load on loopback: answers per second and the 50th and
// 99th percentile answer time, for reads (a player's totals) and for writes (statistics
// uploads, each a transaction synced to disk before its answer), with 1 to 32 clients at
// once, each on a kept-alive connection of its own.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "gameserver/http_server.h"
#include "gameserver/service.h"
#include "support/scratch_dir.h"

namespace {

// Equal to the largest client count registered below, since each client thread takes the account
// at its own index.
constexpr int MAX_CLIENTS = 32;
constexpr int REQUESTS_PER_CLIENT = 100;

struct Player {
    long long id = 0;
    std::string token;
};

// One server for the whole run, with an account per client.
struct Running {
    ScratchDir dir;
    std::unique_ptr<gameserver::GameService> service;
    std::unique_ptr<gameserver::HttpServer> http;
    std::thread thread;
    int port = 0;
    std::vector<Player> players;

    Running() {
        gameserver::Config c;
        c.dataDir = dir.path() + "datos";
        c.hashCost = gameserver::secrets::HashCost::Minimum;
        c.log = [](const std::string&) {};
        std::string error;
        // On failure the port stays 0 and no accounts exist, which underLoad() checks before it
        // starts.
        service = gameserver::GameService::create(c, error);
        if (!service) return;
        http = std::make_unique<gameserver::HttpServer>(*service);
        // Bound before the thread starts, so the port is already known to the setup client and
        // later to the load threads.
        port = http->bindLoopback(0);
        thread = std::thread([this] { http->run(); });
        httplib::Client client("127.0.0.1", port);
        for (int i = 0; i < MAX_CLIENTS; ++i) {
            auto r = client.Post("/peticion.php", R"({"accion":"crear_invitado","version":"1","os":"android"})",
                                 "application/json");
            rapidjson::Document d;
            if (r) d.Parse(r->body.c_str());
            // An account that could not be made is skipped, leaving the list shorter. With 20
            // accounts, the runs of 1 and 8 clients would go ahead and the run of 32 would be
            // skipped.
            if (!r || !d.IsObject() || !d.HasMember("idUsuario")) continue;
            players.push_back(Player{d["idUsuario"].GetInt64(), d["token"].GetString()});
        }
    }
    ~Running() {
        // The stop has to come before the join, because the thread stays inside run() until the
        // server ends.
        if (http) http->stop();
        if (thread.joinable()) thread.join();
    }
};

Running& running() {
    static Running r;
    return r;
}

// Joins the pieces as they are, with no JSON escaping, so the action and token must not hold
// quotes or backslashes. Player 7 reading totals gives a body that starts
// {"idUsuario":7,"accion":"obtener_estadis_totales".
std::string body(const char* accion, const Player& p) {
    const std::string id = std::to_string(p.id);
    if (std::string(accion) == "mandar_estaditicas")
        return R"({"accion":"mandar_estaditicas","idUsuario":)" + id +
               R"(,"duelosGanados":1,"puntos":500,"preguntasAcertadas":4,"preguntasFalladas":1,"version":"1","deviceID":"b","token":")" +
               p.token + R"("})";
    return std::string(R"({"idUsuario":)") + id + R"(,"accion":")" + accion +
           R"(","version":"1","deviceID":"b","token":")" + p.token + R"("})";
}

// One iteration is a full round: it starts the threads, sends 100 requests from each and joins
// them. Each thread opens a new connection per round, so its first sample can include connecting.
void underLoad(benchmark::State& state, const char* accion) {
    Running& r = running();
    const int clients = static_cast<int>(state.range(0));
    if (r.port <= 0 || static_cast<int>(r.players.size()) < clients) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> latencies;
    std::int64_t answered = 0, failed = 0;
    for (auto _ : state) {
        // Sized before the threads start and never resized while they run, so each thread writes
        // only to its own slot and needs no lock.
        std::vector<std::vector<double>> perClient(static_cast<std::size_t>(clients));
        std::vector<std::int64_t> failures(static_cast<std::size_t>(clients), 0);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // The index is captured by value, because the loop goes on changing c while earlier
            // threads run.
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", r.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);  // as libcurl, the game's client, does
                client.set_read_timeout(60, 0);  // the game waits 30 s; a bound, not a goal
                const std::string b = body(accion, r.players[static_cast<std::size_t>(c)]);
                auto& mine = perClient[static_cast<std::size_t>(c)];
                mine.reserve(REQUESTS_PER_CLIENT);
                for (int i = 0; i < REQUESTS_PER_CLIENT; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    auto res = client.Post("/peticion.php", b, "application/json");
                    const auto t1 = std::chrono::steady_clock::now();
                    if (!res || res->status != 200) ++failures[static_cast<std::size_t>(c)];
                    mine.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                }
            });
        }
        // The results are read only after every thread has ended.
        for (auto& t : threads) t.join();
        for (std::size_t c = 0; c < perClient.size(); ++c) {
            latencies.insert(latencies.end(), perClient[c].begin(), perClient[c].end());
            failed += failures[c];
        }
        // Counts requests sent, failed ones included; their times are among the latencies too, so
        // read the figures beside the failed counter.
        answered += static_cast<std::int64_t>(clients) * REQUESTS_PER_CLIENT;
    }
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        if (latencies.empty()) return 0.0;
        // Picks a sample from the sorted list by truncated index, capped at the last one. One
        // client over 3 iterations gives 300 samples, so p50 is index 150 and p99 index 297.
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    };
    state.counters["answers_per_s"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failed"] = static_cast<double>(failed);
}

void BM_ServerReadTotals(benchmark::State& state) { underLoad(state, "obtener_estadis_totales"); }
void BM_ServerUploadStatistics(benchmark::State& state) { underLoad(state, "mandar_estaditicas"); }

}  // namespace

// Three fixed iterations send 300 requests with 1 client and 9600 with 32. Wall time is used
// because the measuring thread mostly waits in join while others do the work.
BENCHMARK(BM_ServerReadTotals)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ServerUploadStatistics)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
