#pragma once
// The board of solo play: questions one after another on the answer board's clock, with
// no opponent. The player always has the turn; a miss (the clock, the pass button, a
// return after too long away) costs a life at once and shows the answer, with no rebound;
// right answers count as hits. The game is saved after every question, so that the solo
// entry screen can report an interrupted game; the player may leave after the current
// question (the game is then kept to resume), and the game ends when the lives run out.
//
// The game over is a decided game: from then on the back key waits for the final
// presenter and its upload, and a return from the background changes nothing.
//
// Its refills are the answer board's, asked with the solo request. The board owns its
// record (the match base frees it).
#include "match/PantallaTableroBase.h"

namespace eng {
class Label;
class Scene;
}  // namespace eng

class PartidaLive;

class PantallaTableroSolo : public PantallaTableroBase {
public:
    // A new scene with a new board for this game, which the board takes over (the banner
    // goes); an empty scene, and the record released, when the board cannot be made.
    static eng::Scene* createScene(PartidaLive* partida);
    static PantallaTableroSolo* create(PartidaLive* partida);

    // The first question comes this long after the board opens, under "alerta_preparado.png".
    static constexpr float SEGUNDOS_PREPARADO = 1.0f;
    static constexpr float RETRASO_PRIMERA = 1.1f;

    void onCancelPartidaTR() override {}
    void onConfirmar() override;
    void onSalir() override {}
    void bajarTiempo(float dt) override;
    void onAcertado() override;
    void pasar() override;
    void teclaAtras() override;
    // The cheat rule, for the question on the board only: a return during the pause
    // between two questions, or while the board waits for more, costs nothing.
    void trampas() override;

    // Back to the solo entry screen.
    static void volver();

    eng::Label* lblAciertos = nullptr;

    // The board's initialisation with the game create() gave it.
    bool init() override;

protected:
    PantallaTableroSolo() = default;

private:
    // The answer board changed for one player: no opponent, the lives and clock higher up,
    // the hits at the top right.
    void disponerSolo();
    // The game as it stands after this question: kept to report, or to resume.
    void guardarParaInformar();
    void guardarParaReanudar();
};
