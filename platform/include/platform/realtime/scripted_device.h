#pragma once
// A second device for tests: a bare client on the same service (or on a link of the
// test's choosing) with a listener that records every callback in order. A test drives it step by step (connect, create or join
// a room, raise any event with any payload, leave, go inactive, rejoin) and reads what it
// heard.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/client.h"
#include "platform/realtime/link.h"
#include "platform/realtime/listener.h"
#include "platform/realtime/service.h"

namespace platform::rt {

class RecordingListener : public ClientListener {
public:
    struct Call {
        std::string name;   // the callback's name: "connectReturn", "customEventAction", ...
        int number = 0;     // player number, local player number or error level
        int code = 0;       // error code, event code
        bool flag = false;  // the inactive flag of leaveRoomEventAction
        std::string text;   // error text, player name, debug text
        Value payload;      // event content
        Table changes;      // room property changes
    };

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // Names of every call so far, in order.
    std::vector<std::string> names() const;
    // How many calls of that name.
    std::size_t count(const std::string& name) const;
    // The latest call of that name; nullptr when none.
    const Call* last(const std::string& name) const;
    // Received custom events (customEventAction calls), optionally of one code only.
    std::vector<Call> events() const;
    std::vector<Call> events(std::uint8_t code) const;

    void debugReturn(int level, const std::string& message) override;
    void connectionErrorReturn(int errorCode) override;
    void clientErrorReturn(int errorCode) override;
    void warningReturn(int warningCode) override;
    void serverErrorReturn(int errorCode) override;
    void joinRoomEventAction(int playerNr, const std::vector<int>& playerNrs, const PlayerInfo& player) override;
    void leaveRoomEventAction(int playerNr, bool isInactive) override;
    void customEventAction(int playerNr, std::uint8_t eventCode, const Value& content) override;
    void connectReturn(int errorCode, const std::string& errorString) override;
    void disconnectReturn() override;
    void createRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void joinRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void joinRandomRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) override;
    void leaveRoomReturn(int errorCode, const std::string& errorString) override;
    void joinLobbyReturn() override;
    void leaveLobbyReturn() override;
    void gotQueuedReturn() override;
    void onRoomListUpdate() override;
    void onRoomPropertiesChange(const Table& changes) override;

private:
    Call& add(const char* name);
    // A call that reports a number (0 when it has none), a code and a text.
    Call& add(const char* name, int number, int code, const std::string& text);
    std::vector<Call> calls_;
};

class ScriptedDevice {
public:
    explicit ScriptedDevice(const std::string& playerName, std::shared_ptr<Service> service = nullptr);
    ScriptedDevice(const std::string& playerName, std::unique_ptr<Link> link);

    Client& client() { return *client_; }
    RecordingListener& heard() { return listener_; }
    int state() const { return client_->state(); }
    JoinedRoom& room() { return client_->joinedRoom(); }
    int number() const { return client_->localPlayerNumber(); }

    // Delivers what has arrived.
    void service() { client_->service(); }

    // Each starts the operation and services once, so its answer has been heard when the
    // call returns; the result is whether the operation was accepted.
    bool connect();
    // A two-player room with the given properties; `listed` keys are shown in the lobby.
    bool createRoom(const std::string& name, const Table& properties = {}, const std::vector<std::string>& listed = {},
                    int maxPlayers = 2, std::int64_t playerTtlMs = -1, std::int64_t emptyRoomTtlMs = 5000);
    bool joinRandom(const Table& expected, int maxPlayers = 2);
    bool joinRoom(const std::string& name);
    bool leave();
    // Loses the connection in a way the service sees at once: the player stays in the
    // room as inactive.
    bool goInactive();
    bool rejoin();
    // Raises any code with any payload. cacheSenders: see RaiseOptions.
    bool raise(std::uint8_t code, const Value& payload, int cachingOption = caching::DoNotCache,
               std::vector<int> cacheSenders = {});

private:
    RecordingListener listener_;
    std::unique_ptr<Client> client_;
};

}  // namespace platform::rt
