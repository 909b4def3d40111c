#pragma once
// Where the menu and the main screen lead to the screens of the player's own record: the
// own statistics, the ranking menu and the achievements. Each of those screens is built
// by its own module, which plugs its scene factory in here (poner); a test puts a
// stand-in in its place (sustituir), which always wins over the game's own screen. Until
// a factory is set, a route leads to an empty placeholder scene and a log line says so.
//
//   PantallasCuenta::poner(PantallasCuenta::Ruta::ESTADISTICAS,
//                          [] { return PantallaAjustesEstadisticas::createScene(); });
//   Alertas::irA(PantallasCuenta::crear(PantallasCuenta::Ruta::ESTADISTICAS));
#include <functional>

namespace eng {
class Scene;
}

class PantallasCuenta {
public:
    enum class Ruta {
        ESTADISTICAS,  // the own statistics screen (from the menu)
        RANKING,       // the ranking menu (from the menu)
        LOGROS,        // the achievements screen (from the main screen)
    };
    using Fabrica = std::function<eng::Scene*()>;

    // The game's own screen of a route.
    static void poner(Ruta ruta, Fabrica fabrica);
    // A stand-in that takes precedence over the game's own screen (tests); an empty
    // factory takes it away again.
    static void sustituir(Ruta ruta, Fabrica fabrica);

    // A new scene of the route's screen (autoreleased). Never null: without a factory, or
    // when the factory answers null, an empty scene.
    static eng::Scene* crear(Ruta ruta);

    // No screen and no stand-in on any route (test set-up).
    static void reset();
};
