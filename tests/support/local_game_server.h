#pragma once
// The real game server of this machine, run as its own process for a test: started on a
// free loopback port with a data folder of its own, ready once it has said where it
// listens (no waiting on the clock), stopped when the object goes.
//
//   LocalGameServer server;                       // or with Options{dataDir, {"--no-bot"}}
//   auto r = server.post(R"({"accion":"crear_invitado","version":"1"})");
//   EXPECT_EQ(r.status, 200);
//   server.pointTheGame();                        // the game's requests now go to it
//
// Passwords are hashed at the lowest cost so that a test may make many accounts. The
// server's log goes to a file in its data folder (log()).
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

class LocalGameServer {
public:
    struct Options {
        // Empty: a scratch folder of its own, removed with the server. Give the same
        // folder to a second server to start it again on the first one's data.
        std::string dataDir;
        // More options for the server ("--no-bot", "--threads", "4").
        std::vector<std::string> args;
    };
    struct Reply {
        int status = 0;  // 0: no answer came (refused, reset, timed out)
        std::string body;
    };

    LocalGameServer();
    explicit LocalGameServer(Options options);
    // Stops it (SIGTERM, then waits for it); puts back the game's deployment if it was
    // pointed here.
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    // Whether it started and is listening; when not, log() says why.
    bool ready() const { return port_ > 0 && pid_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url(const std::string& path = "/peticion.php") const;
    const std::string& dataDir() const { return dataDir_; }
    // What the server wrote to its standard error so far.
    std::string log() const;

    // Posts a body (from this thread; any number of threads may post at once).
    Reply post(const std::string& body, const std::string& path = "/peticion.php") const;

    // Sends `signal` and waits for the process to end; answers its wait status. The
    // server is gone afterwards (ready() is false).
    int stop(int signal);

    // Points the game's two endpoints at this server until it goes.
    void pointTheGame();

private:
    void start(const Options& options);

    std::unique_ptr<ScratchDir> scratch_;
    std::string dataDir_;
    std::string logPath_;
    pid_t pid_ = -1;
    int port_ = 0;
    int stdoutFd_ = -1;
    bool pointed_ = false;
    std::string previousServer_;
    std::string previousNotice_;
};
