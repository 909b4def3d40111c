#pragma once
// Client states, answer codes, room options and event options of the realtime service.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime/value.h"

namespace platform::rt {

// Client states, numbered as the game's logs and screens expect them.
enum State : int {
    Uninitialized = 0,
    PeerCreated = 1,
    ConnectingToNameserver = 2,
    ConnectedToNameserver = 3,
    DisconnectingFromNameserver = 4,
    Connecting = 5,
    Connected = 6,
    WaitingForCustomAuthenticationNextStepCall = 7,
    Authenticated = 8,
    JoinedLobby = 9,
    DisconnectingFromMasterserver = 10,
    ConnectingToGameserver = 11,
    ConnectedToGameserver = 12,
    AuthenticatedOnGameServer = 13,
    Joining = 14,
    Joined = 15,
    Leaving = 16,
    Left = 17,
    DisconnectingFromGameserver = 18,
    ConnectingToMasterserver = 19,
    ConnectedComingFromGameserver = 20,
    AuthenticatedComingFromGameserver = 21,
    Disconnecting = 22,
    Disconnected = 23,
};
constexpr int kStateCount = 24;

// The states' names by number ("Joined" is kStateNames[15]).
extern const char* const kStateNames[kStateCount];
// The state's name; "?" outside 0..23.
const char* stateName(int state);

// Answer codes of the service.
namespace code {
constexpr int Ok = 0;
// A generic failure; the text says which (a rejoin of a player the room does not know
// answers this with a text beginning "unknown actor").
constexpr int Failed = -1;
// No room fits a random join.
constexpr int NoMatchFound = 32760;
// Room-level refusals.
constexpr int RoomNameTaken = 32701;
constexpr int RoomFull = 32702;
constexpr int RoomClosed = 32703;
constexpr int RoomNotFound = 32704;
// Connection-level reports (connectionErrorReturn).
constexpr int ConnectFailed = 1023;   // the service could not be reached: nothing to retry
constexpr int ConnectionLost = 1030;  // an established connection dropped or timed out
}  // namespace code

constexpr const char* kUnknownActorText = "unknown actor";

enum class Protocol { Tcp, Udp };
enum class RegionSelection { Default, Select, Best };
enum class Matchmaking { Serial };

struct ClientConfig {
    std::string appId;
    std::string appVersion = "1.0";
    Protocol protocol = Protocol::Tcp;
    bool lobbyStats = false;
    RegionSelection region = RegionSelection::Default;
    // "host:port" of a service front to reach over TCP; empty: the in-process service.
    // The environment variable named in link.h overrides it.
    std::string serviceAddress;
};

struct RoomOptions {
    bool visible = true;
    bool open = true;
    int maxPlayers = 0;               // 0: no limit
    Table customProperties;           // keyed by texts
    std::vector<std::string> listedProperties;  // keys the lobby shows and random joins match
    // How long a player who lost the connection stays in the room as inactive: 0 removes
    // him at once, a negative value keeps him for as long as the room lives.
    std::int64_t playerTtlMs = 0;
    // How long a room with no active player lives on.
    std::int64_t emptyRoomTtlMs = 0;
    std::string lobbyName;            // "" is the default lobby, the only one kept
    // Players the room keeps a place for, by player name: while one of them is not in the
    // room, no one else may take the last places (a random join passes the room by, a
    // join by name finds it full).
    std::vector<std::string> expectedUsers;
};

// Event caching options (the values the game's protocol uses).
namespace caching {
constexpr int DoNotCache = 0;
constexpr int AddToRoomCache = 4;
constexpr int RemoveFromRoomCache = 6;
}  // namespace caching

enum class Receivers { Others, All };

struct RaiseOptions {
    int channel = 0;
    int caching = caching::DoNotCache;
    Receivers receivers = Receivers::Others;
    std::vector<int> targetPlayers;   // when not empty, only these players receive it
    int interestGroup = 0;
    int webFlags = 0;
    // With RemoveFromRoomCache: only cached events of these senders go (empty: every sender).
    std::vector<int> cacheSenders;
};

struct PlayerInfo {
    int number = 0;
    std::string name;
    bool inactive = false;
    bool operator==(const PlayerInfo& o) const {
        return number == o.number && name == o.name && inactive == o.inactive;
    }
};

// One entry of the lobby's room list: only the properties the room lists.
struct RoomInfo {
    std::string name;
    Table listedProperties;
    int playerCount = 0;
    int maxPlayers = 0;
    bool open = true;
};

}  // namespace platform::rt
