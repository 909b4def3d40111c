#pragma once
// What a realtime client tells its owner. Every call arrives inside that client's
// service(), on the caller's thread, one at a time: a callback is never entered again
// from inside itself, and an operation called from a callback is only answered at a later
// service().
#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime/types.h"
#include "platform/realtime/value.h"

namespace platform::rt {

class ClientListener {
public:
    virtual ~ClientListener() = default;

    // Diagnostics of the client at or below its debug output level
    // (1 errors, 2 warnings, 3 information).
    virtual void debugReturn(int level, const std::string& message) {}

    // The connection could not be made (code::ConnectFailed) or was lost (another code).
    virtual void connectionErrorReturn(int errorCode) {}
    virtual void clientErrorReturn(int errorCode) {}
    virtual void warningReturn(int warningCode) {}
    virtual void serverErrorReturn(int errorCode) {}

    // A player entered the room (the local player too); `playerNrs` are every player's
    // numbers, inactive ones included, in ascending order.
    virtual void joinRoomEventAction(int playerNr, const std::vector<int>& playerNrs, const PlayerInfo& player) {}
    // A player left for good (isInactive false) or lost the connection and may come back.
    virtual void leaveRoomEventAction(int playerNr, bool isInactive) {}
    virtual void customEventAction(int playerNr, std::uint8_t eventCode, const Value& content) {}

    virtual void connectReturn(int errorCode, const std::string& errorString) {}
    virtual void disconnectReturn() {}
    virtual void createRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {}
    // The answer to a join by name and to reconnectAndRejoin().
    virtual void joinRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {}
    virtual void joinRandomRoomReturn(int localPlayerNr, int errorCode, const std::string& errorString) {}
    virtual void leaveRoomReturn(int errorCode, const std::string& errorString) {}
    virtual void joinLobbyReturn() {}
    virtual void leaveLobbyReturn() {}
    virtual void gotQueuedReturn() {}
    virtual void onRoomListUpdate() {}
    // Another player changed the joined room's properties (only the changed keys).
    virtual void onRoomPropertiesChange(const Table& changes) {}
};

}  // namespace platform::rt
