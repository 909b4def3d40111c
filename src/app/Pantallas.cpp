#include "app/Pantallas.h"

#include "eng/log.h"
#include "eng/scene.h"

namespace {

Pantallas::Fabrica& fabricaEntrada() {
    static Pantallas::Fabrica f;
    return f;
}

Pantallas::Fabrica& fabricaPrincipal() {
    static Pantallas::Fabrica f;
    return f;
}

eng::Scene* crear(const Pantallas::Fabrica& fabrica, const char* nombre) {
    if (fabrica) {
        if (eng::Scene* escena = fabrica()) return escena;
        eng::log("Pantallas: the %s screen could not be made; showing an empty scene", nombre);
    } else {
        eng::log("Pantallas: no %s screen is plugged in yet; showing an empty scene", nombre);
    }
    return eng::Scene::create();
}

}  // namespace

void Pantallas::setEntrada(Fabrica fabrica) { fabricaEntrada() = std::move(fabrica); }
void Pantallas::setPrincipal(Fabrica fabrica) { fabricaPrincipal() = std::move(fabrica); }
eng::Scene* Pantallas::entrada() { return crear(fabricaEntrada(), "entry"); }
eng::Scene* Pantallas::principal() { return crear(fabricaPrincipal(), "main"); }

void Pantallas::reset() {
    fabricaEntrada() = nullptr;
    fabricaPrincipal() = nullptr;
}
