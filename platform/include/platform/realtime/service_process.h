#pragma once
// The realtime service as a process of its own: starts the service program
// (vorlindo-realtime, built next to this library) on a free loopback port, waits until it
// says it listens, and gives its address; stops it when it goes. For tests, benchmarks and
// anything else that starts games against a shared service.
//
// Readiness is the program's own "listening on <address>" line, read as it comes: no
// waiting on the clock. If the program ends before that line, the start failed and
// error() says how.
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform::rt {

class ServiceProcess {
public:
    struct Options {
        std::string program = defaultProgram();
        std::string listen = "127.0.0.1:0";
        std::vector<std::string> arguments;  // more options for the program
    };

    ServiceProcess();
    explicit ServiceProcess(Options options);
    // Stops the process.
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    // "127.0.0.1:40123" once running.
    const std::string& address() const { return address_; }
    pid_t pid() const { return pid_; }

    // Ends the process (SIGTERM) and waits for it; its exit status, or -1 when it was not
    // running.
    int stop();

    // The program built with this library.
    static std::string defaultProgram();
    // The line the program prints on its standard output once it takes connections.
    static constexpr const char* kReadyPrefix = "listening on ";

private:
    void start(const Options& options);
    pid_t pid_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace platform::rt
