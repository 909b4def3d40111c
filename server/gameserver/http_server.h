#pragma once
// The game server on the network: HTTP on this machine's loopback address only (the game
// sends its session token in clear to loopback addresses alone), POST of a JSON body to
// "/peticion.php" and to "/aviso_dravels.php". Any other path, method or a body over the
// limit gets a refusal in the same JSON form.
//
// One event thread reads and writes every connection; a request whose body is complete is
// handed to one of `threads` workers, and its connection waits without holding anything.
// So slow, silent or flooding clients cost memory within the bounds of limits.h and never
// a worker: a connection has a few seconds to deliver its whole request, a body is refused
// as soon as it passes the limit (chunked or not), and past the soft connection limit the
// oldest connections that are not being answered are closed to make room.
//
//   HttpServer http(service);
//   int port = http.bindLoopback(0);   // a free port
//   std::thread t([&] { http.run(); });
//   ...
//   http.stop(); t.join();
#include <memory>

#include "gameserver/limits.h"

namespace gameserver {

class GameService;

class HttpServer {
public:
    static constexpr const char* GAME_PATH = "/peticion.php";
    static constexpr const char* NOTICE_PATH = "/aviso_dravels.php";

    // `requestSeconds`: how long a connection has to deliver a whole request (a test may
    // make it long, to tell the closing of idle connections apart from their time-out).
    explicit HttpServer(GameService& service, int threads = 8, int requestSeconds = limits::REQUEST_SECONDS);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1 at `port` (0: a free one). Answers the port, or -1. From here
    // on connections queue up; run() answers them.
    int bindLoopback(int port);
    // Answers requests until stop(). Answers false when it could not serve.
    bool run();
    // Ends run(); requests being answered are finished first. Any thread may call it,
    // also before run() started (run() then returns at once).
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
