#pragma once
// The realtime service's own side: its sessions, rooms and operations. A session belongs
// to a Peer, the one way the service reaches a client: a link in the same process or a
// connection of the front.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/protocol.h"
#include "platform/realtime/service.h"

namespace platform::rt {

class Peer {
public:
    virtual ~Peer() = default;
    virtual void deliver(Client::Message message) = 0;
};

struct Service::Impl {
    struct Actor {
        int number = 0;
        std::string name;
        Peer* peer = nullptr;  // null while inactive
        std::int64_t inactiveSince = 0;
        std::uint64_t ticket = 0;
        bool active() const { return peer != nullptr; }
    };
    struct Room {
        std::string name;
        std::uint64_t serial = 0;  // creation order
        RoomOptions options;       // visible, open and properties change as players set them
        std::vector<Actor> actors; // ascending number
        int nextNumber = 1;
        std::vector<CachedEvent> cache;
        std::size_t cacheBytes = 0;  // the payloads' wire size, against the cache's bound
        std::optional<std::int64_t> emptySince;
        Peer* creator = nullptr;     // null once the creator's peer has gone
        int activeCount() const;
        Actor* actor(int number);
    };
    struct Session {
        bool connected = false;
        bool inLobby = false;
        std::uint64_t connection = 0;
        std::int64_t lastService = 0;
        std::string room;  // "" outside a room
        int number = 0;
        std::uint64_t epoch = 0;
    };

    Clock clock;
    bool reachable = true;
    int refusalCode = 0;
    std::string refusalText;
    std::int64_t timeoutMs = 10000;
    int goneCode = code::RoomNotFound;
    std::string goneText = "room not found";
    Limits limits;
    // A rejoin ticket, from the system's cryptographic random source: nothing a client
    // sees of earlier tickets tells the next one.
    static std::uint64_t drawTicket();

    std::vector<std::pair<Peer*, Session>> sessions;  // in attach order
    std::vector<Room> rooms;                          // oldest first
    std::uint64_t nextSerial = 1;
    std::uint64_t nextEpoch = 1;
    bool updating = false;

    std::int64_t now() const;
    Session* session(Peer* p);
    Room* findRoom(const std::string& name);
    void push(Peer* p, Client::Message m);
    void pushDebug(Peer* p, int level, const std::string& text);
    void update(Peer* caller);
    void drop(Peer* p, bool report);
    void actorGone(Room& room, int number, bool inactive);
    void removeActor(Room& room, int number);
    void enterRoom(Peer* p, Session& s, Room& room, Actor& actor, Client::Message::Kind answer, bool rejoin);
    // The start of a connect or a rejoin: the peer's session on the new connection,
    // connected, in the lobby or not. Null when the peer has no session, or when the
    // service is unreachable or refusing (the peer then hears the error).
    Session* openConnection(Peer* p, std::uint64_t connection, bool inLobby);
    void lobbyChanged();
    // Why `p` may not create another room (empty when it may), and why a room with these
    // options and properties would break a bound (its listed properties, its expected
    // users).
    std::string roomCountRefusal(Peer* p) const;
    static std::string roomBoundsRefusal(const RoomOptions& options, const Table& properties);
    // Whether `playerName` may take a place in `room`: a place kept for an expected user
    // goes to that user only.
    static bool hasPlaceFor(const Room& room, const std::string& playerName);
    void cacheEvent(Room& room, CachedEvent event);
    void uncache(Room& room, const std::function<bool(const CachedEvent&)>& which);
    std::shared_ptr<const RoomSnapshot> snapshot(const Room& room) const;

    // A peer's life at the service: attach once before its first operation, detach once
    // when it goes (a peer that goes is a lost connection).
    void attach(Peer* p);
    void detach(Peer* p);
    // One operation of the client behind `p`; it acts for that client only. The answer is
    // for raises: whether the event was taken, and if not why.
    bool apply(Peer* p, const Operation& op, std::string& why);
    // The lobby's list, oldest room first, as far as it fits in `maxBytes` (counted as a
    // frame would carry it, give or take kRoomListEntryBytes of overhead per room).
    static constexpr std::size_t kRoomListEntryBytes = 32;
    std::vector<RoomInfo> roomList(std::size_t maxBytes = SIZE_MAX);

    // The operations apply() dispatches to; outcomes reach the client as messages.
    void heartbeat(Peer* p);
    void connect(Peer* p, std::uint64_t connection);
    void disconnect(Peer* p, std::uint64_t connection);
    void rejoin(Peer* p, const Operation& op);
    void createRoom(Peer* p, const std::string& playerName, const std::string& room, const RoomOptions& options);
    void joinRandom(Peer* p, const std::string& playerName, const Table& expected, int maxPlayers);
    void joinRoom(Peer* p, const std::string& playerName, const std::string& room);
    void leave(Peer* p, bool willComeBack);
    bool raise(Peer* p, std::uint8_t code, const Value& payload, const RaiseOptions& options, std::string& why);
    void changeRoom(Peer* p, const Operation& op);
    void renamePlayer(Peer* p, const std::string& name);
};

}  // namespace platform::rt
