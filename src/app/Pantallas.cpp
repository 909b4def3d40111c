#include "app/Pantallas.h"

#include "eng/log.h"
#include "eng/scene.h"

namespace {

// One exit: the game's own screen and the stand-in that takes its place.
struct Salida {
    Pantallas::Fabrica propia;
    Pantallas::Fabrica sustituta;
    const char* nombre;
};

Salida& salidaEntrada() {
    static Salida s{nullptr, nullptr, "entry"};
    return s;
}

Salida& salidaPrincipal() {
    static Salida s{nullptr, nullptr, "main"};
    return s;
}

eng::Scene* crear(const Salida& salida) {
    const Pantallas::Fabrica& fabrica = salida.sustituta ? salida.sustituta : salida.propia;
    if (fabrica) {
        if (eng::Scene* escena = fabrica()) return escena;
        eng::log("Pantallas: the %s screen could not be made; showing an empty scene", salida.nombre);
    } else {
        eng::log("Pantallas: no %s screen is plugged in yet; showing an empty scene", salida.nombre);
    }
    return eng::Scene::create();
}

}  // namespace

void Pantallas::setEntrada(Fabrica fabrica) { salidaEntrada().propia = std::move(fabrica); }
void Pantallas::setPrincipal(Fabrica fabrica) { salidaPrincipal().propia = std::move(fabrica); }
void Pantallas::sustituirEntrada(Fabrica fabrica) { salidaEntrada().sustituta = std::move(fabrica); }
void Pantallas::sustituirPrincipal(Fabrica fabrica) { salidaPrincipal().sustituta = std::move(fabrica); }
eng::Scene* Pantallas::entrada() { return crear(salidaEntrada()); }
eng::Scene* Pantallas::principal() { return crear(salidaPrincipal()); }

void Pantallas::reset() {
    for (Salida* s : {&salidaEntrada(), &salidaPrincipal()}) {
        s->propia = nullptr;
        s->sustituta = nullptr;
    }
}
