#pragma once
// The realtime kit: the game's realtime client brought to the state a test needs, and a
// scripted rival on the same in-process service that lives on the fixture's virtual time.
//
//   bringRealtimeTo(platform::rt::JoinedLobby);   // the game's session, in the lobby
//   rival().connect();
//   rival().createRoom("sala-rival", propiedades, {"tipo", "idioma"});
//   ObjPhoton::getInstance()->lbl->joinRandomRoom(true, "", "es");
//   advance(0.1);                                 // both devices are serviced each frame
//   EXPECT_EQ(rival().heard().count("joinRoomEventAction"), 1u);
//
// The rival is serviced after every frame of advance(), frame() and frames(), as the
// game's screens service the game's own client in their tick, so a test scripts what the
// rival does and lets time run. A page object over the fixture, taken by reference (see
// PopupKit for how a fixture takes kits).
#include <memory>
#include <string>

#include "platform/realtime/scripted_device.h"
#include "support/engine_test.h"

class RealtimeKit {
public:
    // Any fixture built on EngineTest. A template, so that a fixture deriving from the kit
    // passes *this without it reading as a copy of the kit.
    template <class Fixture>
    explicit RealtimeKit(Fixture& test) : test_(test) {}
    ~RealtimeKit();
    RealtimeKit(const RealtimeKit&) = delete;
    RealtimeKit& operator=(const RealtimeKit&) = delete;

    // The scripted second device, player "rival", on the shared realtime service: made on
    // first use and serviced every frame from then on.
    platform::rt::ScriptedDevice& rival();
    bool hasRival() const { return rival_ != nullptr; }

    // Makes the game's realtime session when there is none and drives its client to
    // `state` (a platform::rt state; -1: no session at all). Fails the test when the
    // state cannot be reached this way.
    void bringRealtimeTo(int state);

private:
    EngineTest& test_;
    std::unique_ptr<platform::rt::ScriptedDevice> rival_;
};
