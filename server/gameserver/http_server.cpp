#include "gameserver/http_server.h"

#include <httplib.h>

#include "gameserver/answer.h"
#include "gameserver/limits.h"
#include "gameserver/messages.h"
#include "gameserver/service.h"

namespace gameserver {

struct HttpServer::Impl {
    GameService& service;
    httplib::Server server;
    explicit Impl(GameService& s) : service(s) {}
};

namespace {
constexpr const char* JSON = "application/json; charset=utf-8";

// A path as the log shows it: short, and without bytes that could fake log lines.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

void serve(GameService& service, Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
    HttpAnswer a = service.handle(endpoint, req.body);
    res.status = a.status;
    res.set_content(a.body, JSON);
}
}  // namespace

HttpServer::HttpServer(GameService& service, int threads) : impl_(std::make_unique<Impl>(service)) {
    httplib::Server& s = impl_->server;
    const int poolSize = threads > 0 ? threads : 8;
    s.new_task_queue = [poolSize] { return new httplib::ThreadPool(static_cast<std::size_t>(poolSize)); };
    s.set_payload_max_length(limits::MAX_BODY);
    s.set_read_timeout(30, 0);
    s.set_write_timeout(30, 0);
    s.set_tcp_nodelay(true);
    // The library waits this long for each request of a connection, the first one too: a
    // phone on a slow network (or a client thread on a loaded machine) can take more than a
    // second between connecting and sending, and a shorter wait closes its connection
    // unanswered. A kept-alive connection holds a worker while it idles, and a stop waits
    // for it, so the wait stays a few seconds.
    s.set_keep_alive_timeout(5);

    GameService* svc = &service;
    s.Post(GAME_PATH, [svc](const httplib::Request& req, httplib::Response& res) {
        serve(*svc, Endpoint::Game, req, res);
    });
    s.Post(NOTICE_PATH, [svc](const httplib::Request& req, httplib::Response& res) {
        serve(*svc, Endpoint::Notice, req, res);
    });
    // Whatever went wrong before a handler (no such path, wrong method, a body over the
    // limit) is answered as a refusal too.
    s.set_error_handler([svc](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* mensaje = res.status >= 500 ? messages::SERVER_ERROR : messages::UNKNOWN_REQUEST;
        svc->log("http " + printable(req.method) + " " + printable(req.path) + " -> " + std::to_string(res.status) + " " +
                 mensaje);
        res.set_content(Answer::refusal(mensaje).body(), JSON);
    });
    s.set_exception_handler([svc](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        svc->log("http -> 500 (" + what + ")");
        res.status = 500;
        res.set_content(Answer::refusal(messages::SERVER_ERROR).body(), JSON);
    });
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bindLoopback(int port) {
    if (port == 0) return impl_->server.bind_to_any_port("127.0.0.1");
    return impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool HttpServer::run() { return impl_->server.listen_after_bind(); }

void HttpServer::stop() { impl_->server.stop(); }

}  // namespace gameserver
