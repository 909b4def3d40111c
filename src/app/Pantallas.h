#pragma once
// Where the splash's two exits lead. The entry screen and the main screen are built by
// their own modules; each plugs its scene factory in here, and tests plug in screens of
// their own. Until a factory is set, an exit leads to an empty placeholder scene and a
// log line says so.
#include <functional>

namespace eng {
class Scene;
}

class Pantallas {
public:
    using Fabrica = std::function<eng::Scene*()>;

    static void setEntrada(Fabrica fabrica);
    static void setPrincipal(Fabrica fabrica);

    // A new scene of the entry screen / the main screen (autoreleased, as the factories
    // make them). Never null: a factory that answers null gives the placeholder too.
    static eng::Scene* entrada();
    static eng::Scene* principal();

    // Back to the placeholders (test set-up).
    static void reset();
};
