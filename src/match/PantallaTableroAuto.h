#pragma once
// The board of a duel against the built-in bot: the answer board with its duel rules,
// played wholly off line (no realtime event is sent or taken). The player moves first;
// the bot's moves are the board's. The board takes the duel record over and hands it to
// the ladder once the duel is over (or abandoned).
//
// Back key: during the duel it asks whether to abandon ("abandonar"); confirming ends the
// duel as lost to the bot (the clock, the bot's pending letters and the next question
// stop at once) and returns to the ladder once the statistics are up. Once the duel is
// decided the back key does nothing: the duel's own upload moves the player on. With a
// popup on show it closes the popup as a cancel (never the connection overlay).
#include "match/PantallaTableroBase.h"

namespace eng {
class Scene;
}

class PantallaTableroAuto : public PantallaTableroBase {
public:
    // The clock pulses this many times at most once 10 s are left.
    static constexpr unsigned PULSOS_RELOJ = 1400;

    static PantallaTableroAuto* create(PartidaLive* partida);
    static eng::Scene* createScene(PartidaLive* partida);

    void onCancel() override;
    void onConfirmar() override;
    void onSalir() override;
    void bajarTiempo(float dt) override;
    void teclaAtras() override;

protected:
    PantallaTableroAuto() = default;
    bool iniciar(PartidaLive* partida);
};
