#pragma once
// What passes between the realtime service and its clients inside this library.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/client.h"
#include "platform/realtime/service.h"

namespace platform::rt {

// A client's copy of a room at the moment it entered it.
struct RoomSnapshot {
    std::string name;
    int maxPlayers = 0;
    bool open = false;
    bool visible = false;
    std::vector<PlayerInfo> players;
    Table properties;
    std::vector<std::string> listed;
};

struct Client::Message {
    enum class Kind {
        ConnectResult,     // code, text
        ConnectionError,   // code
        Disconnected,
        LobbyJoined,       // expectState: the state the client must still be in
        RoomListUpdate,
        CreateResult,      // code, text; on success number, room, epoch
        JoinRandomResult,  // as CreateResult
        JoinResult,        // as CreateResult; flag: it answers a rejoin
        LeaveResult,       // code, text
        PlayerJoined,      // room-scoped: number, player, numbers
        PlayerLeft,        // room-scoped: number, flag = inactive
        Event,             // room-scoped: number = sender, eventCode, payload
        PropertiesChanged, // room-scoped: changes, open, visible
        Debug,             // code = level, text
    };
    Kind kind = Kind::Debug;
    std::uint64_t connection = 0;  // the client's connection it belongs to
    std::uint64_t epoch = 0;       // the room membership it belongs to
    int code = 0;
    std::string text;
    int number = 0;
    bool flag = false;
    int expectState = 0;
    std::uint8_t eventCode = 0;
    Value payload;
    std::shared_ptr<const RoomSnapshot> room;
    PlayerInfo player;
    std::vector<int> numbers;
    Table changes;
    std::optional<bool> open;
    std::optional<bool> visible;
};

struct Service::Impl {
    struct Actor {
        int number = 0;
        std::string name;
        Client* client = nullptr;  // null while inactive
        std::int64_t inactiveSince = 0;
        bool active() const { return client != nullptr; }
    };
    struct Room {
        std::string name;
        std::uint64_t serial = 0;  // creation order
        RoomOptions options;       // visible, open and properties change as players set them
        std::vector<Actor> actors; // ascending number
        int nextNumber = 1;
        std::vector<CachedEvent> cache;
        std::optional<std::int64_t> emptySince;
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
    std::size_t maxPayloadBytes = 64 * 1024;
    int maxPayloadDepth = 16;

    std::vector<std::pair<Client*, Session>> sessions;  // in attach order
    std::vector<Room> rooms;                            // oldest first
    std::uint64_t nextSerial = 1;
    std::uint64_t nextEpoch = 1;
    bool updating = false;

    std::int64_t now() const;
    Session* session(Client* c);
    Room* findRoom(const std::string& name);
    void push(Client* c, Client::Message m);
    void pushDebug(Client* c, int level, const std::string& text);
    void update(Client* caller);
    void drop(Client* c, bool report);
    void actorGone(Room& room, int number, bool inactive);
    void removeActor(Room& room, int number);
    void enterRoom(Client* c, Session& s, Room& room, Actor& actor, Client::Message::Kind answer, bool rejoin);
    // The start of a connect or a rejoin: the client's session on the new connection,
    // connected, in the lobby or not. Null when the client has no session, or when the
    // service is unreachable or refusing (the client then hears the error).
    Session* openConnection(Client* c, std::uint64_t connection, bool inLobby);
    void lobbyChanged();
    std::shared_ptr<const RoomSnapshot> snapshot(const Room& room) const;

    // The client operations. Each answers at once whether it was taken; outcomes reach the
    // client as messages.
    void attach(Client* c);
    void detach(Client* c);
    void heartbeat(Client* c);
    void connect(Client* c, std::uint64_t connection);
    void disconnect(Client* c, std::uint64_t connection);
    void rejoin(Client* c, std::uint64_t connection, const std::string& playerName, const std::string& room,
                int number);
    void createRoom(Client* c, const std::string& playerName, const std::string& room, const RoomOptions& options);
    void joinRandom(Client* c, const std::string& playerName, const Table& expected, int maxPlayers);
    void joinRoom(Client* c, const std::string& playerName, const std::string& room);
    void leave(Client* c, bool willComeBack);
    bool raise(Client* c, std::uint8_t code, const Value& payload, const RaiseOptions& options, std::string& why);
    void changeRoom(Client* c, const Table* properties, const bool* open, const bool* visible);
    void renamePlayer(Client* c, const std::string& name);
    std::vector<RoomInfo> roomList();
};

}  // namespace platform::rt
