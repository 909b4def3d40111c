#include "app/Pantallas.h"

#include "eng/log.h"
#include "eng/scene.h"
#include "model/PartidaLive.h"

namespace {

struct Fabricas {
    Pantallas::Fabrica entrada;
    Pantallas::Fabrica principal;
    Pantallas::Fabrica jugarSolo;
    Pantallas::FabricaConPartida partida;
    Pantallas::FabricaConPartida tablero;
};

Fabricas& fabricas() {
    static Fabricas f;
    return f;
}

eng::Scene* placeholder(const char* nombre, bool habia) {
    if (habia)
        eng::log("Pantallas: the %s screen could not be made; showing an empty scene", nombre);
    else
        eng::log("Pantallas: no %s screen is plugged in yet; showing an empty scene", nombre);
    return eng::Scene::create();
}

eng::Scene* crear(const Pantallas::Fabrica& fabrica, const char* nombre) {
    if (fabrica) {
        if (eng::Scene* escena = fabrica()) return escena;
    }
    return placeholder(nombre, static_cast<bool>(fabrica));
}

eng::Scene* crear(const Pantallas::FabricaConPartida& fabrica, PartidaLive* partida, const char* nombre) {
    if (fabrica) {
        // The factory took the record over, whatever it answers.
        if (eng::Scene* escena = fabrica(partida)) return escena;
        return placeholder(nombre, true);
    }
    if (partida) partida->release();
    return placeholder(nombre, false);
}

}  // namespace

void Pantallas::setEntrada(Fabrica fabrica) { fabricas().entrada = std::move(fabrica); }
void Pantallas::setPrincipal(Fabrica fabrica) { fabricas().principal = std::move(fabrica); }
void Pantallas::setJugarSolo(Fabrica fabrica) { fabricas().jugarSolo = std::move(fabrica); }
void Pantallas::setPartida(FabricaConPartida fabrica) { fabricas().partida = std::move(fabrica); }
void Pantallas::setTablero(FabricaConPartida fabrica) { fabricas().tablero = std::move(fabrica); }

eng::Scene* Pantallas::entrada() { return crear(fabricas().entrada, "entry"); }
eng::Scene* Pantallas::principal() { return crear(fabricas().principal, "main"); }
eng::Scene* Pantallas::jugarSolo() { return crear(fabricas().jugarSolo, "solo entry"); }
eng::Scene* Pantallas::partida(PartidaLive* partida) { return crear(fabricas().partida, partida, "ladder"); }
eng::Scene* Pantallas::tablero(PartidaLive* partida) { return crear(fabricas().tablero, partida, "live duel"); }

void Pantallas::reset() { fabricas() = Fabricas(); }
