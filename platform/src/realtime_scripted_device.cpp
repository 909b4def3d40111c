/*
 * Drives a realtime Client through plain method calls and records what the client reports back.
 * ScriptedDevice hands its listener_ to the Client it builds, the callbacks append entries to one
 * list in order of arrival, and the query methods search that list. Connecting comes first, then
 * creating or joining a room, then raising events. Requests other than raise call service() before
 * they return.
 */
#include "platform/realtime/scripted_device.h"

#include <algorithm>

namespace platform::rt {

// --- RecordingListener ---

RecordingListener::Call& RecordingListener::add(const char* name) {
    // Fields that a callback does not set keep the defaults of Call. The reference points into
    // calls_, so finish with it before the next add, which may move the entries.
    calls_.push_back(Call{});
    calls_.back().name = name;
    return calls_.back();
}

RecordingListener::Call& RecordingListener::add(const char* name, int number, int code, const std::string& text) {
    Call& c = add(name);
    c.number = number;
    c.code = code;
    c.text = text;
    return c;
}

std::vector<std::string> RecordingListener::names() const {
    std::vector<std::string> out;
    for (const auto& c : calls_) out.push_back(c.name);
    return out;
}

std::size_t RecordingListener::count(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

// Searches backwards from the newest entry, so a repeated name gives its latest call. The result
// is null when the name was not recorded, and otherwise points into calls_: copy what you need
// before more callbacks arrive.
const RecordingListener::Call* RecordingListener::last(const std::string& name) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

std::vector<RecordingListener::Call> RecordingListener::events() const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.name == "customEventAction") out.push_back(c);
    return out;
}

// The name is tested as well as the code because error and warning callbacks use the same code
// field: a warningReturn with code 5 must not pass for event 5.
std::vector<RecordingListener::Call> RecordingListener::events(std::uint8_t code) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.name == "customEventAction" && c.code == code) out.push_back(c);
    return out;
}

// The level is stored in number and code stays 0, unlike the error callbacks below, which store
// their value in code.
void RecordingListener::debugReturn(int level, const std::string& message) { add("debugReturn", level, 0, message); }
void RecordingListener::connectionErrorReturn(int errorCode) { add("connectionErrorReturn").code = errorCode; }
void RecordingListener::clientErrorReturn(int errorCode) { add("clientErrorReturn").code = errorCode; }
void RecordingListener::warningReturn(int warningCode) { add("warningReturn").code = warningCode; }
void RecordingListener::serverErrorReturn(int errorCode) { add("serverErrorReturn").code = errorCode; }

// Keeps the joiner's number and name; the list of player numbers that comes with the callback is
// not recorded.
void RecordingListener::joinRoomEventAction(int playerNr, const std::vector<int>&, const PlayerInfo& player) {
    auto& c = add("joinRoomEventAction");
    c.number = playerNr;
    c.text = player.name;
}

void RecordingListener::leaveRoomEventAction(int playerNr, bool isInactive) {
    auto& c = add("leaveRoomEventAction");
    c.number = playerNr;
    c.flag = isInactive;
}

void RecordingListener::customEventAction(int playerNr, std::uint8_t eventCode, const Value& content) {
    auto& c = add("customEventAction");
    c.number = playerNr;
    c.code = eventCode;
    c.payload = content;
}

void RecordingListener::connectReturn(int errorCode, const std::string& errorString) {
    add("connectReturn", 0, errorCode, errorString);
}

void RecordingListener::disconnectReturn() { add("disconnectReturn"); }

void RecordingListener::createRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    add("createRoomReturn", localPlayerNr, errorCode, errorString);
}

void RecordingListener::joinRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    add("joinRoomReturn", localPlayerNr, errorCode, errorString);
}

void RecordingListener::joinRandomRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {
    add("joinRandomRoomReturn", localPlayerNr, errorCode, errorString);
}

void RecordingListener::leaveRoomReturn(int errorCode, const std::string& errorString) {
    add("leaveRoomReturn", 0, errorCode, errorString);
}

void RecordingListener::joinLobbyReturn() { add("joinLobbyReturn"); }
void RecordingListener::leaveLobbyReturn() { add("leaveLobbyReturn"); }
void RecordingListener::gotQueuedReturn() { add("gotQueuedReturn"); }
void RecordingListener::onRoomListUpdate() { add("onRoomListUpdate"); }
void RecordingListener::onRoomPropertiesChange(const Table& changes) { add("onRoomPropertiesChange").changes = changes; }

// --- ScriptedDevice ---

namespace {

ClientConfig deviceConfig() {
    ClientConfig c;
    c.appId = "scripted-device";
    return c;
}

}  // namespace

// Several devices can share one Service and so meet in the same rooms. The other constructor takes
// a Link that is handed over to this one client.
ScriptedDevice::ScriptedDevice(const std::string& playerName, std::shared_ptr<Service> service)
    : client_(std::make_unique<Client>(listener_, deviceConfig(), std::move(service))) {
    client_->setLocalPlayerName(playerName);
}

ScriptedDevice::ScriptedDevice(const std::string& playerName, std::unique_ptr<Link> link)
    : client_(std::make_unique<Client>(listener_, deviceConfig(), std::move(link))) {
    client_->setLocalPlayerName(playerName);
}

// ok is taken before service() runs, so it is the client's immediate answer to the request and
// does not change with what service() brings in. Read the outcome from the recorded calls. The
// other requests that call service() follow the same pattern.
bool ScriptedDevice::connect() {
    bool ok = client_->connect();
    service();
    return ok;
}

bool ScriptedDevice::createRoom(const std::string& name, const Table& properties, const std::vector<std::string>& listed,
                                int maxPlayers, std::int64_t playerTtlMs, std::int64_t emptyRoomTtlMs) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.customProperties = properties;
    o.listedProperties = listed;
    // A non-zero playerTtlMs lets a disconnected player's place be kept, and emptyRoomTtlMs is how
    // long the room outlives its last active player.
    o.playerTtlMs = playerTtlMs;
    o.emptyRoomTtlMs = emptyRoomTtlMs;
    bool ok = client_->opCreateRoom(name, o);
    service();
    return ok;
}

bool ScriptedDevice::joinRandom(const Table& expected, int maxPlayers) {
    bool ok = client_->opJoinRandomRoom(expected, maxPlayers);
    service();
    return ok;
}

bool ScriptedDevice::joinRoom(const std::string& name) {
    bool ok = client_->opJoinRoom(name);
    service();
    return ok;
}

bool ScriptedDevice::leave() {
    bool ok = client_->opLeaveRoom(false);
    service();
    return ok;
}

// Disconnects rather than leaves: the service then keeps the player's place if the room's
// playerTtlMs is not 0, and rejoin depends on that place.
bool ScriptedDevice::goInactive() {
    bool ok = client_->disconnect();
    service();
    return ok;
}

bool ScriptedDevice::rejoin() {
    bool ok = client_->reconnectAndRejoin();
    service();
    return ok;
}

// Does not call service(), so several events can be raised in a row before this device handles its
// own incoming messages. cacheSenders matters when cached events are removed, where an empty list
// stands for all senders.
bool ScriptedDevice::raise(std::uint8_t code, const Value& payload, int cachingOption, std::vector<int> cacheSenders) {
    RaiseOptions o;
    o.caching = cachingOption;
    o.cacheSenders = std::move(cacheSenders);
    return client_->opRaiseEvent(true, payload, code, o);
}

}  // namespace platform::rt
