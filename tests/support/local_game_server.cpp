/*
 * Runs the game server as a child process and talks to it over loopback HTTP. start() spawns it
 * with port 0, its standard output on a pipe and its errors in a log file, then reads the pipe for
 * the line that tells the real port. pid_ and port_ hold the outcome, and stop() resets both.
 * pointTheGame() saves the two deployment addresses that the destructor puts back.
 */
#include "support/local_game_server.h"

#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "services/Despliegue.h"

extern char** environ;

namespace {

// A failing start is reported, not waited on for ever; a healthy one is ready in well
// under a second, even under the sanitizers.
constexpr int START_LIMIT_MS = 60000;

}  // namespace

LocalGameServer::LocalGameServer() : LocalGameServer(Options{}) {}

LocalGameServer::LocalGameServer(Options options) { start(options); }

void LocalGameServer::start(const Options& options) {
    if (options.dataDir.empty()) {
        scratch_ = std::make_unique<ScratchDir>();
        dataDir_ = scratch_->path() + "datos";
    } else {
        dataDir_ = options.dataDir;
    }
    // The log sits beside the data folder, so opening it does not need that folder to exist yet:
    // "x/datos" logs to "x/datos.log".
    logPath_ = dataDir_ + ".log";

    std::vector<std::string> args = {VORLINDO_SERVER_BIN, "--data",           dataDir_,
                                     "--port",            "0",                "--password-cost",
                                     "minimum"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Both ends close on exec, but the copy made as descriptor 1 does not, so the child keeps just
    // its standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // Appending keeps the earlier log when a second server starts on the same data folder.
    posix_spawn_file_actions_addopen(&actions, 2, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, a server that dies early shows up as end of file instead
    // of using up the whole time limit.
    stdoutFd_ = pipeFds[0];
    if (rc != 0) return;
    pid_ = pid;

    // The one line it prints once listening: "listening on http://127.0.0.1:PORT".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_LIMIT_MS);
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{stdoutFd_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        // An interrupted poll goes round again with the remaining time recomputed, so signals do
        // not stretch the limit.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[256];
        const ssize_t got = ::read(stdoutFd_, buf, sizeof buf);
        if (got <= 0) break;  // it ended before listening
        line.append(buf, static_cast<std::size_t>(got));
    }
    // The last colon is the one before the port; the first belongs to "http:".
    const std::size_t colon = line.rfind(':');
    if (line.find("listening on http://127.0.0.1:") == 0 && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
    // SIGKILL cannot be caught or ignored, so a server stuck while starting cannot hold up the
    // wait in stop().
    if (port_ <= 0) stop(SIGKILL);
}

LocalGameServer::~LocalGameServer() {
    if (pid_ > 0) stop(SIGTERM);
    // Closed after the server has ended, so its last writes to standard output still have a
    // reader.
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
    if (pointed_) {
        Despliegue::fijar(Despliegue::SERVIDOR, previousServer_);
        Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, previousNotice_);
    }
}

std::string LocalGameServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LocalGameServer::log() const { return ScratchDir::read(logPath_); }

LocalGameServer::Reply LocalGameServer::post(const std::string& body, const std::string& path) const {
    Reply r;
    // One client per call, so posts from several threads share no connection.
    httplib::Client client("127.0.0.1", port_);
    client.set_tcp_nodelay(true);
    // Bounds for a server that hangs, not expectations of speed.
    client.set_connection_timeout(30, 0);
    client.set_read_timeout(120, 0);
    client.set_write_timeout(30, 0);
    auto res = client.Post(path.c_str(), body, "application/json");
    if (!res) return r;
    r.status = res->status;
    r.body = res->body;
    return r;
}

int LocalGameServer::stop(int signal) {
    int status = -1;
    if (pid_ <= 0) return status;
    ::kill(pid_, signal);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgetting the pid makes a second stop() return -1 instead of signalling a number the system
    // may have given to another process.
    pid_ = -1;
    port_ = 0;
    return status;
}

void LocalGameServer::pointTheGame() {
    // Saved on the first call only: a second one would otherwise store this server's own addresses
    // as the previous ones.
    if (!pointed_) {
        previousServer_ = Despliegue::servidor();
        previousNotice_ = Despliegue::servidorGloptera();
        pointed_ = true;
    }
    Despliegue::fijar(Despliegue::SERVIDOR, url("/peticion.php"));
    Despliegue::fijar(Despliegue::SERVIDOR_GLOPTERA, url("/aviso_dravels.php"));
}
