#include "gameserver/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "gameserver/answer.h"
#include "gameserver/limits.h"
#include "gameserver/messages.h"
#include "gameserver/service.h"

namespace gameserver {

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char* JSON = "application/json; charset=utf-8";

// A path as the log shows it: short, and without bytes that could fake log lines.
std::string printable(const char* s) {
    std::string out;
    for (const char* p = s; p && *p && out.size() < 80; ++p) out += (*p >= 0x20 && *p < 0x7f) ? *p : '?';
    return out;
}

// One request of a connection, from its headers to its answer. Made when its headers are
// in, kept in the library's state of the request, deleted when the request completes
// (a worker holds it only while the connection is suspended, which no completion ends).
struct Exchange {
    MHD_Connection* connection = nullptr;
    Endpoint endpoint = Endpoint::Game;
    std::string address;
    std::string body;
    bool handedOver = false;  // to a worker; the connection is suspended until it is done
    HttpAnswer answer;
};

// What the server knows of an open connection, for closing the ones that take too long.
struct Link {
    int fd = -1;
    Steady::time_point since;  // opened, or its last answer was ready or sent
    bool working = false;     // a worker holds its request: never closed from outside
};

}  // namespace

struct HttpServer::Impl {
    GameService& service;
    const int threads;
    const int requestSeconds;
    int listenFd = -1;

    // The workers' queue.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<Exchange*> queue;
    bool workersEnd = false;
    // Requests handed to a worker whose answer has not gone out yet.
    std::atomic<int> inFlight{0};

    // Open connections.
    std::mutex linksMutex;
    std::condition_variable linksChanged;
    std::unordered_map<MHD_Connection*, Link> links;
    bool reaperEnd = false;

    // run() and stop().
    std::mutex runMutex;
    std::condition_variable stopAsked;
    bool stopping = false;

    Impl(GameService& s, int t, int seconds)
        : service(s), threads(t > 0 ? t : 8), requestSeconds(seconds > 0 ? seconds : limits::REQUEST_SECONDS) {}

    void log(const std::string& line) const { service.log(line); }

    // --- answers ---

    static MHD_Result send(MHD_Connection* c, int status, const std::string& body, bool close) {
        MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                          MHD_RESPMEM_MUST_COPY);
        if (!r) return MHD_NO;
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, JSON);
        if (close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(status), r);
        MHD_destroy_response(r);
        return ok;
    }

    // Whatever goes wrong before the service sees a body, in the service's answer form.
    MHD_Result refuse(MHD_Connection* c, const char* method, const char* url, int status, const char* why,
                      bool close) {
        log("http " + printable(method) + " " + printable(url) + " -> " + std::to_string(status) + " " +
            messages::UNKNOWN_REQUEST + (why ? std::string(" (") + why + ")" : ""));
        return send(c, status, Answer::refusal(messages::UNKNOWN_REQUEST).body(), close);
    }

    static std::string peerAddress(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (!info || !info->client_addr) return "";
        char text[INET6_ADDRSTRLEN] = {0};
        if (info->client_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
        } else if (info->client_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text,
                      sizeof text);
        }
        return text;
    }

    // --- the one path of every request (on the event thread) ---

    MHD_Result access(MHD_Connection* c, const char* url, const char* method, const char* data, std::size_t* size,
                      void** state) {
        auto* ex = static_cast<Exchange*>(*state);
        if (!ex) {
            // The headers are in; nothing of the body yet.
            Endpoint endpoint;
            if (std::strcmp(url, GAME_PATH) == 0) {
                endpoint = Endpoint::Game;
            } else if (std::strcmp(url, NOTICE_PATH) == 0) {
                endpoint = Endpoint::Notice;
            } else {
                return refuse(c, method, url, 404, nullptr, true);
            }
            if (std::strcmp(method, MHD_HTTP_METHOD_POST) != 0) return refuse(c, method, url, 404, nullptr, true);
            const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && std::strtoull(length, nullptr, 10) > limits::MAX_BODY)
                return refuse(c, method, url, 413, "the body is over the limit", true);
            ex = new Exchange;
            ex->connection = c;
            ex->endpoint = endpoint;
            ex->address = peerAddress(c);
            *state = ex;
            return MHD_YES;
        }
        if (*size > 0) {
            if (ex->body.size() + *size > limits::MAX_BODY) {
                // A body without a length (chunked) that grew over the limit: the library
                // takes no answer in the middle of a body, so the connection is closed
                // here, without reading the rest of it.
                log("http " + printable(method) + " " + printable(url) + " -> closed: the body grew over " +
                    std::to_string(limits::MAX_BODY) + " bytes");
                return MHD_NO;
            }
            ex->body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        if (!ex->handedOver) {
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                // Stopping: the workers may be gone, and a request left suspended would
                // never be answered.
                if (workersEnd) {
                    log("http " + printable(method) + " " + printable(url) + " -> 503 (stopping)");
                    return send(c, 503, Answer::refusal(messages::SERVER_ERROR).body(), true);
                }
                ex->handedOver = true;
                ++inFlight;
                setWorking(c, true);
                MHD_suspend_connection(c);
                queue.push_back(ex);
            }
            queueReady.notify_one();
            return MHD_YES;
        }
        // Back from its worker.
        return send(c, ex->answer.status, ex->answer.body, false);
    }

    // --- workers ---

    void work() {
        for (;;) {
            Exchange* ex = nullptr;
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                queueReady.wait(lock, [&] { return workersEnd || !queue.empty(); });
                if (queue.empty()) return;  // ending, and nothing left to answer
                ex = queue.front();
                queue.pop_front();
            }
            try {
                ex->answer = service.handle(ex->endpoint, ex->body, ex->address);
            } catch (const std::exception& e) {
                log(std::string("http -> 500 (") + e.what() + ")");
                ex->answer = HttpAnswer{500, Answer::refusal(messages::SERVER_ERROR).body()};
            }
            ex->body.clear();
            ex->body.shrink_to_fit();
            setWorking(ex->connection, false);
            MHD_resume_connection(ex->connection);
        }
    }

    // --- connections that take too long ---

    void setWorking(MHD_Connection* c, bool working) {
        std::lock_guard<std::mutex> lock(linksMutex);
        auto it = links.find(c);
        if (it == links.end()) return;
        it->second.working = working;
        it->second.since = Steady::now();
    }

    void opened(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        std::lock_guard<std::mutex> lock(linksMutex);
        links[c] = Link{info ? info->connect_fd : -1, Steady::now(), false};
        if (links.size() > limits::SOFT_CONNECTIONS) linksChanged.notify_one();
    }

    void closed(MHD_Connection* c) {
        std::lock_guard<std::mutex> lock(linksMutex);
        links.erase(c);
    }

    void answered(MHD_Connection* c) {
        std::lock_guard<std::mutex> lock(linksMutex);
        auto it = links.find(c);
        if (it != links.end()) it->second.since = Steady::now();
    }

    // Shuts down (the event thread then closes) every connection that has not delivered
    // its request in time, and past the soft limit the oldest ones not being answered. The
    // lock is also taken by closed(), which the library calls before it closes a socket:
    // a socket shut down here is still this connection's.
    void reap() {
        std::unique_lock<std::mutex> lock(linksMutex);
        while (!reaperEnd) {
            linksChanged.wait_for(lock, std::chrono::milliseconds(250));
            const auto now = Steady::now();
            const auto limit = std::chrono::seconds(requestSeconds);
            std::vector<Link*> waiting;
            for (auto& entry : links) {
                Link& link = entry.second;
                if (link.working || link.fd < 0) continue;
                if (now - link.since > limit) {
                    cut(link);
                } else {
                    waiting.push_back(&link);
                }
            }
            std::size_t open = 0;
            for (auto& entry : links) open += entry.second.fd >= 0 || entry.second.working ? 1 : 0;
            if (open <= limits::SOFT_CONNECTIONS) continue;
            std::sort(waiting.begin(), waiting.end(), [](const Link* a, const Link* b) { return a->since < b->since; });
            for (Link* link : waiting) {
                if (open-- <= limits::SOFT_CONNECTIONS) break;
                cut(*link);
            }
        }
    }

    static void cut(Link& link) {
        ::shutdown(link.fd, SHUT_RDWR);
        link.fd = -1;
    }
};

namespace {

MHD_Result onAccess(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                    const char* data, std::size_t* size, void** state) {
    return static_cast<HttpServer::Impl*>(cls)->access(c, url, method, data, size, state);
}

void onCompleted(void* cls, MHD_Connection* c, void** state, MHD_RequestTerminationCode) {
    auto* impl = static_cast<HttpServer::Impl*>(cls);
    auto* ex = static_cast<Exchange*>(*state);
    if (ex && ex->handedOver) --impl->inFlight;
    delete ex;
    *state = nullptr;
    impl->answered(c);
}

void onConnection(void* cls, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code) {
    auto* impl = static_cast<HttpServer::Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        impl->opened(c);
    } else {
        impl->closed(c);
    }
}

void onLibraryError(void* cls, const char* format, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    static_cast<HttpServer::Impl*>(cls)->log("http: " + line);
}

}  // namespace

HttpServer::HttpServer(GameService& service, int threads, int requestSeconds)
    : impl_(std::make_unique<Impl>(service, threads, requestSeconds)) {}

HttpServer::~HttpServer() {
    stop();
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
}

int HttpServer::bindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 256) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(fd);
        return -1;
    }
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
    impl_->listenFd = fd;
    return ntohs(a.sin_port);
}

bool HttpServer::run() {
    Impl& s = *impl_;
    if (s.listenFd < 0) return false;
    {
        std::lock_guard<std::mutex> lock(s.runMutex);
        if (s.stopping) return true;
    }
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, 0,
        nullptr, nullptr, &onAccess, &s,                                                   //
        MHD_OPTION_EXTERNAL_LOGGER, &onLibraryError, &s,                                   //
        MHD_OPTION_LISTEN_SOCKET, s.listenFd,                                              //
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits::MAX_CONNECTIONS),       //
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.requestSeconds),            //
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(limits::CONNECTION_MEMORY),  //
        MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, &s,                                     //
        MHD_OPTION_NOTIFY_CONNECTION, &onConnection, &s,                                   //
        MHD_OPTION_END);
    if (!daemon) return false;
    s.listenFd = -1;  // the library's now: it closes it when it stops

    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.workersEnd = false;
    }
    s.reaperEnd = false;
    std::vector<std::thread> workers;
    for (int i = 0; i < s.threads; ++i) workers.emplace_back([&s] { s.work(); });
    std::thread reaper([&s] { s.reap(); });

    {
        std::unique_lock<std::mutex> lock(s.runMutex);
        s.stopAsked.wait(lock, [&] { return s.stopping; });
    }
    // No new connections; the requests already handed over are answered.
    const MHD_socket listening = MHD_quiesce_daemon(daemon);
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.workersEnd = true;
    }
    s.queueReady.notify_all();
    for (auto& t : workers) t.join();
    // Their answers go out before the connections close, within a bound for clients
    // that do not read them.
    for (int i = 0; i < 200 && s.inFlight > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(s.linksMutex);
        s.reaperEnd = true;
    }
    s.linksChanged.notify_all();
    reaper.join();
    MHD_stop_daemon(daemon);
    if (listening != MHD_INVALID_SOCKET) ::close(listening);
    return true;
}

void HttpServer::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->runMutex);
        impl_->stopping = true;
    }
    impl_->stopAsked.notify_all();
}

}  // namespace gameserver
