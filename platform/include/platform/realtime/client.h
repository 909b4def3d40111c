#pragma once
// The realtime client: one connection to the realtime service, at most one joined room.
//
// Operations answer whether they were accepted; an operation called in a state where it
// makes no sense answers false, changes nothing and brings no callback. An accepted
// operation goes to the service through the client's link (link.h): a service in the same
// process acts on it at once, a service over the network when it arrives, and either way
// in the order the operations were made. Their outcome arrives as callbacks of the
// ClientListener, and only inside service(): each service() delivers what had arrived
// before it began (what its own callbacks cause waits for the next one). A service()
// called from inside a callback does nothing.
//
// The client must be serviced regularly: a client whose service() is not called for the
// service's time-out is treated as dropped (its player becomes inactive in the room) and
// hears of it, once, at its next service(). Over the network a broken connection is such a
// loss too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/listener.h"
#include "platform/realtime/types.h"
#include "platform/realtime/value.h"

namespace platform::rt {

class Client;
class Link;
class Service;

// The client's copy of the room it is in. Outside a room (any state but Joined) it reads
// empty, and its setters do nothing. Changes made here reach the service at once (so
// matchmaking sees them before any later operation of this client) and the other players
// as onRoomPropertiesChange.
class JoinedRoom {
public:
    bool valid() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    // Active players (those who have not lost the connection).
    int playerCount() const;
    int maxPlayers() const { return maxPlayers_; }
    bool isOpen() const { return open_; }
    bool isVisible() const { return visible_; }
    // Every player in ascending number, inactive ones included.
    const std::vector<PlayerInfo>& players() const { return players_; }
    const PlayerInfo* player(int number) const;
    const Table& customProperties() const { return properties_; }
    const std::vector<std::string>& listedProperties() const { return listed_; }

    void setIsOpen(bool open);
    void setIsVisible(bool visible);
    // Merges the given keys into the room's properties.
    void setCustomProperty(const std::string& key, Value value);
    void setCustomProperties(const Table& changes);

private:
    friend class Client;
    explicit JoinedRoom(Client* owner) : client_(owner) {}
    void reset();

    Client* client_;
    std::string name_;
    int maxPlayers_ = 0;
    bool open_ = false;
    bool visible_ = false;
    std::vector<PlayerInfo> players_;
    Table properties_;
    std::vector<std::string> listed_;
};

class Client {
public:
    // Reaches `service` in this process; without one, what defaultLink() picks for
    // config.serviceAddress (link.h): the process's shared service (Service::shared())
    // unless none is in place and the environment or the deployment names a service front.
    Client(ClientListener& listener, ClientConfig config, std::shared_ptr<Service> service = nullptr);
    // Reaches the service through `link`.
    Client(ClientListener& listener, ClientConfig config, std::unique_ptr<Link> link);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Delivers what has arrived (see above) and keeps the connection alive.
    void service();

    int state() const;
    bool inLobby() const;
    bool inRoom() const;

    void setDebugOutputLevel(int level);
    int debugOutputLevel() const;

    const std::string& localPlayerName() const;
    void setLocalPlayerName(const std::string& name);
    // The local player's number in the joined room; 0 outside a room.
    int localPlayerNumber() const;

    // From PeerCreated or Disconnected. Answer: connectReturn (then joinLobbyReturn), or
    // connectionErrorReturn(code::ConnectFailed) when the service cannot be reached.
    bool connect();
    // From any connecting or connected state. Answer: disconnectReturn. A player in a room
    // stays there as inactive.
    bool disconnect();
    // From Disconnected, when a room was joined before: back into it with the same number.
    // Answer: joinRoomReturn.
    bool reconnectAndRejoin();

    // From Connected or JoinedLobby. The answers come before the own joinRoomEventAction.
    bool opCreateRoom(const std::string& name, const RoomOptions& options);
    // Joins the oldest visible, open, not full room whose listed properties hold every
    // expected one with the same type and value; code::NoMatchFound when none does.
    bool opJoinRandomRoom(const Table& expectedProperties, int maxPlayers = 0,
                          Matchmaking mode = Matchmaking::Serial, const std::string& lobbyName = "",
                          const std::string& sqlFilter = "", const std::vector<std::string>& expectedUsers = {});
    bool opJoinRoom(const std::string& name);
    // From Joined. willComeBack true leaves the player in the room as inactive.
    // Answer: leaveRoomReturn, once back in the lobby.
    bool opLeaveRoom(bool willComeBack = false);
    // From Joined. Refused (false) when the caching option is not one of 0, 4, 6, or the
    // payload is over the service's size or depth limit.
    bool opRaiseEvent(bool reliable, const Value& payload, std::uint8_t eventCode, const RaiseOptions& options = {});

    JoinedRoom& joinedRoom();
    const JoinedRoom& joinedRoom() const;
    // The lobby's list of visible rooms (empty outside the lobby).
    std::vector<RoomInfo> roomList() const;

    const ClientConfig& config() const;
    Link& link() const;

    struct Message;  // what the service hands the client (protocol.h)

private:
    friend class JoinedRoom;
    struct Impl;
    void roomChanged(const Table* properties, const bool* open, const bool* visible);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::rt
