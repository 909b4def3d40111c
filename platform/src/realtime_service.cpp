#include <algorithm>
#include <chrono>

#include "eng/director.h"
#include "realtime_internal.h"

namespace platform::rt {

using Kind = Client::Message::Kind;

namespace {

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

}  // namespace

// --- Public surface ---

Service::Service(Clock clock) : impl_(std::make_unique<Impl>()) { setClock(std::move(clock)); }

Service::~Service() = default;

std::shared_ptr<Service> Service::shared() {
    auto& s = sharedSlot();
    // The game's service runs on the device's virtual time: tests that advance the game's
    // clock advance the service's with it, and it keeps running while the game is paused
    // or in the background, so a client nobody services then is dropped by time-out.
    if (!s) s = std::make_shared<Service>([] { return eng::Director::instance().deviceTimeMicros() / 1000; });
    return s;
}

void Service::setShared(std::shared_ptr<Service> service) { sharedSlot() = std::move(service); }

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
void Service::setConnectRefusal(int code, const std::string& text) {
    impl_->refusalCode = code;
    impl_->refusalText = text;
}
void Service::setClientTimeoutMs(std::int64_t ms) { impl_->timeoutMs = ms; }
std::int64_t Service::clientTimeoutMs() const { return impl_->timeoutMs; }
void Service::setRoomGoneAnswer(int code, const std::string& text) {
    impl_->goneCode = code;
    impl_->goneText = text;
}
void Service::setMaxPayloadBytes(std::size_t bytes) { impl_->maxPayloadBytes = bytes; }
void Service::setMaxPayloadDepth(int depth) { impl_->maxPayloadDepth = depth; }
void Service::cutConnection(const Client& client) { impl_->drop(const_cast<Client*>(&client), true); }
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
    return v;
}

std::vector<std::string> Service::roomNames() const {
    std::vector<std::string> out;
    for (const auto& r : impl_->rooms) out.push_back(r.name);
    return out;
}

bool Service::isConnected(const Client& client) const {
    auto s = impl_->session(const_cast<Client*>(&client));
    return s && s->connected;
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

Service::Impl::Session* Service::Impl::session(Client* c) {
    for (auto& [client, s] : sessions)
        if (client == c) return &s;
    return nullptr;
}

Service::Impl::Room* Service::Impl::findRoom(const std::string& name) {
    for (auto& r : rooms)
        if (r.name == name) return &r;
    return nullptr;
}

void Service::Impl::push(Client* c, Client::Message m) {
    auto s = session(c);
    if (!s) return;
    m.connection = s->connection;
    m.epoch = s->epoch;
    c->deliver(std::move(m));
}

void Service::Impl::pushDebug(Client* c, int level, const std::string& text) {
    auto m = message(Kind::Debug);
    m.code = level;
    m.text = text;
    push(c, std::move(m));
}

void Service::Impl::update(Client* caller) {
    if (updating) return;
    updating = true;
    const std::int64_t t = now();
    for (auto& [client, s] : sessions) {
        if (client != caller && s.connected && t - s.lastService > timeoutMs) drop(client, true);
    }
    for (auto& room : rooms) {
        if (room.options.playerTtlMs <= 0) continue;
        std::vector<int> expired;
        for (const auto& a : room.actors)
            if (!a.active() && t - a.inactiveSince >= room.options.playerTtlMs) expired.push_back(a.number);
        for (int nr : expired) actorGone(room, nr, false);
    }
    const auto before = rooms.size();
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(),
                               [t](const Room& r) {
                                   return r.activeCount() == 0 && r.emptySince &&
                                          t - *r.emptySince >= r.options.emptyRoomTtlMs;
                               }),
                rooms.end());
    if (rooms.size() != before) lobbyChanged();
    updating = false;
}

void Service::Impl::drop(Client* c, bool report) {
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
    room.cache.erase(std::remove_if(room.cache.begin(), room.cache.end(),
                                    [number](const CachedEvent& e) { return e.sender == number; }),
                     room.cache.end());
}

void Service::Impl::actorGone(Room& room, int number, bool inactive) {
    auto a = room.actor(number);
    if (!a) return;
    const bool keep = inactive && room.options.playerTtlMs != 0;
    if (keep) {
        a->client = nullptr;
        a->inactiveSince = now();
    } else {
        removeActor(room, number);
    }
    for (const auto& other : room.actors) {
        if (!other.active() || other.number == number) continue;
        auto m = message(Kind::PlayerLeft);
        m.number = number;
        m.flag = keep;
        push(other.client, std::move(m));
    }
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

void Service::Impl::enterRoom(Client* c, Session& s, Room& room, Actor& actor, Kind answer, bool rejoin) {
    s.room = room.name;
    s.number = actor.number;
    s.epoch = nextEpoch++;
    s.inLobby = false;
    room.emptySince.reset();

    auto m = message(answer);
    m.code = code::Ok;
    m.number = actor.number;
    m.room = snapshot(room);
    m.flag = rejoin;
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
        push(a.client, std::move(j));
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

void Service::Impl::lobbyChanged() {
    for (auto& [client, s] : sessions) {
        if (s.connected && s.inLobby) push(client, message(Kind::RoomListUpdate));
    }
}

// --- Client operations ---

void Service::Impl::attach(Client* c) {
    if (!session(c)) sessions.emplace_back(c, Session{});
}

void Service::Impl::detach(Client* c) {
    drop(c, false);
    for (auto& room : rooms)
        for (auto& a : room.actors)
            if (a.client == c) a.client = nullptr;
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [c](const auto& p) { return p.first == c; }),
                   sessions.end());
}

void Service::Impl::heartbeat(Client* c) {
    auto s = session(c);
    if (s) {
        if (s->connected && now() - s->lastService > timeoutMs) drop(c, true);
        s->lastService = now();
    }
    update(c);
}

Service::Impl::Session* Service::Impl::openConnection(Client* c, std::uint64_t connection, bool inLobby) {
    update(c);
    auto s = session(c);
    if (!s) return nullptr;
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

void Service::Impl::connect(Client* c, std::uint64_t connection) {
    if (!openConnection(c, connection, true)) return;
    push(c, message(Kind::ConnectResult));
    auto lobby = message(Kind::LobbyJoined);
    lobby.expectState = Connected;
    push(c, std::move(lobby));
    push(c, message(Kind::RoomListUpdate));
}

void Service::Impl::disconnect(Client* c, std::uint64_t connection) {
    auto s = session(c);
    if (!s) return;
    drop(c, false);
    s->connection = connection;
    push(c, message(Kind::Disconnected));
    update(c);
}

void Service::Impl::rejoin(Client* c, std::uint64_t connection, const std::string& playerName,
                           const std::string& roomName, int number) {
    auto s = openConnection(c, connection, false);
    if (!s) return;
    auto room = findRoom(roomName);
    if (!room) {
        auto m = message(Kind::JoinResult);
        m.code = goneCode;
        m.text = goneText;
        m.flag = true;
        push(c, std::move(m));
        return;
    }
    auto actor = room->actor(number);
    if (!actor || actor->active()) {
        auto m = message(Kind::JoinResult);
        m.code = code::Failed;
        m.text = std::string(kUnknownActorText) + " " + std::to_string(number) + " in room " + roomName;
        m.flag = true;
        push(c, std::move(m));
        return;
    }
    actor->client = c;
    actor->name = playerName;
    enterRoom(c, *s, *room, *actor, Kind::JoinResult, true);
}

void Service::Impl::createRoom(Client* c, const std::string& playerName, const std::string& roomName,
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
    Room room;
    room.name = name;
    room.serial = nextSerial++;
    room.options = options;
    room.actors.push_back(Actor{1, playerName, c, 0});
    room.nextNumber = 2;
    rooms.push_back(std::move(room));
    Room& r = rooms.back();
    enterRoom(c, *s, r, r.actors.back(), Kind::CreateResult, false);
}

void Service::Impl::joinRandom(Client* c, const std::string& playerName, const Table& expected, int maxPlayers) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected) return;
    auto fits = [&](const Room& r) {
        if (!r.options.visible || !r.options.open) return false;
        if (r.options.maxPlayers > 0 && static_cast<int>(r.actors.size()) >= r.options.maxPlayers) return false;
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

void Service::Impl::joinRoom(Client* c, const std::string& playerName, const std::string& roomName) {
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
    if (room->options.maxPlayers > 0 && static_cast<int>(room->actors.size()) >= room->options.maxPlayers)
        return fail(code::RoomFull, "room full");
    room->actors.push_back(Actor{room->nextNumber++, playerName, c, 0});
    enterRoom(c, *s, *room, room->actors.back(), Kind::JoinResult, false);
}

void Service::Impl::leave(Client* c, bool willComeBack) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) return;
    if (auto room = findRoom(s->room)) actorGone(*room, s->number, willComeBack);
    s->room.clear();
    s->number = 0;
    s->inLobby = true;
    push(c, message(Kind::LeaveResult));
    auto lobby = message(Kind::LobbyJoined);
    lobby.expectState = JoinedLobby;
    push(c, std::move(lobby));
    push(c, message(Kind::RoomListUpdate));
}

bool Service::Impl::raise(Client* c, std::uint8_t eventCode, const Value& payload, const RaiseOptions& options,
                          std::string& why) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) {
        why = "not in a room";
        return false;
    }
    if (options.caching != caching::DoNotCache && options.caching != caching::AddToRoomCache &&
        options.caching != caching::RemoveFromRoomCache) {
        why = "caching option " + std::to_string(options.caching) + " is not supported";
        return false;
    }
    if (payload.wireSize() > maxPayloadBytes) {
        why = "payload of " + std::to_string(payload.wireSize()) + " bytes is over the limit of " +
              std::to_string(maxPayloadBytes);
        pushDebug(c, 1, "event " + std::to_string(eventCode) + " refused: " + why);
        return false;
    }
    if (payload.depth() > maxPayloadDepth) {
        why = "payload nests deeper than " + std::to_string(maxPayloadDepth);
        pushDebug(c, 1, "event " + std::to_string(eventCode) + " refused: " + why);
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
        room->cache.erase(std::remove_if(room->cache.begin(), room->cache.end(),
                                         [&](const CachedEvent& e) {
                                             return e.code == eventCode && (senders.empty() || contains(senders, e.sender));
                                         }),
                          room->cache.end());
        return true;
    }
    if (options.caching == caching::AddToRoomCache) room->cache.push_back(CachedEvent{sender, eventCode, payload});
    for (const auto& a : room->actors) {
        if (!a.active()) continue;
        if (a.number == sender && options.receivers == Receivers::Others) continue;
        if (!options.targetPlayers.empty() && !contains(options.targetPlayers, a.number)) continue;
        auto m = message(Kind::Event);
        m.number = sender;
        m.eventCode = eventCode;
        m.payload = payload;
        push(a.client, std::move(m));
    }
    return true;
}

void Service::Impl::changeRoom(Client* c, const Table* properties, const bool* open, const bool* visible) {
    update(c);
    auto s = session(c);
    if (!s || !s->connected || s->room.empty()) return;
    auto room = findRoom(s->room);
    if (!room) return;
    if (properties)
        for (const auto& [k, v] : *properties) room->options.customProperties.put(k, v);
    if (open) room->options.open = *open;
    if (visible) room->options.visible = *visible;
    for (const auto& a : room->actors) {
        if (!a.active() || a.number == s->number) continue;
        auto m = message(Kind::PropertiesChanged);
        if (properties) m.changes = *properties;
        if (open) m.open = *open;
        if (visible) m.visible = *visible;
        push(a.client, std::move(m));
    }
    lobbyChanged();
}

void Service::Impl::renamePlayer(Client* c, const std::string& name) {
    auto s = session(c);
    if (!s || s->room.empty()) return;
    if (auto room = findRoom(s->room))
        if (auto a = room->actor(s->number)) a->name = name;
}

std::vector<RoomInfo> Service::Impl::roomList() {
    std::vector<RoomInfo> out;
    for (const auto& r : rooms) {
        if (!r.options.visible) continue;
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

}  // namespace platform::rt
