/*
 * Keeps one program-wide table of eight routes, which the setters fill and the scene getters read.
 * A getter hands its route to one of the two crear overloads, which runs the factory in force and
 * falls back to an empty scene when there is none or it answers null. The overloads differ in
 * ownership: the one that takes a match record must also settle who releases it on each path. A
 * factory stays plugged in until it is replaced or reset() clears the table.
 */
#include "app/Pantallas.h"

#include "eng/log.h"
#include "eng/scene.h"
#include "model/PartidaLive.h"

namespace {

// One route: the game's own screen and the stand-in that takes its place.
template <class F>
struct Ruta {
    F propia;
    F sustituta;
    const char* nombre;
    // Returns a reference into the route, so it can be to an empty function when neither slot is
    // filled, and callers test it first. A factory must not reassign its own slot while it runs.
    const F& fabrica() const { return sustituta ? sustituta : propia; }
};

struct Rutas {
    Ruta<Pantallas::Fabrica> entrada{nullptr, nullptr, "entry"};
    Ruta<Pantallas::Fabrica> principal{nullptr, nullptr, "main"};
    Ruta<Pantallas::Fabrica> jugarSolo{nullptr, nullptr, "solo entry"};
    Ruta<Pantallas::Fabrica> menu{nullptr, nullptr, "menu"};
    Ruta<Pantallas::FabricaConPartida> partida{nullptr, nullptr, "ladder"};
    Ruta<Pantallas::FabricaConPartida> tablero{nullptr, nullptr, "live duel"};
    Ruta<Pantallas::FabricaConPartida> tableroAuto{nullptr, nullptr, "bot duel"};
    Ruta<Pantallas::FabricaConPartida> tableroSolo{nullptr, nullptr, "solo board"};
};

// Built on the first call, so a setter run from another file's static initialiser still finds a
// constructed table.
Rutas& rutas() {
    static Rutas r;
    return r;
}

eng::Scene* placeholder(const char* nombre, bool habia) {
    if (habia)
        eng::log("Pantallas: the %s screen could not be made; showing an empty scene", nombre);
    else
        eng::log("Pantallas: no %s screen is plugged in yet; showing an empty scene", nombre);
    return eng::Scene::create();
}

eng::Scene* crear(const Ruta<Pantallas::Fabrica>& ruta) {
    const auto& fabrica = ruta.fabrica();
    if (fabrica) {
        if (eng::Scene* escena = fabrica()) return escena;
    }
    return placeholder(ruta.nombre, static_cast<bool>(fabrica));
}

eng::Scene* crear(const Ruta<Pantallas::FabricaConPartida>& ruta, PartidaLive* partida) {
    const auto& fabrica = ruta.fabrica();
    if (fabrica) {
        // The factory took the record over, whatever it answers.
        if (eng::Scene* escena = fabrica(partida)) return escena;
        return placeholder(ruta.nombre, true);
    }
    // Without a factory nobody takes the record, so it is released here, if there is one. The
    // null-scene path above must not do the same, or a record already handed over would be
    // released twice.
    if (partida) partida->release();
    return placeholder(ruta.nombre, false);
}

}  // namespace

void Pantallas::setEntrada(Fabrica fabrica) { rutas().entrada.propia = std::move(fabrica); }
void Pantallas::setPrincipal(Fabrica fabrica) { rutas().principal.propia = std::move(fabrica); }
void Pantallas::setJugarSolo(Fabrica fabrica) { rutas().jugarSolo.propia = std::move(fabrica); }
void Pantallas::setMenu(Fabrica fabrica) { rutas().menu.propia = std::move(fabrica); }
void Pantallas::setPartida(FabricaConPartida fabrica) { rutas().partida.propia = std::move(fabrica); }
void Pantallas::setTablero(FabricaConPartida fabrica) { rutas().tablero.propia = std::move(fabrica); }
void Pantallas::setTableroAuto(FabricaConPartida fabrica) { rutas().tableroAuto.propia = std::move(fabrica); }
void Pantallas::setTableroSolo(FabricaConPartida fabrica) { rutas().tableroSolo.propia = std::move(fabrica); }

void Pantallas::sustituirEntrada(Fabrica fabrica) { rutas().entrada.sustituta = std::move(fabrica); }
void Pantallas::sustituirPrincipal(Fabrica fabrica) { rutas().principal.sustituta = std::move(fabrica); }
void Pantallas::sustituirJugarSolo(Fabrica fabrica) { rutas().jugarSolo.sustituta = std::move(fabrica); }
void Pantallas::sustituirMenu(Fabrica fabrica) { rutas().menu.sustituta = std::move(fabrica); }
void Pantallas::sustituirPartida(FabricaConPartida fabrica) { rutas().partida.sustituta = std::move(fabrica); }
void Pantallas::sustituirTablero(FabricaConPartida fabrica) { rutas().tablero.sustituta = std::move(fabrica); }
void Pantallas::sustituirTableroAuto(FabricaConPartida fabrica) {
    rutas().tableroAuto.sustituta = std::move(fabrica);
}
void Pantallas::sustituirTableroSolo(FabricaConPartida fabrica) {
    rutas().tableroSolo.sustituta = std::move(fabrica);
}

eng::Scene* Pantallas::entrada() { return crear(rutas().entrada); }
eng::Scene* Pantallas::principal() { return crear(rutas().principal); }
eng::Scene* Pantallas::jugarSolo() { return crear(rutas().jugarSolo); }
eng::Scene* Pantallas::menu() { return crear(rutas().menu); }
eng::Scene* Pantallas::partida(PartidaLive* partida) { return crear(rutas().partida, partida); }
eng::Scene* Pantallas::tablero(PartidaLive* partida) { return crear(rutas().tablero, partida); }
eng::Scene* Pantallas::tableroAuto(PartidaLive* partida) { return crear(rutas().tableroAuto, partida); }
eng::Scene* Pantallas::tableroSolo(PartidaLive* partida) { return crear(rutas().tableroSolo, partida); }

// Assigning a fresh table empties both slots of every route and restores the log names from the
// member initialisers.
void Pantallas::reset() { rutas() = Rutas(); }
