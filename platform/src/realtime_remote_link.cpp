#include <poll.h>

#include "eng/log.h"
#include "net.h"
#include "platform/realtime/link.h"
#include "platform/realtime/wire.h"

namespace platform::rt {

namespace {

using OpKind = Operation::Kind;
using MsgKind = Client::Message::Kind;

// What one read takes from the socket, and how many reads one pump makes at most before
// it lets its owner get on (the rest waits for the next pump).
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kReadsPerPump = 64;
// Written frames the service has not taken yet; past this the service is taken for gone.
constexpr std::size_t kMaxUnsentBytes = 16 * wire::kMaxFrameBytes;

}  // namespace

struct RemoteLink::Impl {
    enum class Connection { Closed, Opening, Open };

    std::string address;
    std::optional<net::Address> target;
    Inbox* inbox = nullptr;

    net::Socket socket;
    Connection conn = Connection::Closed;
    bool welcomed = false;
    std::string unsent;
    wire::FrameReader reader;
    Limits limits;  // the service's once welcomed; until then the usual ones

    // The client's latest connection (as its operations number them) and what it last
    // asked for it; a loss is reported as the service would have answered it.
    std::uint64_t connection = 0;
    OpKind lastConnectionOp = OpKind::Connect;
    // Whether the service holds the client as connected: only then it is told that the
    // client is being serviced.
    bool live = false;
    // Whether the service has already told how the latest connection ended (a loss, a
    // refusal or the answer to a disconnect): the service then closing the socket is no
    // news, and is not reported again.
    bool endHeard = false;

    std::uint32_t lastToken = 0;
    std::uint32_t answeredToken = 0;
    std::vector<RoomInfo> rooms;

    void push(Client::Message m) {
        if (inbox) inbox->push(std::move(m));
    }

    // Ends the connection and tells the client what it means for its realtime connection.
    void lose(const std::string& why) {
        const bool wasUp = welcomed;
        const bool news = !endHeard;
        eng::log("realtime: connection to %s %s: %s", address.c_str(),
                 !news ? "closed" : wasUp ? "lost" : "failed", why.c_str());
        socket.reset();
        conn = Connection::Closed;
        welcomed = false;
        unsent.clear();
        reader = wire::FrameReader{};
        answeredToken = lastToken;
        live = false;
        if (!news) return;
        Client::Message m;
        m.connection = connection;
        if (lastConnectionOp == OpKind::Disconnect) {
            m.kind = MsgKind::Disconnected;
        } else {
            m.kind = MsgKind::ConnectionError;
            m.code = wasUp ? code::ConnectionLost : code::ConnectFailed;
        }
        push(std::move(m));
    }

    void open() {
        if (!target) return lose("no usable address");
        std::string error;
        bool pending = false;
        socket = net::connectTo(*target, pending, error);
        if (!socket.valid()) return lose(error);
        conn = pending ? Connection::Opening : Connection::Open;
    }

    void queue(const Operation& op) {
        std::string error;
        if (!wire::encode(op, unsent, error)) return lose(error);
        if (unsent.size() > kMaxUnsentBytes) lose("the service takes nothing of what is sent");
    }

    void flush() {
        if (conn != Connection::Open || unsent.empty()) return;
        std::string error;
        if (!net::writeSome(socket.fd(), unsent, error)) lose(error);
    }

    void finishOpening() {
        pollfd p{socket.fd(), POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        std::string error = net::connectResult(socket.fd());
        if (!error.empty()) return lose(error);
        conn = Connection::Open;
    }

    void handle(const std::string& body) {
        wire::ServerFrame f;
        std::string error;
        if (!wire::decode(body, f, error)) return lose(error);
        if (!welcomed) {
            if (f.type != wire::ServerFrame::Type::Welcome) return lose("the service did not open with a welcome");
            if (f.welcome.version != wire::kProtocolVersion)
                return lose("the service speaks protocol " + std::to_string(f.welcome.version));
            welcomed = true;
            limits = f.welcome.limits;
            return;
        }
        switch (f.type) {
            case wire::ServerFrame::Type::Welcome: return lose("a second welcome");
            case wire::ServerFrame::Type::Synced: answeredToken = f.token; return;
            case wire::ServerFrame::Type::Message: break;
        }
        Client::Message& m = f.message;
        if (m.connection == connection) {
            const bool ended = m.kind == MsgKind::ConnectionError || m.kind == MsgKind::Disconnected ||
                               (m.kind == MsgKind::ConnectResult && m.code != code::Ok);
            if (ended) {
                live = false;
                endHeard = true;
            }
        }
        if (m.kind == MsgKind::RoomListUpdate) rooms = m.rooms;
        push(std::move(m));
    }

    void read() {
        char buffer[kReadChunk];
        for (int i = 0; i < kReadsPerPump && conn == Connection::Open; ++i) {
            std::size_t got = 0;
            std::string error;
            switch (net::readSome(socket.fd(), buffer, sizeof buffer, got, error)) {
                case net::ReadResult::WouldBlock: return;
                case net::ReadResult::Closed: return lose("closed by the service");
                case net::ReadResult::Failed: return lose(error);
                case net::ReadResult::Data: break;
            }
            reader.feed(buffer, got);
            std::string body;
            for (;;) {
                const auto next = reader.next(body, error);
                if (next == wire::FrameReader::Next::Incomplete) break;
                if (next == wire::FrameReader::Next::Broken) return lose(error);
                handle(body);
                if (conn != Connection::Open) return;
            }
        }
    }

    void pump() {
        if (conn == Connection::Opening) finishOpening();
        flush();
        read();
    }
};

RemoteLink::RemoteLink(std::string address) : impl_(std::make_unique<Impl>()) {
    impl_->address = std::move(address);
    std::string error;
    impl_->target = net::parseAddress(impl_->address, false, error);
    if (!impl_->target) eng::log("realtime: ERROR: the service address %s", error.c_str());
}

RemoteLink::~RemoteLink() = default;

void RemoteLink::bind(Inbox& inbox) { impl_->inbox = &inbox; }

void RemoteLink::service() {
    auto& d = *impl_;
    if (d.conn != Impl::Connection::Closed && d.live) {
        Operation beat;
        beat.kind = OpKind::Heartbeat;
        d.queue(beat);
    }
    d.pump();
}

bool RemoteLink::send(const Operation& op, std::string&) {
    auto& d = *impl_;
    const bool connecting = op.kind == OpKind::Connect || op.kind == OpKind::Rejoin;
    if (connecting || op.kind == OpKind::Disconnect) {
        d.connection = op.connection;
        d.lastConnectionOp = op.kind;
        d.live = connecting;
        d.endHeard = false;
    }
    if (d.conn == Impl::Connection::Closed) {
        if (connecting) {
            d.open();
        } else {
            // Without a connection the service holds nothing of this client: a disconnect
            // is answered at once, anything else would not be answered at all.
            if (op.kind == OpKind::Disconnect) {
                Client::Message m;
                m.kind = MsgKind::Disconnected;
                m.connection = op.connection;
                d.push(std::move(m));
            }
            return true;
        }
        if (d.conn == Impl::Connection::Closed) return true;  // the failure is reported
    }
    d.queue(op);
    d.flush();
    return true;
}

std::vector<RoomInfo> RemoteLink::roomList() { return impl_->rooms; }
Limits RemoteLink::limits() const { return impl_->limits; }
void RemoteLink::pump() { impl_->pump(); }

std::uint32_t RemoteLink::requestSync() {
    auto& d = *impl_;
    const std::uint32_t token = ++d.lastToken;
    if (d.conn == Impl::Connection::Closed) {
        d.answeredToken = token;
        return token;
    }
    Operation op;
    op.kind = OpKind::Sync;
    op.token = token;
    d.queue(op);
    d.flush();
    return token;
}

bool RemoteLink::synced(std::uint32_t token) const {
    // Tokens are answered in order; the difference keeps working when they wrap.
    return static_cast<std::int32_t>(impl_->answeredToken - token) >= 0;
}

bool RemoteLink::isOpen() const { return impl_->conn != Impl::Connection::Closed; }
int RemoteLink::fd() const { return impl_->socket.fd(); }

void RemoteLink::dropConnection() {
    if (impl_->conn != Impl::Connection::Closed) impl_->lose("dropped");
}

const std::string& RemoteLink::address() const { return impl_->address; }

}  // namespace platform::rt
