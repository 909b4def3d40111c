#include "screens/PantallasCuenta.h"

#include <array>

#include "eng/log.h"
#include "eng/scene.h"

namespace {

struct Destino {
    PantallasCuenta::Fabrica propia;
    PantallasCuenta::Fabrica sustituta;
};

// Must equal the number of Ruta values, and kNombres must follow their order, since the enum value
// is the index into both tables.
constexpr std::size_t kRutas = 3;
const char* const kNombres[kRutas] = {"own statistics", "ranking menu", "achievements"};

// Being local to the function, the table is built on first use, so a factory may be registered at
// any time, even during static initialisation.
std::array<Destino, kRutas>& destinos() {
    static std::array<Destino, kRutas> d;
    return d;
}

// The remainder keeps a value outside the enum within the table: 3 would land on 0.
std::size_t indice(PantallasCuenta::Ruta ruta) { return static_cast<std::size_t>(ruta) % kRutas; }

}  // namespace

void PantallasCuenta::poner(Ruta ruta, Fabrica fabrica) { destinos()[indice(ruta)].propia = std::move(fabrica); }

void PantallasCuenta::sustituir(Ruta ruta, Fabrica fabrica) {
    destinos()[indice(ruta)].sustituta = std::move(fabrica);
}

eng::Scene* PantallasCuenta::crear(Ruta ruta) {
    const Destino& d = destinos()[indice(ruta)];
    const Fabrica& fabrica = d.sustituta ? d.sustituta : d.propia;
    const char* nombre = kNombres[indice(ruta)];
    if (fabrica) {
        if (eng::Scene* escena = fabrica()) return escena;
        eng::log("PantallasCuenta: the %s screen could not be made; showing an empty scene", nombre);
    } else {
        eng::log("PantallasCuenta: no %s screen is plugged in yet; showing an empty scene", nombre);
    }
    return eng::Scene::create();
}

void PantallasCuenta::reset() { destinos() = std::array<Destino, kRutas>(); }
