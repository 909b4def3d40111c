#pragma once
// The three callbacks of one room search, installed in the realtime session by the screen
// that starts the search (LoadBalancingListener::ponerListenerPartidas).
#include <cstdint>
#include <functional>
#include <string>

class ListenerPartidas {
public:
    // A second player is in the room this player entered: the other player's name and the
    // room's "idUsuario" property (its creator's user id; 0 when absent or not an int).
    std::function<void(const std::string& nombre, int idUsuario)> onGameStart;
    // No room was found, or this player is alone in a room it came back to.
    std::function<void()> onNoRandom;
    // The own room was created (or its creation failed), or a rejoin was refused because
    // the room no longer knows the player.
    std::function<void()> onEsperando;
    // A set-up event of the other player in this room (1 joined, 2 start) failed the
    // session's checks and was dropped: the set-up it carried cannot go on.
    std::function<void(std::uint8_t codigo)> onEventoRehusado;
};
