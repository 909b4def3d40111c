#pragma once
// How a client reaches its realtime service. A client owns one link and talks only
// through it: it sends operations and, at each of its service() calls, lets the link put
// what has arrived into its inbox.
//
// Two links exist: one to a service in the same process (what a client made with a
// Service gets; tests and the game by default), and RemoteLink, to a service front over
// TCP (front.h). Both keep the same order: a client's operations reach the service in the
// order they were sent, and its messages arrive in the order the service sent them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/protocol.h"

namespace platform::rt {

// A client's queue of messages not yet delivered as callbacks.
class Inbox {
public:
    // One pending list update says it all: a second one right behind it is folded into it
    // (the newer list stands).
    void push(Client::Message message);
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    Client::Message pop();

private:
    std::deque<Client::Message> queue_;
};

class Link {
public:
    virtual ~Link() = default;
    // Called once, by the client that owns the link, before anything else.
    virtual void bind(Inbox& inbox) = 0;
    // The start of the client's service(): tells the service that the client is being
    // serviced and puts what has arrived into the inbox.
    virtual void service() = 0;
    // Hands one operation to the service. The answer is for raises only: false when the
    // service refused it on the spot, with the reason in `why` (a link that cannot know
    // at once answers true).
    virtual bool send(const Operation& operation, std::string& why) = 0;
    // The lobby's list of visible rooms, as this link last knows it.
    virtual std::vector<RoomInfo> roomList() = 0;
    // The service's payload limits, as this link knows them.
    virtual Limits limits() const = 0;
};

// A link to a service front over TCP, for a single-threaded owner: nothing blocks. The
// connection is opened by the first Connect or Rejoin and then kept; operations are
// written at once when the socket takes them, and what arrives is read inside service()
// (or pump()). While the service holds the client as connected, each service() also
// sends it a small sign of life: a client that is not serviced is dropped by the
// service's time-out, as in process.
//
// A connection that cannot be made answers as an unreachable service does
// (connectionErrorReturn with code::ConnectFailed); a connection that breaks, or a frame
// from the front that does not decode, is a lost realtime connection (code::ConnectionLost,
// or the answer to a disconnect that was under way). So is an operation too large for a
// frame (see wire.h), which no front would take. A later Connect or Rejoin opens a new
// connection. A front closing a connection whose end it has already told (a loss, a
// refusal, the answer to a disconnect) is no news: it is logged, not reported again.
class RemoteLink : public Link {
public:
    // `address` is "host:port" with an IPv4 address or "localhost". An address that does
    // not parse is logged, and every connect then fails as an unreachable service.
    explicit RemoteLink(std::string address);
    ~RemoteLink() override;
    RemoteLink(const RemoteLink&) = delete;
    RemoteLink& operator=(const RemoteLink&) = delete;

    void bind(Inbox& inbox) override;
    void service() override;
    bool send(const Operation& operation, std::string& why) override;
    std::vector<RoomInfo> roomList() override;
    Limits limits() const override;

    // Writes what is queued and reads what has arrived, without telling the service that
    // the client is being serviced.
    void pump();
    // Asks the front to answer once it has handled everything this link sent before;
    // synced(token) turns true when that answer has been read. Without a connection the
    // answer is there at once.
    std::uint32_t requestSync();
    bool synced(std::uint32_t token) const;
    // Whether a connection is open or being opened.
    bool isOpen() const;
    // The socket (-1 without a connection), for an owner that waits on several links.
    int fd() const;
    // Closes the connection the way a network failure would.
    void dropConnection();
    const std::string& address() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The link a client gets when it is made without a service: the process's shared
// in-process service when one has been set or made already (so tests that set one up stay
// in process whatever the environment says); otherwise a RemoteLink when the environment
// variable (kServiceAddressVariable) or else `configuredAddress` names an address; and
// otherwise the shared in-process service.
std::unique_ptr<Link> defaultLink(const std::string& configuredAddress);
constexpr const char* kServiceAddressVariable = "VORLINDO_REALTIME";

// A link to `service` in this process.
std::unique_ptr<Link> inProcessLink(std::shared_ptr<Service> service);

}  // namespace platform::rt
