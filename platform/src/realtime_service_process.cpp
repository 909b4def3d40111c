#include "platform/realtime/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::rt {

namespace {

// A start that has not said it listens by then has hung: a guard against waiting forever,
// not a measure of how long a start takes.
constexpr int kHungStartMs = 60 * 1000;

std::string describeExit(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    return "ended";
}

}  // namespace

std::string ServiceProcess::defaultProgram() { return VORLINDO_REALTIME_PROGRAM; }

ServiceProcess::ServiceProcess() : ServiceProcess(Options{}) {}

ServiceProcess::ServiceProcess(Options options) { start(options); }

ServiceProcess::~ServiceProcess() { stop(); }

void ServiceProcess::start(const Options& options) {
    std::vector<std::string> args{options.program, "--listen", options.listen};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) < 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    if (pid == 0) {
        // Only calls that are safe after fork() until the program runs. The service goes
        // with its starter, even one that crashed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    pid_ = pid;

    std::string line;
    std::string seen;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, kHungStartMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            error_ = options.program + " did not say it listens";
            break;
        }
        char c;
        const ssize_t n = ::read(out[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            error_ = options.program + " " + describeExit(status) + " before it listened" +
                     (seen.empty() ? std::string() : " (it said: " + seen + ")");
            break;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind(kReadyPrefix, 0) == 0) {
            address_ = line.substr(std::strlen(kReadyPrefix));
            break;
        }
        seen += line + " ";
        line.clear();
    }
    // The program writes nothing more there; it ignores a closed pipe.
    ::close(out[0]);
    if (address_.empty()) stop();
}

int ServiceProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

}  // namespace platform::rt
