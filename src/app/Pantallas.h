#pragma once
// Where the splash's two exits lead. The entry screen and the main screen are built by
// their own modules; the game plugs their scene factories in here when the application
// launches (setEntrada, setPrincipal). A test puts a stand-in of its own in their place
// (sustituirEntrada, sustituirPrincipal) whenever it likes, before or after the launch: a
// stand-in always wins over the game's own screen, so starting the application never
// overwrites it. Until a factory is set, an exit leads to an empty placeholder scene and
// a log line says so.
#include <functional>

namespace eng {
class Scene;
}

class Pantallas {
public:
    using Fabrica = std::function<eng::Scene*()>;

    // The game's own screens (at launch).
    static void setEntrada(Fabrica fabrica);
    static void setPrincipal(Fabrica fabrica);

    // A stand-in that takes precedence over the game's own screen (tests); an empty
    // factory takes the stand-in away again.
    static void sustituirEntrada(Fabrica fabrica);
    static void sustituirPrincipal(Fabrica fabrica);

    // A new scene of the entry screen / the main screen (autoreleased, as the factories
    // make them): the stand-in's when there is one, else the game's own. Never null: a
    // factory that answers null gives the placeholder too.
    static eng::Scene* entrada();
    static eng::Scene* principal();

    // No screen and no stand-in at all (test set-up).
    static void reset();
};
