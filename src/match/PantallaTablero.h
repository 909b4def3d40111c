#pragma once
// The board of a live duel (a ladder duel or a friend duel) between two devices, each
// showing its own board. The duel's rules are split between them: this device decides
// its own player's results and tells the other with event 4; the other player's results
// arrive as event 4 (gestionarMovimiento), his letters as event 9. Both run the clock; on
// the opponent's turn the other device reports his time-out. When the bot has taken over
// a deserted ladder duel (contrarioAutomata), the opponent's side is played here by the
// bot under the single-device rules.
//
// The end of a duel: a ladder duel leaves its room at once and returns to the ladder
// once the statistics are up; a friend duel keeps the room until then, and then shows its
// end screen (rematch, exit, share; the full-screen ad first when due).
//
// Back key: during the duel, "abandonar" (confirming loses the duel); once decided it
// waits for the duel's final upload, then leaves (a ladder duel's upload moves on by
// itself; the friend duel's end screen leaves for the main screen). With a popup on show
// it closes the popup as a cancel (never the connection overlay).
//
// The board takes the duel record over; at the end of a ladder duel it goes on to the
// ladder.
#include <memory>

#include "match/FinDueloAmigo.h"
#include "match/PantallaTableroBase.h"

namespace eng {
class LayerColor;
class Scene;
}  // namespace eng

class PantallaTablero : public PantallaTableroBase {
public:
    static PantallaTablero* create(PartidaLive* partida);
    static eng::Scene* createScene(PartidaLive* partida);

    eng::LayerColor* capaFinDuelo = nullptr;

    void compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) override;
    void onCancelPartidaTR() override;
    void onSalir() override;
    void gestionarMovimiento(bool acertado, bool cambioTurno) override;
    void desconectado() override;
    void reconectado() override;
    void animacionFin() override;
    void bajarTiempo(float dt) override;
    void onAcertado() override;
    void pasar() override;
    void teclaAtras() override;

protected:
    PantallaTablero();
    bool iniciar(PartidaLive* partida);

private:
    bool automataJuega() const;
    // A friend duel's room without the friend (he left before this board heard of it).
    bool contrarioFuera() const;
    // The next question, 3.1 s after a result.
    void siguientePregunta();
    void finDuelo(bool ganado);
    void revancha();

    FinDueloAmigo fin_;
    bool finMostrado_ = false;
};
