#pragma once
// The realtime service's network front: a TCP listener that lets clients in other
// processes reach a Service (their side is RemoteLink, link.h).
//
// Every connection is one client to the service. The front welcomes it with the protocol
// version and the service's limits, applies the operations it sends as that client's own
// (an operation never names who sends it, so no connection can act for another or in a
// room it has not entered), answers its syncs, and sends it the service's messages, each
// connection's in order. A connection that closes or breaks is a lost realtime connection:
// its player becomes inactive in his room and the others hear of it.
//
// A frame that does not decode (wire.h) closes its connection with a logged error, as
// does a client that takes nothing of what is sent to it; the other connections go on.
// A connection whose client is not connected to the service is closed after a time-out,
// and one whose session was dropped once that news has gone out, so that silent
// connections never hold the places of others for long. A client in the lobby is sent
// only the latest room list (protocol.h, bounds).
//
// Single-threaded: the owner calls poll() in a loop (the service process) or whenever it
// waits for an answer (tests, in the same thread as their clients).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/realtime/protocol.h"
#include "platform/realtime/service.h"

namespace platform::rt {

class Front {
public:
    struct Options {
        // "a.b.c.d:port" or "localhost:port"; port 0 takes any free one (see address()).
        std::string listen = "127.0.0.1:0";
        // How often the front applies the service's time-outs and time-to-lives by itself,
        // in the service's milliseconds. 0 leaves them to the clients' calls, as in process.
        std::int64_t updateEveryMs = 0;
        // Connections beyond this are closed as they come.
        std::size_t maxConnections = 256;
        // A connection whose client is not connected to the service (not yet, or no
        // longer) is closed after this long, in the service's milliseconds.
        std::int64_t notJoinedTimeoutMs = bounds::kNotJoinedTimeoutMs;
    };

    explicit Front(std::shared_ptr<Service> service);
    Front(std::shared_ptr<Service> service, Options options);
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Whether the front listens; when not, error() says why (and poll() does nothing).
    bool listening() const;
    const std::string& error() const;
    // The address it listens on, with the port it got: "127.0.0.1:40123".
    std::string address() const;

    // Waits up to `timeoutMs` (0: not at all, -1: until something happens) for the
    // network, then handles what came: new connections, frames, closed connections, and
    // sends what the service has for each.
    void poll(int timeoutMs);

    // Open connections (being closed ones excluded).
    std::size_t connectionCount() const;
    Service& service() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::rt
