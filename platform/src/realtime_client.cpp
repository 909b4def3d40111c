/*
 * Drives a client's realtime session as a state machine. Calls such as connect() and opJoinRoom()
 * check the state, move to a waiting state and give an Operation to the link; most outcomes come
 * back later as a Message in the inbox. service() pumps the link and feeds queued messages to
 * dispatch(), which updates the state and the room view and then calls the listener. A connection
 * number and a room epoch mark messages from an earlier connection or room, which dispatch()
 * drops. Listener callbacks run inside service(), so the owner has to keep calling it.
 */
#include <algorithm>

#include "eng/log.h"
#include "platform/realtime/link.h"
#include "platform/realtime/protocol.h"

namespace platform::rt {

using Kind = Client::Message::Kind;

// The position in this table is the numeric state, so the order must follow the state enum; a
// misplaced name makes the refusal logs report the wrong state.
const char* const kStateNames[kStateCount] = {
    "Uninitialized",
    "PeerCreated",
    "ConnectingToNameserver",
    "ConnectedToNameserver",
    "DisconnectingFromNameserver",
    "Connecting",
    "Connected",
    "WaitingForCustomAuthenticationNextStepCall",
    "Authenticated",
    "JoinedLobby",
    "DisconnectingFromMasterserver",
    "ConnectingToGameserver",
    "ConnectedToGameserver",
    "AuthenticatedOnGameServer",
    "Joining",
    "Joined",
    "Leaving",
    "Left",
    "DisconnectingFromGameserver",
    "ConnectingToMasterserver",
    "ConnectedComingFromGameserver",
    "AuthenticatedComingFromGameserver",
    "Disconnecting",
    "Disconnected",
};

namespace {

bool roomScoped(Kind k) {
    return k == Kind::PlayerJoined || k == Kind::PlayerLeft || k == Kind::Event || k == Kind::PropertiesChanged;
}

}  // namespace

const char* stateName(int state) { return state >= 0 && state < kStateCount ? kStateNames[state] : "?"; }

using OpKind = Operation::Kind;

struct Client::Impl {
    Impl(Client* self, ClientListener& l, ClientConfig c, std::unique_ptr<Link> ln)
        : listener(l), config(std::move(c)), room(self), link(std::move(ln)) {
        // Binding waits for the constructor body because the link may deliver into the inbox from
        // this moment on; an in-process link also attaches itself to the service here.
        link->bind(inbox);
    }

    ClientListener& listener;
    ClientConfig config;
    JoinedRoom room;
    Inbox inbox;                // before the link, which outlives nothing it hands messages to
    std::unique_ptr<Link> link;
    int state = PeerCreated;
    int stateBeforeJoin = Connected;
    int debugLevel = 2;
    std::string localName;
    int localNumber = 0;
    bool inService = false;
    std::uint64_t connection = 0;  // grows with every connect and disconnect
    std::uint64_t epoch = 0;       // the room membership whose messages are current
    std::string lastRoom;          // for reconnectAndRejoin(); kept in memory only
    int lastNumber = 0;
    std::uint64_t lastTicket = 0;

    bool send(const Operation& op, std::string& why) { return link->send(op, why); }
    void send(const Operation& op) {
        std::string why;
        link->send(op, why);
    }
    Operation operation(OpKind kind) const {
        Operation op;
        op.kind = kind;
        op.playerName = localName;
        return op;
    }

    void refuse(const char* op) {
        if (debugLevel >= 2) eng::log("realtime: %s refused in state %d %s", op, state, stateName(state));
    }

    void enterRoom(const Message& m) {
        state = Joined;
        epoch = m.epoch;
        localNumber = m.number;
        // Clearing first means that a message without a snapshot leaves an empty room, not the
        // previous one.
        room.reset();
        if (m.room) {
            room.name_ = m.room->name;
            room.maxPlayers_ = m.room->maxPlayers;
            room.open_ = m.room->open;
            room.visible_ = m.room->visible;
            room.players_ = m.room->players;
            room.properties_ = m.room->properties;
            room.listed_ = m.room->listed;
        }
        lastRoom = room.name_;
        lastNumber = localNumber;
        lastTicket = m.ticket;
    }

    // lastRoom, lastNumber and lastTicket are left alone, so a client that lost its connection can
    // still rejoin.
    void leaveRoomView() {
        room.reset();
        localNumber = 0;
    }

    // A number already listed, such as a player who was inactive, has its entry replaced in place.
    // A new number is sorted in: 1, 2, 4 plus 3 becomes 1, 2, 3, 4.
    void playerJoined(const PlayerInfo& p) {
        auto& ps = room.players_;
        auto it = std::find_if(ps.begin(), ps.end(), [&](const PlayerInfo& x) { return x.number == p.number; });
        if (it != ps.end()) {
            *it = p;
        } else {
            ps.push_back(p);
            std::sort(ps.begin(), ps.end(), [](const PlayerInfo& a, const PlayerInfo& b) { return a.number < b.number; });
        }
    }

    // An inactive player keeps the entry and number, for playerJoined() to replace later;
    // playerCount() skips it, but player() still finds it.
    void playerLeft(int number, bool inactive) {
        auto& ps = room.players_;
        if (inactive) {
            for (auto& p : ps)
                if (p.number == number) p.inactive = true;
        } else {
            ps.erase(std::remove_if(ps.begin(), ps.end(), [&](const PlayerInfo& p) { return p.number == number; }),
                     ps.end());
        }
    }

    // State and room are updated before the listener is called, so a callback sees the new state
    // and may start the next operation, such as opJoinRoom() from joinLobbyReturn().
    void dispatch(Message& m) {
        // If connect() took number 1 and disconnect() number 2, a late ConnectResult carrying 1
        // ends here and cannot turn Disconnecting into Connected.
        if (m.connection != connection) return;  // answers a connection that has since been closed
        // A late event from the previous room carries that room's epoch, so it cannot alter the
        // room joined since. While Leaving, room messages are dropped even if their epoch matches.
        if (roomScoped(m.kind) && (state != Joined || m.epoch != epoch)) return;
        // A loss is reported once: a link that breaks after the service already reported
        // the end of this connection adds nothing.
        const bool ended = state == PeerCreated || state == Disconnected;
        if (ended && (m.kind == Kind::ConnectionError || m.kind == Kind::Disconnected)) return;
        switch (m.kind) {
            case Kind::ConnectResult:
                state = m.code == code::Ok ? Connected : Disconnected;
                listener.connectReturn(m.code, m.text);
                break;
            case Kind::ConnectionError:
                state = Disconnected;
                leaveRoomView();
                listener.connectionErrorReturn(m.code);
                break;
            case Kind::Disconnected:
                state = Disconnected;
                leaveRoomView();
                listener.disconnectReturn();
                break;
            case Kind::LobbyJoined:
                // The message names the state it was meant for. If the client has moved on to
                // Joining, entering the lobby now would make it ignore the pending join's answer.
                if (state != m.expectState) break;
                state = JoinedLobby;
                listener.joinLobbyReturn();
                break;
            case Kind::RoomListUpdate:
                if (state == JoinedLobby) listener.onRoomListUpdate();
                break;
            case Kind::CreateResult:
            case Kind::JoinRandomResult:
            case Kind::JoinResult:
                if (state != Joining) break;
                if (m.code == code::Ok) {
                    enterRoom(m);
                } else {
                    // A refused create or random join goes back to where it began, JoinedLobby if
                    // it was started in the lobby. A refused JoinResult with the flag set ends in
                    // Connected, wherever it began.
                    state = m.kind == Kind::JoinResult && m.flag ? Connected : stateBeforeJoin;
                }
                if (m.kind == Kind::CreateResult)
                    listener.createRoomReturn(localNumber, m.code, m.text);
                else if (m.kind == Kind::JoinRandomResult)
                    listener.joinRandomRoomReturn(localNumber, m.code, m.text);
                else
                    listener.joinRoomReturn(localNumber, m.code, m.text);
                break;
            case Kind::LeaveResult:
                if (state != Leaving) break;
                state = JoinedLobby;
                leaveRoomView();
                listener.leaveRoomReturn(m.code, m.text);
                break;
            case Kind::PlayerJoined:
                playerJoined(m.player);
                listener.joinRoomEventAction(m.number, m.numbers, m.player);
                break;
            case Kind::PlayerLeft:
                playerLeft(m.number, m.flag);
                listener.leaveRoomEventAction(m.number, m.flag);
                break;
            case Kind::Event:
                listener.customEventAction(m.number, m.eventCode, m.payload);
                break;
            case Kind::PropertiesChanged:
                for (const auto& [k, v] : m.changes) room.properties_.put(k, v);
                if (m.open) room.open_ = *m.open;
                if (m.visible) room.visible_ = *m.visible;
                listener.onRoomPropertiesChange(m.changes);
                break;
            case Kind::Debug:
                if (m.code <= debugLevel) listener.debugReturn(m.code, m.text);
                break;
        }
    }
};

// --- JoinedRoom ---

int JoinedRoom::playerCount() const {
    return static_cast<int>(std::count_if(players_.begin(), players_.end(), [](const PlayerInfo& p) { return !p.inactive; }));
}

// Finds inactive players as well. The pointer leads into players_, so do not keep it across
// service(), which may grow, shrink or clear that vector.
const PlayerInfo* JoinedRoom::player(int number) const {
    for (const auto& p : players_)
        if (p.number == number) return &p;
    return nullptr;
}

void JoinedRoom::reset() {
    name_.clear();
    maxPlayers_ = 0;
    open_ = false;
    visible_ = false;
    players_.clear();
    properties_.clear();
    listed_.clear();
}

void JoinedRoom::setIsOpen(bool open) { client_->roomChanged(nullptr, &open, nullptr); }
void JoinedRoom::setIsVisible(bool visible) { client_->roomChanged(nullptr, nullptr, &visible); }

void JoinedRoom::setCustomProperty(const std::string& key, Value value) {
    Table t;
    t.put(key, std::move(value));
    client_->roomChanged(&t, nullptr, nullptr);
}

void JoinedRoom::setCustomProperties(const Table& changes) { client_->roomChanged(&changes, nullptr, nullptr); }

// --- Client ---

Client::Client(ClientListener& listener, ClientConfig config, std::shared_ptr<Service> service)
    : Client(listener, config, service ? inProcessLink(std::move(service)) : defaultLink(config.serviceAddress)) {}

// The constructor above passes config as a copy, because the same argument list also reads
// config.serviceAddress and the order of evaluation is not fixed.
Client::Client(ClientListener& listener, ClientConfig config, std::unique_ptr<Link> link)
    : impl_(std::make_unique<Impl>(this, listener, std::move(config), std::move(link))) {}

Client::~Client() = default;

// Changes the local room at once and then tells the service, so the caller reads back the new
// values without waiting. Outside a room the call does nothing.
void Client::roomChanged(const Table* properties, const bool* open, const bool* visible) {
    auto& d = *impl_;
    if (d.state != Joined || !d.room.valid()) return;
    if (properties) {
        // The limits are checked against the table as it would be after the change, so a small
        // change can be refused because of what the room already holds. Working on a copy leaves
        // the room untouched then.
        Table merged = d.room.properties_;
        for (const auto& [k, v] : *properties) merged.put(k, v);
        if (auto refusal = propertiesRefusal(d.link->limits(), merged)) {
            eng::log("realtime: room properties not changed: %s", refusal.why.c_str());
            return;
        }
        d.room.properties_ = std::move(merged);
    }
    if (open) d.room.open_ = *open;
    if (visible) d.room.visible_ = *visible;
    Operation op = d.operation(OpKind::ChangeRoom);
    if (properties) {
        // Sends just the changed keys; sending the merged table would also write back keys another
        // player may have changed meanwhile.
        op.table = *properties;
        op.hasTable = true;
    }
    if (open) op.open = *open;
    if (visible) op.visible = *visible;
    d.send(op);
}

void Client::service() {
    auto& d = *impl_;
    // A callback that calls service() again returns here, so one message is not dispatched in the
    // middle of another.
    if (d.inService) return;
    d.inService = true;
    // The destructor clears the flag even if a callback throws; a flag left set would turn later
    // service() calls into no-ops.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{d.inService};
    d.link->service();
    // Only what arrived before this call: answers to operations made from the callbacks
    // below wait for the next service().
    std::size_t n = d.inbox.size();
    // With 3 messages queued, an operation made in the first callback may add its answer as a
    // fourth, which stays for the next call. Callbacks that keep sending thus cannot keep this
    // loop running.
    while (n-- > 0 && !d.inbox.empty()) {
        Message m = d.inbox.pop();
        d.dispatch(m);
    }
}

int Client::state() const { return impl_->state; }
bool Client::inLobby() const { return impl_->state == JoinedLobby; }
bool Client::inRoom() const { return impl_->state == Joined; }
void Client::setDebugOutputLevel(int level) { impl_->debugLevel = level; }
int Client::debugOutputLevel() const { return impl_->debugLevel; }
const std::string& Client::localPlayerName() const { return impl_->localName; }

void Client::setLocalPlayerName(const std::string& name) {
    impl_->localName = name;
    if (impl_->state == Joined) {
        for (auto& p : impl_->room.players_)
            if (p.number == impl_->localNumber) p.name = name;
        impl_->send(impl_->operation(OpKind::Rename));
    }
}

int Client::localPlayerNumber() const { return impl_->localNumber; }

bool Client::connect() {
    auto& d = *impl_;
    if (d.state != PeerCreated && d.state != Disconnected) {
        d.refuse("connect");
        return false;
    }
    d.state = ConnectingToNameserver;
    Operation op = d.operation(OpKind::Connect);
    op.connection = ++d.connection;
    d.send(op);
    return true;
}

bool Client::disconnect() {
    auto& d = *impl_;
    // This range check relies on the order of the states: those from ConnectingToNameserver up to,
    // but not including, Disconnecting can be broken off.
    if (d.state < ConnectingToNameserver || d.state >= Disconnecting) {
        d.refuse("disconnect");
        return false;
    }
    d.state = Disconnecting;
    Operation op = d.operation(OpKind::Disconnect);
    op.connection = ++d.connection;
    d.send(op);
    return true;
}

// Goes from Disconnected straight to Joining, since one Rejoin operation both opens the connection
// and asks for the room. Until a room has been entered, lastRoom is empty and the call is refused.
bool Client::reconnectAndRejoin() {
    auto& d = *impl_;
    if (d.state != Disconnected || d.lastRoom.empty()) {
        d.refuse("reconnectAndRejoin");
        return false;
    }
    d.state = Joining;
    d.stateBeforeJoin = Connected;
    Operation op = d.operation(OpKind::Rejoin);
    op.connection = ++d.connection;
    op.room = d.lastRoom;
    op.number = d.lastNumber;
    op.ticket = d.lastTicket;
    d.send(op);
    return true;
}

bool Client::opCreateRoom(const std::string& name, const RoomOptions& options) {
    auto& d = *impl_;
    if (d.state != Connected && d.state != JoinedLobby) {
        d.refuse("opCreateRoom");
        return false;
    }
    // Saved before the state is overwritten, because dispatch() needs it if the create is refused.
    // Being in Joining also blocks a second create or join meanwhile.
    d.stateBeforeJoin = d.state;
    d.state = Joining;
    Operation op = d.operation(OpKind::CreateRoom);
    op.room = name;
    op.options = options;
    d.send(op);
    return true;
}

bool Client::opJoinRandomRoom(const Table& expectedProperties, int maxPlayers, Matchmaking, const std::string&,
                              const std::string&, const std::vector<std::string>&) {
    auto& d = *impl_;
    if (d.state != Connected && d.state != JoinedLobby) {
        d.refuse("opJoinRandomRoom");
        return false;
    }
    d.stateBeforeJoin = d.state;
    d.state = Joining;
    Operation op = d.operation(OpKind::JoinRandom);
    op.table = expectedProperties;
    op.maxPlayers = maxPlayers;
    d.send(op);
    return true;
}

bool Client::opJoinRoom(const std::string& name) {
    auto& d = *impl_;
    if (d.state != Connected && d.state != JoinedLobby) {
        d.refuse("opJoinRoom");
        return false;
    }
    d.stateBeforeJoin = d.state;
    d.state = Joining;
    Operation op = d.operation(OpKind::JoinRoom);
    op.room = name;
    d.send(op);
    return true;
}

// The room view stays readable while Leaving and is cleared when the LeaveResult is dispatched,
// just before leaveRoomReturn().
bool Client::opLeaveRoom(bool willComeBack) {
    auto& d = *impl_;
    if (d.state != Joined) {
        d.refuse("opLeaveRoom");
        return false;
    }
    d.state = Leaving;
    Operation op = d.operation(OpKind::Leave);
    op.willComeBack = willComeBack;
    d.send(op);
    return true;
}

// Gives its verdict at once, unlike the other operations: false means the event was not taken. A
// remote link's send() returns true without waiting for the service, so true is no proof of
// delivery.
bool Client::opRaiseEvent(bool, const Value& payload, std::uint8_t eventCode, const RaiseOptions& options) {
    auto& d = *impl_;
    if (d.state != Joined) {
        d.refuse("opRaiseEvent");
        return false;
    }
    std::string why;
    if (auto refusal = raiseRefusal(d.link->limits(), payload, options)) {
        // Refused here as the service would refuse it, and heard of the same way.
        why = refusal.why;
        if (refusal.limitHit) {
            Message m;
            m.kind = Kind::Debug;
            // dispatch() drops messages with a different connection number, so this one needs the
            // current number to reach debugReturn() at a later service().
            m.connection = d.connection;
            m.code = 1;
            m.text = "event " + std::to_string(eventCode) + " refused: " + why;
            d.inbox.push(std::move(m));
        }
    } else {
        Operation op = d.operation(OpKind::Raise);
        op.eventCode = eventCode;
        op.payload = payload;
        op.raise = options;
        if (d.send(op, why)) return true;
    }
    if (d.debugLevel >= 1) eng::log("realtime: event %d not sent: %s", eventCode, why.c_str());
    return false;
}

JoinedRoom& Client::joinedRoom() { return impl_->room; }
const JoinedRoom& Client::joinedRoom() const { return impl_->room; }

// An in-process link asks the service at the moment of the call; a remote link returns the last
// list it received.
std::vector<RoomInfo> Client::roomList() const {
    if (impl_->state != JoinedLobby) return {};
    return impl_->link->roomList();
}

const ClientConfig& Client::config() const { return impl_->config; }
Link& Client::link() const { return *impl_->link; }

}  // namespace platform::rt
