// The game server of this machine: serves the game's requests on the loopback address
// from a data folder of its own, until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "gameserver/http_server.h"
#include "gameserver/limits.h"
#include "gameserver/service.h"

namespace {

void usage(const char* program) {
    std::printf(
        "Usage: %s --data DIR [options]\n"
        "Serves the game's requests (JSON over HTTP POST) on 127.0.0.1.\n"
        "\n"
        "  --data DIR             the data folder: the database and the outbox of mails (made when missing)\n"
        "  --port N               the port (default 0: a free one, printed when listening)\n"
        "  --port-file FILE       also write the port into FILE once listening\n"
        "  --questions DIR        the question banks es.tsv and en.tsv (default: the source tree's)\n"
        "  --threads N            requests answered at the same time (default 8)\n"
        "  --no-bot               tell the game that the bot opponent is not allowed\n"
        "  --password-cost C      interactive (default) or minimum (tests only)\n"
        "  --request-seconds N    how long a connection has to deliver a request (default %d; tests only)\n"
        "  --unverified-facebook-ids\n"
        "                         take the Facebook id of \"login_fb\" and \"guardar_id_fb\" as sent (tests\n"
        "                         only: anyone who knows an id opens its account); refused by default\n"
        "  --quiet                no line per request on standard error\n"
        "  --help                 this text\n"
        "\n"
        "Once listening it prints one line, \"listening on http://127.0.0.1:PORT\", on standard output.\n",
        program, gameserver::limits::REQUEST_SECONDS);
}

// Room for every connection the server keeps open, its database and its log: a shell's
// usual soft limit of 1024 files is raised towards the hard one.
void allowEnoughFiles() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    const rlim_t wanted = gameserver::limits::MAX_CONNECTIONS + 256;
    if (r.rlim_cur >= wanted) return;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
}

// Writes a temporary file beside the target and renames it over, so a program waiting for the file
// sees either no new file or the whole number, not a half-written one.
bool writePortFile(const std::string& path, int port) {
    const std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream f(tmp, std::ios::trunc);
        f << port << "\n";
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

struct Options {
    gameserver::Config config;
    int port = 0;
    int threads = 8;
    int requestSeconds = gameserver::limits::REQUEST_SECONDS;
    std::string portFile;
};

// Reads the command line; answers -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, Options& o) {
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (see --help)\n", argv[0], name);
                std::exit(2);
            }
            return argv[++i];
        };
        const auto number = [&](const char* name, int lo, int hi) {
            const std::string v = value(name);
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < lo || n > hi) {
                std::fprintf(stderr, "%s: %s takes a number from %d to %d\n", argv[0], name, lo, hi);
                std::exit(2);
            }
            return static_cast<int>(n);
        };
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else if (arg == "--data") {
            o.config.dataDir = value("--data");
        } else if (arg == "--port") {
            o.port = number("--port", 0, 65535);
        } else if (arg == "--port-file") {
            o.portFile = value("--port-file");
        } else if (arg == "--questions") {
            o.config.questionsDir = value("--questions");
        } else if (arg == "--threads") {
            o.threads = number("--threads", 1, 256);
        } else if (arg == "--request-seconds") {
            o.requestSeconds = number("--request-seconds", 1, 3600);
        } else if (arg == "--no-bot") {
            o.config.botAllowed = false;
        } else if (arg == "--password-cost") {
            const std::string c = value("--password-cost");
            if (c == "interactive") {
                o.config.hashCost = gameserver::secrets::HashCost::Interactive;
            } else if (c == "minimum") {
                o.config.hashCost = gameserver::secrets::HashCost::Minimum;
            } else {
                std::fprintf(stderr, "%s: --password-cost takes interactive or minimum\n", argv[0]);
                return 2;
            }
        } else if (arg == "--unverified-facebook-ids") {
            o.config.unverifiedFacebookIds = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }
    if (o.config.dataDir.empty()) {
        std::fprintf(stderr, "%s: --data DIR is needed (see --help)\n", argv[0]);
        return 2;
    }
    if (quiet) o.config.log = [](const std::string&) {};
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int status = parseArguments(argc, argv, o); status >= 0) return status;

    // Signals are taken by one thread of their own, before any other thread exists.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    allowEnoughFiles();

    std::string error;
    std::unique_ptr<gameserver::GameService> service = gameserver::GameService::create(o.config, error);
    if (!service) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    gameserver::HttpServer http(*service, o.threads, o.requestSeconds);
    const int bound = http.bindLoopback(o.port);
    if (bound <= 0) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", argv[0], o.port);
        return 1;
    }
    if (!o.portFile.empty() && !writePortFile(o.portFile, bound)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], o.portFile.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: data folder %s, %zu questions in Spanish, %zu in English\n", argv[0],
                 o.config.dataDir.c_str(), service->banks().at("es").size(), service->banks().at("en").size());
    if (o.config.unverifiedFacebookIds)
        std::fprintf(stderr,
                     "%s: WARNING: --unverified-facebook-ids: Facebook ids are taken as sent, unchecked; anyone "
                     "who knows one opens its account. For tests only.\n",
                     argv[0]);
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);

    std::atomic<bool> ended{false};
    std::thread signals([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // A signal that comes before run() started listening finds nothing to stop yet.
        while (!ended) {
            http.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool served = http.run();
    ended = true;
    // run() also ends when it could not serve: wake the signal thread then.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    service.reset();  // closes the database, checkpointing its WAL
    std::fprintf(stderr, "%s: stopped\n", argv[0]);
    return served ? 0 : 1;
}
