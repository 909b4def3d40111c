#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "eng/director.h"
#include "eng/log.h"
#include "platform/realtime/link.h"
#include "realtime_internal.h"

namespace platform::rt {

using Kind = Client::Message::Kind;

namespace {

// Returns a reference to the one static pointer, so shared and setShared work on the same slot. It
// is created on first use, which avoids depending on the order of static initialisation.
std::shared_ptr<Service>& sharedSlot() {
    static std::shared_ptr<Service> s;
    return s;
}

Client::Message message(Kind kind) {
    Client::Message m;
    m.kind = kind;
    return m;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The service's side of a client in this process; null for a client over the network.
Peer* peerOf(const Client& client) { return dynamic_cast<Peer*>(&client.link()); }

}  // namespace

// --- Public surface ---

Service::Service(Clock clock) : impl_(std::make_unique<Impl>()) { setClock(std::move(clock)); }

// Defined here because the owning pointer can destroy Impl only where Impl is a complete type.
Service::~Service() = default;

std::shared_ptr<Service> Service::shared() {
    auto& s = sharedSlot();
    // The game's service runs on the device's virtual time: tests that advance the game's
    // clock advance the service's with it, and it keeps running while the game is paused
    // or in the background, so a client nobody services then is dropped by time-out.
    if (!s) s = std::make_shared<Service>([] { return eng::Director::instance().deviceTimeMicros() / 1000; });
    return s;
}

// Passing null empties the slot; the next shared() then builds a fresh service with no rooms or
// sessions. hasShared looks without creating one.
void Service::setShared(std::shared_ptr<Service> service) { sharedSlot() = std::move(service); }
bool Service::hasShared() { return sharedSlot() != nullptr; }

// An empty clock is replaced by a steady one that counts milliseconds from this call. Times
// already stored in sessions and rooms are not converted, so they will be compared with readings
// of the new clock.
void Service::setClock(Clock clock) {
    if (!clock) {
        auto start = std::chrono::steady_clock::now();
        clock = [start] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        };
    }
    impl_->clock = std::move(clock);
}

std::int64_t Service::now() const { return impl_->now(); }
void Service::setReachable(bool reachable) { impl_->reachable = reachable; }
// Code 0 means no refusal: openConnection turns connections away only while the code is non-zero.
// Clients already connected are not touched.
void Service::setConnectRefusal(int code, const std::string& text) {
    impl_->refusalCode = code;
    impl_->refusalText = text;
}
void Service::setClientTimeoutMs(std::int64_t ms) { impl_->timeoutMs = ms; }
std::int64_t Service::clientTimeoutMs() const { return impl_->timeoutMs; }
// This answer is used when a rejoin finds its room deleted. A plain join of an unknown room
// answers RoomNotFound instead.
void Service::setRoomGoneAnswer(int code, const std::string& text) {
    impl_->goneCode = code;
    impl_->goneText = text;
}
void Service::setMaxPayloadBytes(std::size_t bytes) { impl_->limits.maxPayloadBytes = bytes; }
void Service::setMaxPayloadDepth(int depth) { impl_->limits.maxPayloadDepth = depth; }
// Acts like a time-out: the client is told ConnectionLost and its place may be kept. A client over
// the network has no Peer here, so nothing happens for it.
void Service::cutConnection(const Client& client) {
    if (auto p = peerOf(client)) impl_->drop(p, true);
}
// With no caller to exempt, every connected session is held to the time-out.
void Service::update() { impl_->update(nullptr); }

std::optional<Service::RoomView> Service::room(const std::string& name) const {
    auto r = impl_->findRoom(name);
    if (!r) return std::nullopt;
    RoomView v;
    v.name = r->name;
    v.visible = r->options.visible;
    v.open = r->options.open;
    v.maxPlayers = r->options.maxPlayers;
    v.customProperties = r->options.customProperties;
    v.listedProperties = r->options.listedProperties;
    for (const auto& a : r->actors) v.players.push_back(PlayerInfo{a.number, a.name, !a.active()});
    v.cache = r->cache;
    v.playerTtlMs = r->options.playerTtlMs;
    v.emptyRoomTtlMs = r->options.emptyRoomTtlMs;
    v.expectedUsers = r->options.expectedUsers;
    return v;
}

std::vector<std::string> Service::roomNames() const {
    std::vector<std::string> out;
    for (const auto& r : impl_->rooms) out.push_back(r.name);
    return out;
}

bool Service::isConnected(const Client& client) const {
    auto p = peerOf(client);
    auto s = p ? impl_->session(p) : nullptr;
    return s && s->connected;
}

std::size_t Service::connectedCount() const {
    return static_cast<std::size_t>(std::count_if(impl_->sessions.begin(), impl_->sessions.end(),
                                                  [](const auto& entry) { return entry.second.connected; }));
}

// --- Rooms ---

int Service::Impl::Room::activeCount() const {
    return static_cast<int>(std::count_if(actors.begin(), actors.end(), [](const Actor& a) { return a.active(); }));
}

Service::Impl::Actor* Service::Impl::Room::actor(int number) {
    for (auto& a : actors)
        if (a.number == number) return &a;
    return nullptr;
}

// --- Internals ---

std::int64_t Service::Impl::now() const { return clock(); }

// The pointer refers to an entry inside sessions, so do not hold it across attach or detach.
Service::Impl::Session* Service::Impl::session(Peer* c) {
    for (auto& [peer, s] : sessions)
        if (peer == c) return &s;
    return nullptr;
}

// update can erase rooms and shift the others, so operations call update first and look the room
// up afterwards. Keep that order.
Service::Impl::Room* Service::Impl::findRoom(const std::string& name) {
    for (auto& r : rooms)
        if (r.name == name) return &r;
    return nullptr;
}

// Does not ask whether the session is connected, because drop and disconnect send their last
// message after the connection has been marked closed. Messages to a peer without a session are
// discarded.
void Service::Impl::push(Peer* c, Client::Message m) {
    auto s = session(c);
    if (!s) return;
    m.connection = s->connection;
    m.epoch = s->epoch;
    c->deliver(std::move(m));
}

void Service::Impl::pushDebug(Peer* c, int level, const std::string& text) {
    auto m = message(Kind::Debug);
    m.code = level;
    m.text = text;
    push(c, std::move(m));
}

// The updating flag makes a nested call return at once, so the lists walked here are not changed
// by a second pass. The caller's session is exempt from the time-out; heartbeat checks that one
// itself.
void Service::Impl::update(Peer* caller) {
    if (updating) return;
    updating = true;
    const std::int64_t t = now();
    for (auto& [peer, s] : sessions) {
        // The comparison is strict: with a limit of 10000 ms, a silence of exactly 10000 survives
        // and 10001 is dropped. Only heartbeat and openConnection renew lastService, so other
        // operations do not extend it.
        if (peer != caller && s.connected && t - s.lastService > timeoutMs) drop(peer, true);
    }
    for (auto& room : rooms) {
        // With 0, places are not kept in the first place. A negative value keeps them without
        // expiry, since actorGone tests for non-zero and this line skips them.
        if (room.options.playerTtlMs <= 0) continue;
        // Numbers are collected first because actorGone erases from room.actors, which would break
        // the loop that is reading it.
        std::vector<int> expired;
        for (const auto& a : room.actors)
            if (!a.active() && t - a.inactiveSince >= room.options.playerTtlMs) expired.push_back(a.number);
        for (int nr : expired) actorGone(room, nr, false);
    }
    const auto before = rooms.size();
    // Kept places do not hold a room open. With playerTtlMs 60000 and emptyRoomTtlMs 10000, the
    // room is deleted 10 seconds after its last active player went, and a later rejoin gets the
    // room-gone answer.
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(),
                               [t](const Room& r) {
                                   return r.activeCount() == 0 && r.emptySince &&
                                          t - *r.emptySince >= r.options.emptyRoomTtlMs;
                               }),
                rooms.end());
    if (rooms.size() != before) lobbyChanged();
    updating = false;
}

// A second call for the same session does nothing, because the first one cleared connected.
// actorGone needs the session's room and number, so it must run before they are reset. report is
// false when the client asked to disconnect or is being detached.
void Service::Impl::drop(Peer* c, bool report) {
    auto s = session(c);
    if (!s || !s->connected) return;
    if (!s->room.empty()) {
        if (auto room = findRoom(s->room)) actorGone(*room, s->number, true);
    }
    s->connected = false;
    s->inLobby = false;
    s->room.clear();
    s->number = 0;
    if (report) {
        auto m = message(Kind::ConnectionError);
        m.code = code::ConnectionLost;
        push(c, std::move(m));
    }
}

void Service::Impl::removeActor(Room& room, int number) {
    room.actors.erase(std::remove_if(room.actors.begin(), room.actors.end(),
                                     [number](const Actor& a) { return a.number == number; }),
                      room.actors.end());
    uncache(room, [number](const CachedEvent& e) { return e.sender == number; });
}

void Service::Impl::cacheEvent(Room& room, CachedEvent event) {
    room.cacheBytes += event.payload.wireSize();
    room.cache.push_back(std::move(event));
}

void Service::Impl::uncache(Room& room, const std::function<bool(const CachedEvent&)>& which) {
    for (const auto& e : room.cache)
        if (which(e)) room.cacheBytes -= e.payload.wireSize();
    room.cache.erase(std::remove_if(room.cache.begin(), room.cache.end(), which), room.cache.end());
}

std::uint64_t Service::Impl::drawTicket() {
    std::uint64_t ticket = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&ticket);
    std::size_t got = 0;
    while (got < sizeof ticket) {
        const ssize_t n = ::getrandom(bytes + got, sizeof ticket - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Without the system's random source no ticket could be trusted: a service
            // that cannot keep rejoins safe does not run on.
            eng::log("realtime service: ERROR: no random source for rejoin tickets (errno %d)", errno);
            std::abort();
        }
        got += static_cast<std::size_t>(n);
    }
    return ticket;
}

std::string Service::Impl::roomCountRefusal(Peer* c) const {
    if (rooms.size() >= bounds::kMaxRooms)
        return "the service holds " + std::to_string(rooms.size()) + " rooms, the most it may";
    const auto mine = static_cast<std::size_t>(
        std::count_if(rooms.begin(), rooms.end(), [c](const Room& r) { return r.creator == c; }));
    if (mine < bounds::kMaxRoomsPerClient) return {};
    return "this client already has " + std::to_string(mine) + " rooms, the most it may have";
}

std::string Service::Impl::roomBoundsRefusal(const RoomOptions& options, const Table& properties) {
    std::size_t bytes = 0;
    for (const auto& key : options.listedProperties) {
        bytes += key.size();
        if (auto v = properties.find(key)) bytes += v->wireSize();
    }
    if (options.expectedUsers.size() > bounds::kMaxExpectedUsers)
        return std::to_string(options.expectedUsers.size()) + " expected users, more than " +
               std::to_string(bounds::kMaxExpectedUsers);
    if (bytes <= bounds::kMaxListedPropertiesBytes) return {};
    return "listed properties of " + std::to_string(bytes) + " bytes over the limit of " +
           std::to_string(bounds::kMaxListedPropertiesBytes);
}

bool Service::Impl::hasPlaceFor(const Room& room, const std::string& playerName) {
    const auto& expected = room.options.expectedUsers;
    const auto inRoom = [&room](const std::string& name) {
        return std::any_of(room.actors.begin(), room.actors.end(), [&](const Actor& a) { return a.name == name; });
    };
    if (std::find(expected.begin(), expected.end(), playerName) != expected.end() && !inRoom(playerName))
        return room.options.maxPlayers <= 0 || static_cast<int>(room.actors.size()) < room.options.maxPlayers;
    if (room.options.maxPlayers <= 0) return true;
    const auto kept = static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                     [&](const std::string& name) { return !inRoom(name); }));
    return static_cast<int>(room.actors.size()) + kept < room.options.maxPlayers;
}

// Ends a player's presence, either by keeping the place for a rejoin or by removing it. After an
// earlier disconnect, expiry comes through here again with inactive false, so the others get a
// second PlayerLeft, this time with the flag cleared.
void Service::Impl::actorGone(Room& room, int number, bool inactive) {
    auto a = room.actor(number);
    if (!a) return;
    const bool keep = inactive && room.options.playerTtlMs != 0;
    if (keep) {
        a->peer = nullptr;
        a->inactiveSince = now();
    } else {
        // This erases the entry that a points to; a must not be used after it.
        removeActor(room, number);
    }
    for (const auto& other : room.actors) {
        if (!other.active() || other.number == number) continue;
        auto m = message(Kind::PlayerLeft);
        m.number = number;
        m.flag = keep;
        push(other.peer, std::move(m));
    }
    // emptySince is set once and kept, so a kept place that expires later does not restart the
    // countdown to deleting the room.
    if (room.activeCount() == 0 && !room.emptySince) room.emptySince = now();
    lobbyChanged();
}

std::shared_ptr<const RoomSnapshot> Service::Impl::snapshot(const Room& room) const {
    auto snap = std::make_shared<RoomSnapshot>();
    snap->name = room.name;
    snap->maxPlayers = room.options.maxPlayers;
    snap->open = room.options.open;
    snap->visible = room.options.visible;
    for (const auto& a : room.actors) snap->players.push_back(PlayerInfo{a.number, a.name, !a.active()});
    snap->properties = room.options.customProperties;
    snap->listed = room.options.listedProperties;
    return snap;
}

void Service::Impl::enterRoom(Peer* c, Session& s, Room& room, Actor& actor, Kind answer, bool rejoin) {
    s.room = room.name;
    s.number = actor.number;
    s.epoch = nextEpoch++;
    s.inLobby = false;
    room.emptySince.reset();
    actor.ticket = drawTicket();

    auto m = message(answer);
    m.code = code::Ok;
    m.number = actor.number;
    m.room = snapshot(room);
    m.flag = rejoin;
    m.ticket = actor.ticket;
    push(c, std::move(m));

    std::vector<int> numbers;
    for (const auto& a : room.actors) numbers.push_back(a.number);
    const PlayerInfo info{actor.number, actor.name, false};
    for (const auto& a : room.actors) {
        if (!a.active()) continue;
        auto j = message(Kind::PlayerJoined);
        j.number = actor.number;
        j.player = info;
        j.numbers = numbers;
        push(a.peer, std::move(j));
    }
    for (const auto& e : room.cache) {
        if (e.sender == actor.number) continue;
        auto ev = message(Kind::Event);
        ev.number = e.sender;
        ev.eventCode = e.code;
        ev.payload = e.payload;
        push(c, std::move(ev));
    }
    lobbyChanged();
}

// Sends a bare signal to peers in the lobby; the list itself is built by roomList.
void Service::Impl::lobbyChanged() {
    for (auto& [peer, s] : sessions) {
        if (s.connected && s.inLobby) push(peer, message(Kind::RoomListUpdate));
    }
}

// --- Client operations ---

void Service::Impl::attach(Peer* c) {
    // Attaching twice keeps the existing session and its state.
    if (!session(c)) sessions.emplace_back(c, Session{});
}

void Service::Impl::detach(Peer* c) {
    drop(c, false);
    for (auto& room : rooms) {
        if (room.creator == c) room.creator = nullptr;
        for (auto& a : room.actors)
            if (a.peer == c) a.peer = nullptr;
    }
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [c](const auto& p) { return p.first == c; }),
                   sessions.end());
}

void Service::Impl::heartbeat(Peer* c) {
    auto s = session(c);
    if (s) {
        // Checked before lastService is renewed, since update skips the caller. A late heartbeat
        // therefore drops its own session, and renewing the time afterwards does not reconnect it.
        if (s->connected && now() - s->lastService > timeoutMs) drop(c, true);
        s->lastService = now();
    }
    update(c);
}

// Common start of connect and rejoin. It returns null when the attempt was turned away, in which
// case the reason has already been pushed, or when the peer has no session. Being unreachable is
// tested before the refusal.
Service::Impl::Session* Service::Impl::openConnection(Peer* c, std::uint64_t connection, bool inLobby) {
    update(c);
    auto s = session(c);
    if (!s) return nullptr;
    // Stored before anything is pushed, so that even a refusal carries the number of the attempt
    // it answers.
    s->connection = connection;
    if (!reachable) {
        auto m = message(Kind::ConnectionError);
        m.code = code::ConnectFailed;
        push(c, std::move(m));
        return nullptr;
    }
    if (refusalCode != 0) {
        auto m = message(Kind::ConnectResult);
        m.code = refusalCode;
        m.text = refusalText;
        push(c, std::move(m));
        return nullptr;
    }
    s->connected = true;
    s->inLobby = inLobby;
    s->lastService = now();
    return s;
}

void Service::Impl::connect(Peer* c, std::uint64_t connection) {
    if (!openConnection(c, connection, true)) return;
    push(c, message(Kind::ConnectResult));
    auto lobby = message(Kind::LobbyJoined);
    lobby.expectState = Connected;
    push(c, std::move(lobby));
    push(c, message(Kind::RoomListUpdate));
}

// Disconnected is sent even if the session was already closed. The new connection number is stored
// first, so that message carries it. As with a lost connection, the player's place is kept when
// the room allows it.
void Service::Impl::disconnect(Peer* c, std::uint64_t connection) {
    auto s = session(c);
    if (!s) return;
    drop(c, false);
    s->connection = connection;
    push(c, message(Kind::Disconnected));
    update(c);
}

// Opens a connection outside the lobby and takes back a kept place in one step. openConnection
// runs update first, so an expired place is gone before the lookup: with playerTtlMs 5000 and a
// disconnect at 1000, a rejoin at 5999 can succeed and one at 6000 fails. After a failed rejoin
// the session stays connected, in neither a room nor the lobby.
void Service::Impl::rejoin(Peer* c, const Operation& op) {
    auto s = openConnection(c, op.connection, false);
    if (!s) return;
    auto room = findRoom(op.room);
    if (!room) {
        auto m = message(Kind::JoinResult);
        m.code = goneCode;
        m.text = goneText;
        m.flag = true;
        push(c, std::move(m));
        return;
    }
    // The ticket is what proves the place is the rejoiner's: a number alone could be anyone's.
    auto actor = room->actor(op.number);
    // An expired place, one in use and a wrong ticket get the same answer, so the text does not
    // tell which it was.
    if (!actor || actor->active() || actor->ticket != op.ticket) {
        auto m = message(Kind::JoinResult);
        m.code = code::Failed;
        m.text = std::string(kUnknownActorText) + " " + std::to_string(op.number) + " in room " + op.room;
        m.flag = true;
        push(c, std::move(m));
        return;
    }
    actor->peer = c;
    actor->name = op.playerName;
    enterRoom(c, *s, *room, *actor, Kind::JoinResult, true);
}

void Service::Impl::createRoom(Peer* c, const std::string& playerName, const std::string& roomName,
                               const RoomOptions& options) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected) return;
    std::string name = roomName.empty() ? "room-" + std::to_string(nextSerial) : roomName;
    if (findRoom(name)) {
        auto m = message(Kind::CreateResult);
        m.code = code::RoomNameTaken;
        m.text = "a room named " + name + " exists";
        push(c, std::move(m));
        return;
    }
    std::string refused = propertiesRefusal(limits, options.customProperties).why;
    if (refused.empty()) refused = roomBoundsRefusal(options, options.customProperties);
    if (!refused.empty()) refused = "room properties refused: " + refused;
    if (refused.empty()) refused = roomCountRefusal(c);
    if (!refused.empty()) {
        auto m = message(Kind::CreateResult);
        m.code = code::Failed;
        m.text = refused;
        push(c, std::move(m));
        return;
    }
    Room room;
    room.name = name;
    room.serial = nextSerial++;
    room.options = options;
    room.options.emptyRoomTtlMs = std::min(options.emptyRoomTtlMs, bounds::kMaxEmptyRoomTtlMs);
    room.creator = c;
    room.actors.push_back(Actor{1, playerName, c, 0});
    room.nextNumber = 2;
    rooms.push_back(std::move(room));
    Room& r = rooms.back();
    enterRoom(c, *s, r, r.actors.back(), Kind::CreateResult, false);
}

void Service::Impl::joinRandom(Peer* c, const std::string& playerName, const Table& expected, int maxPlayers) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected) return;
    auto fits = [&](const Room& r) {
        if (!r.options.visible || !r.options.open) return false;
        if (!hasPlaceFor(r, playerName)) return false;
        if (maxPlayers > 0 && r.options.maxPlayers != maxPlayers) return false;
        for (const auto& [key, want] : expected) {
            auto text = std::get_if<std::string>(&key);
            if (!text) return false;
            const auto& listed = r.options.listedProperties;
            if (std::find(listed.begin(), listed.end(), *text) == listed.end()) return false;
            auto have = r.options.customProperties.find(key);
            if (!have || *have != want) return false;
        }
        return true;
    };
    for (auto& r : rooms) {
        if (!fits(r)) continue;
        r.actors.push_back(Actor{r.nextNumber++, playerName, c, 0});
        enterRoom(c, *s, r, r.actors.back(), Kind::JoinRandomResult, false);
        return;
    }
    auto m = message(Kind::JoinRandomResult);
    m.code = code::NoMatchFound;
    m.text = "no match found";
    push(c, std::move(m));
}

void Service::Impl::joinRoom(Peer* c, const std::string& playerName, const std::string& roomName) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected) return;
    auto room = findRoom(roomName);
    auto fail = [&](int code, const std::string& text) {
        auto m = message(Kind::JoinResult);
        m.code = code;
        m.text = text;
        push(c, std::move(m));
    };
    if (!room) return fail(code::RoomNotFound, "room not found");
    if (!room->options.open) return fail(code::RoomClosed, "room closed");
    if (!hasPlaceFor(*room, playerName)) return fail(code::RoomFull, "room full");
    room->actors.push_back(Actor{room->nextNumber++, playerName, c, 0});
    enterRoom(c, *s, *room, room->actors.back(), Kind::JoinResult, false);
}

void Service::Impl::leave(Peer* c, bool willComeBack) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) return;
    if (auto room = findRoom(s->room)) actorGone(*room, s->number, willComeBack);
    s->room.clear();
    s->number = 0;
    // Set after actorGone, whose lobbyChanged would otherwise send this peer a room list signal
    // before its LeaveResult.
    s->inLobby = true;
    push(c, message(Kind::LeaveResult));
    auto lobby = message(Kind::LobbyJoined);
    lobby.expectState = JoinedLobby;
    push(c, std::move(lobby));
    push(c, message(Kind::RoomListUpdate));
}

bool Service::Impl::raise(Peer* c, std::uint8_t eventCode, const Value& payload, const RaiseOptions& options,
                          std::string& why) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) {
        why = "not in a room";
        return false;
    }
    if (auto refusal = raiseRefusal(limits, payload, options)) {
        why = refusal.why;
        if (refusal.limitHit) pushDebug(c, 1, "event " + std::to_string(eventCode) + " refused: " + why);
        return false;
    }
    auto room = findRoom(s->room);
    if (!room) {
        why = "room gone";
        return false;
    }
    const int sender = s->number;
    if (options.caching == caching::RemoveFromRoomCache) {
        const auto& senders = options.cacheSenders;
        uncache(*room, [&](const CachedEvent& e) {
            return e.code == eventCode && (senders.empty() || contains(senders, e.sender));
        });
        return true;
    }
    if (options.caching == caching::AddToRoomCache) {
        if (room->cache.size() >= bounds::kMaxRoomCacheEvents ||
            room->cacheBytes + payload.wireSize() > bounds::kMaxRoomCacheBytes) {
            why = "the room's event cache is full (" + std::to_string(room->cache.size()) + " events, " +
                  std::to_string(room->cacheBytes) + " bytes)";
            pushDebug(c, 1, "event " + std::to_string(eventCode) + " refused: " + why);
            return false;
        }
        cacheEvent(*room, CachedEvent{sender, eventCode, payload});
    }
    for (const auto& a : room->actors) {
        if (!a.active()) continue;
        if (a.number == sender && options.receivers == Receivers::Others) continue;
        if (!options.targetPlayers.empty() && !contains(options.targetPlayers, a.number)) continue;
        auto m = message(Kind::Event);
        m.number = sender;
        m.eventCode = eventCode;
        m.payload = payload;
        push(a.peer, std::move(m));
    }
    return true;
}

void Service::Impl::changeRoom(Peer* c, const Operation& op) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) return;
    auto room = findRoom(s->room);
    if (!room) return;
    if (op.hasTable) {
        Table merged = room->options.customProperties;
        for (const auto& [k, v] : op.table) merged.put(k, v);
        std::string refused = propertiesRefusal(limits, merged).why;
        if (refused.empty()) refused = roomBoundsRefusal(room->options, merged);
        if (!refused.empty()) {
            pushDebug(c, 1, "room properties change refused: " + refused);
            return;
        }
        room->options.customProperties = std::move(merged);
    }
    if (op.open) room->options.open = *op.open;
    if (op.visible) room->options.visible = *op.visible;
    for (const auto& a : room->actors) {
        if (!a.active() || a.number == s->number) continue;
        auto m = message(Kind::PropertiesChanged);
        if (op.hasTable) m.changes = op.table;
        m.open = op.open;
        m.visible = op.visible;
        push(a.peer, std::move(m));
    }
    lobbyChanged();
}

// Sends no notice; the new name shows up in the next snapshot or room view. Outside a room there
// is nothing to rename, as create, join and rejoin bring the name with them.
void Service::Impl::renamePlayer(Peer* c, const std::string& name) {
    auto s = session(c);
    if (!s || s->room.empty()) return;
    if (auto room = findRoom(s->room))
        if (auto a = room->actor(s->number)) a->name = name;
}

// True means the operation was handed on, not that it succeeded, since failures arrive as
// messages. Only raise can return false and fill why.
bool Service::Impl::apply(Peer* c, const Operation& op, std::string& why) {
    using K = Operation::Kind;
    switch (op.kind) {
        case K::Heartbeat: heartbeat(c); break;
        case K::Sync: break;  // answered by the front that carried it
        case K::Connect: connect(c, op.connection); break;
        case K::Disconnect: disconnect(c, op.connection); break;
        case K::Rejoin: rejoin(c, op); break;
        case K::CreateRoom: createRoom(c, op.playerName, op.room, op.options); break;
        case K::JoinRandom: joinRandom(c, op.playerName, op.table, op.maxPlayers); break;
        case K::JoinRoom: joinRoom(c, op.playerName, op.room); break;
        case K::Leave: leave(c, op.willComeBack); break;
        case K::Raise: return raise(c, op.eventCode, op.payload, op.raise, why);
        case K::ChangeRoom: changeRoom(c, op); break;
        case K::Rename: renamePlayer(c, op.playerName); break;
    }
    return true;
}

std::vector<RoomInfo> Service::Impl::roomList(std::size_t maxBytes) {
    std::vector<RoomInfo> out;
    std::size_t bytes = 0;
    for (const auto& r : rooms) {
        if (!r.options.visible) continue;
        bytes += r.name.size() + kRoomListEntryBytes;
        for (const auto& key : r.options.listedProperties)
            if (auto v = r.options.customProperties.find(key)) bytes += key.size() + v->wireSize();
        if (bytes > maxBytes) break;
        RoomInfo info;
        info.name = r.name;
        for (const auto& key : r.options.listedProperties)
            if (auto v = r.options.customProperties.find(key)) info.listedProperties.put(key, *v);
        info.playerCount = r.activeCount();
        info.maxPlayers = r.options.maxPlayers;
        info.open = r.options.open;
        out.push_back(std::move(info));
    }
    return out;
}

// --- Limits ---

namespace {

// Both limits are inclusive: with a maximum of 500 bytes, 500 passes and 501 is refused. Size is
// tested first, so a value that breaks both limits is reported for its size.
Refusal overLimits(const Limits& limits, std::size_t bytes, int depth, const std::string& what) {
    if (bytes > limits.maxPayloadBytes)
        return Refusal{what + " of " + std::to_string(bytes) + " bytes over the limit of " +
                           std::to_string(limits.maxPayloadBytes),
                       true};
    if (depth > limits.maxPayloadDepth)
        return Refusal{what + " nested deeper than " + std::to_string(limits.maxPayloadDepth), true};
    return {};
}

}  // namespace

// The caching option is checked before the payload and refused with limitHit false, which is how
// raise knows not to send a debug message.
Refusal raiseRefusal(const Limits& limits, const Value& payload, const RaiseOptions& options) {
    if (options.caching != caching::DoNotCache && options.caching != caching::AddToRoomCache &&
        options.caching != caching::RemoveFromRoomCache)
        return Refusal{"caching option " + std::to_string(options.caching) + " is not supported", false};
    return overLimits(limits, payload.wireSize(), payload.depth(), "a payload");
}

Refusal propertiesRefusal(const Limits& limits, const Table& properties) {
    return overLimits(limits, properties.wireSize(), properties.depth(), "room properties");
}

}  // namespace platform::rt
