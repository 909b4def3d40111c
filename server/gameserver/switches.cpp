// The server switches the game reads when its main screen opens.
#include "gameserver/handlers.h"

namespace gameserver::switches {

Answer adOrder(Context& ctx) {
    Answer out;
    out.set("ordenPublicidad", ctx.config.adOrder);
    out.setBool("automata", ctx.config.botAllowed);
    // No other games to promote on this machine.
    out.array("otrosJuegos");
    return out;
}

}  // namespace gameserver::switches
