/*
 * Walks the game's realtime client to a requested state with ordinary client calls, and makes a
 * second, scripted device on the same shared service. The client is serviced by hand in bounded
 * loops, while the rival is serviced by a callback registered with the fixture. Whichever route
 * was taken, the state is checked at the end.
 */
#include "support/realtime_kit.h"

#include <gtest/gtest.h>

#include "platform/realtime/client.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"

namespace rt = platform::rt;

RealtimeKit::~RealtimeKit() = default;

rt::ScriptedDevice& RealtimeKit::rival() {
    if (!rival_) {
        rival_ = std::make_unique<rt::ScriptedDevice>("rival", rt::Service::shared());
        // Registered inside the first-use branch, so later calls do not service the rival twice
        // per frame. The callback holds this kit's address, so the kit must not be moved or
        // copied.
        test_.everyFrame([this] {
            if (rival_) rival_->service();
        });
    }
    return *rival_;
}

namespace {

// Services the client until it reaches `target`, a few times at most.
void serviceUntil(rt::Client& c, int target) {
    // Gives up quietly after ten rounds; the check that ends bringRealtimeTo reports a client that
    // stopped short.
    for (int i = 0; i < 10 && c.state() != target; ++i) c.service();
}

}  // namespace

void RealtimeKit::bringRealtimeTo(int state) {
    if (state < 0) {
        ObjPhoton::reset();
        return;
    }
    rt::Client& c = *ObjPhoton::crearSesion()->lbl->getClient();
    switch (state) {
        case rt::PeerCreated:
            break;
        case rt::ConnectingToNameserver:
            c.connect();
            break;
        case rt::Connected: {
            // Connected outside the lobby: back from a rejoin whose room has gone.
            c.connect();
            serviceUntil(c, rt::JoinedLobby);
            c.opCreateRoom("sala_de_ana", rt::RoomOptions());
            serviceUntil(c, rt::Joined);
            c.disconnect();
            serviceUntil(c, rt::Disconnected);
            rt::Service::shared()->update();
            c.reconnectAndRejoin();
            serviceUntil(c, rt::Connected);
            break;
        }
        case rt::JoinedLobby:
            c.connect();
            serviceUntil(c, rt::JoinedLobby);
            break;
        case rt::Joining:
        case rt::Joined: {
            c.connect();
            serviceUntil(c, rt::JoinedLobby);
            rt::RoomOptions opciones;
            opciones.maxPlayers = 2;
            c.opCreateRoom("sala_de_ana", opciones);
            // Joining ends right after the request, since servicing the client further could carry
            // it on to Joined.
            if (state == rt::Joined) serviceUntil(c, rt::Joined);
            break;
        }
        case rt::Disconnected:
            c.connect();
            serviceUntil(c, rt::JoinedLobby);
            c.disconnect();
            serviceUntil(c, rt::Disconnected);
            break;
        default:
            FAIL() << "no way to reach state " << state;
    }
    ASSERT_EQ(c.state(), state) << "the client did not reach " << rt::stateName(state);
}
