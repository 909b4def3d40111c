#include "platform/realtime/front.h"

#include <poll.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "eng/log.h"
#include "net.h"
#include "platform/realtime/wire.h"
#include "realtime_internal.h"

namespace platform::rt {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Reads one connection gets per poll, so that one busy client cannot hold up the others.
constexpr int kReadsPerPoll = 16;
static_assert(bounds::kMaxUnreadBytes >= 2 * wire::kMaxFrameBytes, "a whole frame always fits");
// One pending list per connection (below), and never more.
static_assert(bounds::kRoomListsWaiting == 1, "a connection holds one list message at most");
// How much of a frame the lobby's room list may take (the rest of the list is left out).
constexpr std::size_t kRoomListBytes = wire::kMaxFrameBytes / 2;

}  // namespace

struct Front::Impl {
    struct Connection : Peer {
        Connection(Impl& f, std::uint64_t i, net::Socket s) : front(f), id(i), socket(std::move(s)) {}
        void deliver(Client::Message message) override { front.sendMessage(*this, std::move(message)); }

        Impl& front;
        std::uint64_t id;
        net::Socket socket;
        std::string unsent;
        wire::FrameReader reader;
        bool closing = false;
        // The lobby's list this client is owed. It is made when it can go out at once
        // (nothing else waits for the client) or when the client asks for a sync; a newer
        // one replaces it meanwhile, so a client that reads slowly is sent the latest
        // list, never a backlog of them.
        std::optional<Client::Message> pendingList;
        // Since when the client has not been connected to the service (from its arrival).
        std::optional<std::int64_t> notJoinedSince;
        // Its session was dropped: the connection ends once what was sent has gone out.
        bool closeWhenSent = false;
    };

    std::shared_ptr<Service> service;
    Options options;
    net::Socket listener;
    net::Address bound;
    std::string error;
    std::vector<std::unique_ptr<Connection>> connections;
    std::uint64_t nextId = 1;
    std::int64_t lastUpdate = 0;

    Service::Impl& svc() { return service->impl(); }

    void close(Connection& c, const std::string& why) {
        if (c.closing) return;
        c.closing = true;
        eng::log("realtime front: connection %llu closed: %s", static_cast<unsigned long long>(c.id), why.c_str());
    }

    void send(Connection& c, const wire::ServerFrame& frame) {
        if (c.closing) return;
        std::string why;
        if (!wire::encode(frame, c.unsent, why)) return close(c, "ERROR: " + why);
        if (c.unsent.size() > bounds::kMaxUnreadBytes)
            close(c, "ERROR: the client takes nothing of what is sent to it");
    }

    void sendMessage(Connection& c, Client::Message m) {
        if (c.closing) return;
        using Kind = Client::Message::Kind;
        if (m.kind == Kind::RoomListUpdate) {
            c.pendingList = std::move(m);
            if (c.unsent.empty()) sendPendingList(c);
            return;
        }
        if (m.kind == Kind::ConnectionError) c.closeWhenSent = true;
        wire::ServerFrame f;
        f.type = wire::ServerFrame::Type::Message;
        f.message = std::move(m);
        send(c, f);
    }

    void sendPendingList(Connection& c) {
        if (!c.pendingList) return;
        wire::ServerFrame f;
        f.type = wire::ServerFrame::Type::Message;
        f.message = std::move(*c.pendingList);
        c.pendingList.reset();
        f.message.rooms = roomList();
        send(c, f);
    }

    bool sessionConnected(Connection& c) {
        auto s = svc().session(&c);
        return s && s->connected;
    }

    // Connections whose client is not connected to the service end after the time-out;
    // one whose session was dropped ends as soon as the news has gone out.
    void closeUnjoined() {
        const std::int64_t t = service->now();
        for (auto& c : connections) {
            if (c->closing) continue;
            if (sessionConnected(*c)) {
                c->notJoinedSince.reset();
                c->closeWhenSent = false;
                continue;
            }
            if (!c->notJoinedSince) c->notJoinedSince = t;
            if (t - *c->notJoinedSince >= options.notJoinedTimeoutMs)
                close(*c, "not connected to the service for " + std::to_string(t - *c->notJoinedSince) + " ms");
        }
    }

    // The lobby's list as far as it fits its share of a frame.
    std::vector<RoomInfo> roomList() { return svc().roomList(kRoomListBytes); }

    wire::Welcome welcome() {
        const Limits& l = svc().limits;
        wire::Welcome w;
        w.limits.maxPayloadBytes = std::min(l.maxPayloadBytes, wire::kMaxPayloadBytes);
        // A payload sits two levels down in its frame's record.
        w.limits.maxPayloadDepth = std::min(l.maxPayloadDepth, wire::kMaxValueDepth - 2);
        return w;
    }

    void accept() {
        for (;;) {
            net::Socket s = net::acceptFrom(listener.fd());
            if (!s.valid()) return;
            if (connections.size() >= options.maxConnections) {
                eng::log("realtime front: ERROR: connection refused, %zu are open", connections.size());
                continue;
            }
            connections.push_back(std::make_unique<Connection>(*this, nextId++, std::move(s)));
            Connection& c = *connections.back();
            c.notJoinedSince = service->now();
            svc().attach(&c);
            wire::ServerFrame f;
            f.type = wire::ServerFrame::Type::Welcome;
            f.welcome = welcome();
            send(c, f);
        }
    }

    void handle(Connection& c, const std::string& body) {
        Operation op;
        std::string why;
        if (!wire::decode(body, op, why)) return close(c, "ERROR: " + why);
        if (op.kind == Operation::Kind::Sync) {
            // The answer says everything before it has been sent, the lobby's list included.
            sendPendingList(c);
            wire::ServerFrame f;
            f.type = wire::ServerFrame::Type::Synced;
            f.token = op.token;
            return send(c, f);
        }
        if (!svc().apply(&c, op, why))
            eng::log("realtime front: connection %llu: event %d refused: %s", static_cast<unsigned long long>(c.id),
                     op.eventCode, why.c_str());
    }

    void read(Connection& c) {
        char buffer[kReadChunk];
        for (int i = 0; i < kReadsPerPoll && !c.closing; ++i) {
            std::size_t got = 0;
            std::string why;
            switch (net::readSome(c.socket.fd(), buffer, sizeof buffer, got, why)) {
                case net::ReadResult::WouldBlock: return;
                case net::ReadResult::Closed: return close(c, "closed by the client");
                case net::ReadResult::Failed: return close(c, why);
                case net::ReadResult::Data: break;
            }
            c.reader.feed(buffer, got);
            std::string body;
            while (!c.closing) {
                const auto next = c.reader.next(body, why);
                if (next == wire::FrameReader::Next::Incomplete) break;
                if (next == wire::FrameReader::Next::Broken) return close(c, "ERROR: " + why);
                handle(c, body);
            }
        }
    }

    void flush(Connection& c) {
        if (c.closing) return;
        for (int i = 0; i < 2 && !c.unsent.empty(); ++i) {
            std::string why;
            if (!net::writeSome(c.socket.fd(), c.unsent, why)) return close(c, why);
            if (c.unsent.empty()) sendPendingList(c);
        }
        if (c.unsent.empty() && c.closeWhenSent && !sessionConnected(c)) close(c, "its session was dropped");
    }

    // Closed connections leave the service as lost connections; what that tells the
    // others is sent to them at the next flush.
    void sweep() {
        // Searches afresh after each removal, because detaching one client sends messages to
        // others and may push one of them over its unsent limit.
        for (;;) {
            auto it = std::find_if(connections.begin(), connections.end(), [](const auto& c) { return c->closing; });
            if (it == connections.end()) return;
            // Out of the vector but alive until detach() returns, since the service still uses the
            // pointer during that call.
            std::unique_ptr<Connection> gone = std::move(*it);
            connections.erase(it);
            svc().detach(gone.get());
        }
    }
};

Front::Front(std::shared_ptr<Service> service) : Front(std::move(service), Options{}) {}

Front::Front(std::shared_ptr<Service> service, Options options) : impl_(std::make_unique<Impl>()) {
    auto& d = *impl_;
    d.service = std::move(service);
    d.options = std::move(options);
    d.lastUpdate = d.service->now();
    const auto address = net::parseAddress(d.options.listen, true, d.error);
    if (!address) return;
    d.listener = net::listenOn(*address, d.error);
    if (d.listener.valid()) d.bound = net::localAddress(d.listener.fd());
}

Front::~Front() {
    // Marking them all first keeps the departures from being encoded for clients that are going as
    // well. The sweep then detaches them, as the service may outlive this object.
    for (auto& c : impl_->connections) c->closing = true;
    impl_->sweep();
}

bool Front::listening() const { return impl_->listener.valid(); }
const std::string& Front::error() const { return impl_->error; }
std::string Front::address() const { return impl_->bound.text(); }
Service& Front::service() const { return *impl_->service; }

std::size_t Front::connectionCount() const {
    return static_cast<std::size_t>(std::count_if(impl_->connections.begin(), impl_->connections.end(),
                                                  [](const auto& c) { return !c->closing; }));
}

void Front::poll(int timeoutMs) {
    auto& d = *impl_;
    if (!d.listener.valid()) return;
    std::vector<pollfd> fds;
    fds.push_back(pollfd{d.listener.fd(), POLLIN, 0});
    for (const auto& c : d.connections)
        fds.push_back(pollfd{c->socket.fd(), static_cast<short>(POLLIN | (c->unsent.empty() ? 0 : POLLOUT)), 0});
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready > 0) {
        // Connections made below are not in `fds`; they are read from at the next poll.
        const std::size_t polled = fds.size() - 1;
        for (std::size_t i = 0; i < polled; ++i) {
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) d.read(*d.connections[i]);
        }
        if (fds[0].revents & POLLIN) d.accept();
    }
    if (d.options.updateEveryMs > 0 && d.service->now() - d.lastUpdate >= d.options.updateEveryMs) {
        d.lastUpdate = d.service->now();
        d.service->update();
    }
    d.closeUnjoined();
    d.sweep();
    for (auto& c : d.connections) d.flush(*c);
    d.sweep();
}

}  // namespace platform::rt
