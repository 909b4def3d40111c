#pragma once
// The realtime service: one lobby, rooms of players, matchmaking, events and the room
// cache. Clients in the same process reach it directly, others through a front over TCP
// (front.h); either way it answers by handing messages to each client's link, which that
// client delivers as callbacks in its own service().
//
// Time is the service's clock (milliseconds), given by its owner: the game's virtual time
// in the game and in tests. Nothing happens between calls: room and player time-to-lives
// and client time-outs are checked whenever a client calls in, or on update().
//
// Rules kept here:
// - room names are unique among live rooms; at most maxPlayers players, inactive ones
//   included; the creator is player 1 and numbers rise, never reused within a room;
// - a random join takes the oldest visible, open, not full room whose listed properties
//   equal every expected one (same type); a place the room keeps for an expected user is
//   his alone;
// - what a client can make the service hold is bounded (protocol.h, bounds): listed
//   properties, the room cache, the rooms a client has, an empty room's life;
// - rejoin tickets come from the system's cryptographic random source;
// - events go reliably, in order, to the other active players at the moment of the raise;
//   caching option 4 keeps them in the room cache, 6 removes cached events of the code
//   (of the given senders only, when some are given) and is not delivered; a player who
//   enters the room, by a join or a rejoin, gets the cache's events of the others after
//   his own join;
// - a player who leaves for good takes his cached events with him; a room with no active
//   player is removed after its empty-room time-to-live;
// - a player who lost the connection takes his place again only with the ticket he was
//   given when he last entered the room (a rejoin without it is an unknown actor);
// - room properties are bounded like event payloads: a creation or change that would take
//   them over the limits is refused.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/types.h"
#include "platform/realtime/value.h"

namespace platform::rt {

class Client;

class Service {
public:
    using Clock = std::function<std::int64_t()>;

    // Without a clock the service uses a steady wall clock, in milliseconds since it was made.
    explicit Service(Clock clock = nullptr);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The service clients use when none is given. Made on first use, on the device's
    // virtual time (Director::deviceTime: it runs on while the game is paused).
    static std::shared_ptr<Service> shared();
    // Replaces it (tests, the host); nullptr makes a fresh one at the next shared().
    static void setShared(std::shared_ptr<Service> service);
    // Whether the shared service has been set or made (until setShared(nullptr)).
    static bool hasShared();

    void setClock(Clock clock);
    std::int64_t now() const;

    // --- Behaviour and test hooks ---
    // An unreachable service answers every connect with code::ConnectFailed.
    void setReachable(bool reachable);
    // A non-zero code makes every connect answer connectReturn(code, text) and leaves the
    // client disconnected; 0 accepts connections again.
    void setConnectRefusal(int code, const std::string& text = "connection refused");
    // A client not serviced for longer than this is dropped. Default 10000 ms.
    void setClientTimeoutMs(std::int64_t ms);
    std::int64_t clientTimeoutMs() const;
    // The answer to a rejoin whose room is gone. Default code::RoomNotFound.
    void setRoomGoneAnswer(int code, const std::string& text);
    // Payload limits of a raise and of a room's properties. Defaults 64 KiB and 16 levels.
    // Clients over the network learn them when their connection opens.
    void setMaxPayloadBytes(std::size_t bytes);
    void setMaxPayloadDepth(int depth);
    // Drops the connection of a client in this process now, as a network loss would: its
    // player becomes inactive in its room, the others hear of it, and the client hears of
    // it at its next service() (connectionErrorReturn(code::ConnectionLost)). (A client
    // over the network loses its connection when its socket does.)
    void cutConnection(const Client& client);
    // Applies time-to-lives and time-outs at the current time.
    void update();

    // --- What tests may look at ---
    struct CachedEvent {
        int sender = 0;
        std::uint8_t code = 0;
        Value payload;
    };
    struct RoomView {
        std::string name;
        bool visible = false;
        bool open = false;
        int maxPlayers = 0;
        Table customProperties;
        std::vector<std::string> listedProperties;
        std::vector<PlayerInfo> players;  // ascending number, inactive ones included
        std::vector<CachedEvent> cache;
        std::int64_t playerTtlMs = 0;
        std::int64_t emptyRoomTtlMs = 0;
        std::vector<std::string> expectedUsers;
    };
    std::optional<RoomView> room(const std::string& name) const;
    std::vector<std::string> roomNames() const;  // oldest first
    // Whether a client in this process is connected (false for one over the network).
    bool isConnected(const Client& client) const;
    // How many clients, wherever they are, are connected.
    std::size_t connectedCount() const;

    // The library's own side (clients reach the service through it).
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::rt
