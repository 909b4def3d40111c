#pragma once
// Where the game's routes between screens lead. Each screen is built by its own module,
// which plugs its scene factory in here; tests plug in screens of their own. Until a
// factory is set, a route leads to an empty placeholder scene and a log line says so, so
// no route dead-ends.
//
// The routes that hand a match record on (the ladder, the live duel board) take it over:
// the screen made owns it, and without a screen the record is released here.
#include <functional>

namespace eng {
class Scene;
}

class PartidaLive;

class Pantallas {
public:
    using Fabrica = std::function<eng::Scene*()>;
    // Makes a screen around a record that it takes over.
    using FabricaConPartida = std::function<eng::Scene*(PartidaLive*)>;

    static void setEntrada(Fabrica fabrica);
    static void setPrincipal(Fabrica fabrica);
    static void setJugarSolo(Fabrica fabrica);
    static void setPartida(FabricaConPartida fabrica);
    static void setTablero(FabricaConPartida fabrica);

    // A new scene of the entry screen / the main screen / the solo entry screen
    // (autoreleased, as the factories make them). Never null: a factory that answers null
    // gives the placeholder too.
    static eng::Scene* entrada();
    static eng::Scene* principal();
    static eng::Scene* jugarSolo();
    // The ladder screen with this ladder, and the live duel board with this duel.
    static eng::Scene* partida(PartidaLive* partida);
    static eng::Scene* tablero(PartidaLive* partida);

    // Back to the placeholders (test set-up).
    static void reset();
};
