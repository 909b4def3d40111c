#pragma once
// What passes between a realtime client and its service: the operations a client asks for
// and the messages the service answers with. In process they are handed over as they are;
// over the network they travel as frames (wire.h). The service knows a client only by the
// link it came through, so nothing here names the sender: an operation always acts for
// the client whose link carried it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/client.h"
#include "platform/realtime/types.h"
#include "platform/realtime/value.h"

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
    enum class Kind : std::uint8_t {
        ConnectResult,     // code, text
        ConnectionError,   // code
        Disconnected,
        LobbyJoined,       // expectState: the state the client must still be in
        RoomListUpdate,    // rooms: the lobby's list (filled only over the network)
        CreateResult,      // code, text; on success number, room, ticket
        JoinRandomResult,  // as CreateResult
        JoinResult,        // as CreateResult; flag: it answers a rejoin
        LeaveResult,       // code, text
        PlayerJoined,      // room-scoped: number, player, numbers
        PlayerLeft,        // room-scoped: number, flag = inactive
        Event,             // room-scoped: number = sender, eventCode, payload
        PropertiesChanged, // room-scoped: changes, open, visible
        Debug,             // code = level, text
    };
    static constexpr std::uint8_t kKindCount = 14;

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
    // What the player must show to take his place in the room again after losing the
    // connection (a rejoin); a new one with every entry.
    std::uint64_t ticket = 0;
    PlayerInfo player;
    std::vector<int> numbers;
    Table changes;
    std::optional<bool> open;
    std::optional<bool> visible;
    std::vector<RoomInfo> rooms;
};

struct Operation {
    enum class Kind : std::uint8_t {
        Heartbeat = 1,  // the client is being serviced
        Sync,           // token: answered once everything sent before it has been handled
        Connect,        // connection
        Disconnect,     // connection
        Rejoin,         // connection, playerName, room, number, ticket
        CreateRoom,     // playerName, room, options
        JoinRandom,     // playerName, table = expected properties, maxPlayers
        JoinRoom,       // playerName, room
        Leave,          // willComeBack
        Raise,          // eventCode, payload, raise
        ChangeRoom,     // table = changed properties (when hasTable), open, visible
        Rename,         // playerName
    };
    static constexpr std::uint8_t kFirstKind = 1;
    static constexpr std::uint8_t kLastKind = 12;

    Kind kind = Kind::Heartbeat;
    std::uint32_t token = 0;
    std::uint64_t connection = 0;
    std::string playerName;
    std::string room;
    int number = 0;
    std::uint64_t ticket = 0;
    RoomOptions options;
    Table table;
    bool hasTable = false;
    int maxPlayers = 0;
    bool willComeBack = false;
    std::optional<bool> open;
    std::optional<bool> visible;
    std::uint8_t eventCode = 0;
    Value payload;
    RaiseOptions raise;
};

// What the service keeps for its clients, whatever they send: every store that grows with
// what a client does has its bound here, far above what a game needs and far below what
// could hurt the process. (Frames, names and nesting are bounded by the wire, wire.h;
// payloads by Limits below.)
namespace bounds {
// A room's listed properties, in the bytes they take on the wire: the lobby shows them to
// every session. The game lists a name (up to 1023 bytes), a type and a language.
constexpr std::size_t kMaxListedPropertiesBytes = 4 * 1024;
// A lobby session is sent only the latest room list: at most this many wait for it, and
// one waits only while nothing else does (a list that changes meanwhile replaces it).
constexpr std::size_t kRoomListsWaiting = 1;
// A room's event cache: a raise that would take it past either bound is refused. The game
// caches moves, letters and question batches until the other player has handled them.
constexpr std::size_t kMaxRoomCacheEvents = 512;
constexpr std::size_t kMaxRoomCacheBytes = 256 * 1024;
// Rooms a client has created that still live (the game has one, and a few more for the
// seconds an empty one lives on); a creation past it is refused. The rooms of clients
// that have gone count towards the service's own bound only: a creation past that is
// refused too, so that connecting again and again cannot pile rooms up either.
constexpr std::size_t kMaxRoomsPerClient = 8;
constexpr std::size_t kMaxRooms = 1024;
// The players a room may keep a place for (the game keeps one, for the invited friend).
constexpr std::size_t kMaxExpectedUsers = 8;
// The longest a room with no active player lives on, whatever its creator asked for (the
// game asks for 5 s).
constexpr std::int64_t kMaxEmptyRoomTtlMs = 60 * 1000;
// What may wait for a client over the network that does not read: past it the client is
// taken for gone and its connection closed (twice the largest frame, so one whole frame
// always fits).
constexpr std::size_t kMaxUnreadBytes = 2 * (std::size_t{1} << 20);
// A connection over the network whose client is not connected to the service (it has not
// connected yet, disconnected, or was dropped) is closed after this long, in the service's
// milliseconds: no number of silent connections keeps a client out for longer.
constexpr std::int64_t kNotJoinedTimeoutMs = 5000;
}  // namespace bounds

// The payload limits of a service, which a client checks before it raises an event or
// changes a room's properties (the service checks them again).
struct Limits {
    std::size_t maxPayloadBytes = 64 * 1024;
    int maxPayloadDepth = 16;
};

// Why an event raise or a property change would be refused under `limits`; empty when it
// would not. `limitHit` tells a payload over a limit (which the raiser also hears as a
// debug message) from an unsupported option.
struct Refusal {
    std::string why;
    bool limitHit = false;
    explicit operator bool() const { return !why.empty(); }
};
Refusal raiseRefusal(const Limits& limits, const Value& payload, const RaiseOptions& options);
Refusal propertiesRefusal(const Limits& limits, const Table& properties);

}  // namespace platform::rt
