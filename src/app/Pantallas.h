#pragma once
// Where the game's routes between screens lead: the splash's two exits, and the ways on
// after a duel. Each screen is built by its own module; the game plugs its scene factory
// in here (setEntrada, setPrincipal, ...). A test puts a stand-in of its own in its place
// (sustituirEntrada, sustituirPrincipal, ...) whenever it likes, before or after the
// launch: a stand-in always wins over the game's own screen, so starting the application
// never overwrites it. Until a factory is set, a route leads to an empty placeholder scene
// and a log line says so, so no route dead-ends.
//
// The routes that hand a match record on (the ladder, the live, bot duel and solo boards)
// take it over: the screen made owns it, and without a screen the record is released here.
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

    // The game's own screens (at launch).
    static void setEntrada(Fabrica fabrica);
    static void setPrincipal(Fabrica fabrica);
    static void setJugarSolo(Fabrica fabrica);
    static void setMenu(Fabrica fabrica);
    static void setPartida(FabricaConPartida fabrica);
    static void setTablero(FabricaConPartida fabrica);
    static void setTableroAuto(FabricaConPartida fabrica);
    static void setTableroSolo(FabricaConPartida fabrica);

    // A stand-in that takes precedence over the game's own screen (tests); an empty
    // factory takes the stand-in away again.
    static void sustituirEntrada(Fabrica fabrica);
    static void sustituirPrincipal(Fabrica fabrica);
    static void sustituirJugarSolo(Fabrica fabrica);
    static void sustituirMenu(Fabrica fabrica);
    static void sustituirPartida(FabricaConPartida fabrica);
    static void sustituirTablero(FabricaConPartida fabrica);
    static void sustituirTableroAuto(FabricaConPartida fabrica);
    static void sustituirTableroSolo(FabricaConPartida fabrica);

    // A new scene of the entry screen / the main screen / the solo entry screen
    // (autoreleased, as the factories make them): the stand-in's when there is one, else
    // the game's own. Never null: a factory that answers null gives the placeholder too.
    static eng::Scene* entrada();
    static eng::Scene* principal();
    static eng::Scene* jugarSolo();
    // The menu screen.
    static eng::Scene* menu();
    // The ladder screen with this ladder, and the live duel board with this duel.
    static eng::Scene* partida(PartidaLive* partida);
    static eng::Scene* tablero(PartidaLive* partida);
    // The bot duel board with this duel.
    static eng::Scene* tableroAuto(PartidaLive* partida);
    // The solo board with this solo game.
    static eng::Scene* tableroSolo(PartidaLive* partida);

    // No screen and no stand-in at all (test set-up).
    static void reset();
};
