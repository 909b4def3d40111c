// The realtime service as a process: games in other processes (each with its own data
// folder) reach it over TCP through its front and meet in its rooms. It prints
// "listening on <address>" on its standard output once it takes connections; its log
// goes to standard error. Stops on Ctrl-C or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/realtime/front.h"
#include "platform/realtime/service.h"
#include "platform/realtime/service_process.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onStop(int) { g_stop = 1; }

// How long one poll waits, and how often time-outs and time-to-lives are applied when no
// client calls in.
constexpr int kPollMs = 100;

void usage(const char* program) {
    std::printf(
        "Usage: %s [options]\n"
        "Runs the realtime service for games in other processes.\n"
        "\n"
        "  --listen HOST:PORT     address to listen on (default 127.0.0.1:0, any free port)\n"
        "  --client-timeout MS    a client not serviced for this long is dropped (default 10000)\n"
        "  --join-timeout MS      a connection not connected to the service for this long is\n"
        "                         closed (default %lld)\n"
        "  --max-connections N    connections beyond this are closed as they come (default %zu)\n"
        "  --help                 this text\n"
        "\n"
        "Prints \"%s<address>\" once it takes connections.\n",
        program, static_cast<long long>(platform::rt::bounds::kNotJoinedTimeoutMs),
        platform::rt::Front::Options{}.maxConnections, platform::rt::ServiceProcess::kReadyPrefix);
}

bool toNumber(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:0";
    long long timeoutMs = 0;
    long long joinTimeoutMs = 0;
    long long maxConnections = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (see --help)\n", argv[0], name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else if (arg == "--listen") {
            listen = value("--listen");
        } else if (arg == "--client-timeout") {
            if (!toNumber(value("--client-timeout"), timeoutMs)) {
                std::fprintf(stderr, "%s: --client-timeout needs a number of milliseconds\n", argv[0]);
                return 2;
            }
        } else if (arg == "--join-timeout" || arg == "--max-connections") {
            long long& into = arg == "--join-timeout" ? joinTimeoutMs : maxConnections;
            if (!toNumber(value(arg.c_str()), into)) {
                std::fprintf(stderr, "%s: %s needs a positive number\n", argv[0], arg.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }

    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    // A starter that stopped reading our output must not end us.
    std::signal(SIGPIPE, SIG_IGN);

    // The service runs on the wall clock here: its clients' time is their own.
    auto service = std::make_shared<platform::rt::Service>();
    if (timeoutMs > 0) service->setClientTimeoutMs(timeoutMs);
    platform::rt::Front::Options options;
    options.listen = listen;
    options.updateEveryMs = kPollMs;
    if (joinTimeoutMs > 0) options.notJoinedTimeoutMs = joinTimeoutMs;
    if (maxConnections > 0) options.maxConnections = static_cast<std::size_t>(maxConnections);
    platform::rt::Front front(service, options);
    if (!front.listening()) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", argv[0], listen.c_str(), front.error().c_str());
        return 1;
    }
    std::printf("%s%s\n", platform::rt::ServiceProcess::kReadyPrefix, front.address().c_str());
    std::fflush(stdout);
    while (!g_stop) front.poll(kPollMs);
    return 0;
}
