// The statistics upload of the match screens and the way on once a duel is over.
#include <string>

#include "app/Pantallas.h"
#include "eng/director.h"
#include "eng/log.h"
#include "match/PantallaJuegoBase.h"
#include "model/Estadis.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"

namespace {

// The local key that keeps the body of the request last sent by a re-sending handler.
const char* const HAY_PETICION = "HAY_PETICION";

// The stored body goes with the request that stored it (it holds the session token); a
// newer request's body stays.
void olvidarGuardada(const std::string& cuerpo) {
    if (BDLocal::getStringForKey(HAY_PETICION) == cuerpo) BDLocal::setStringForKey(HAY_PETICION, "");
}

}  // namespace

void PantallaJuegoBase::mandarEstadisticas() {
    TrasSubida tras = TrasSubida::NADA;
    if (accionAlerta == NUEVO_CONTRARIO || accionAlerta == ABANDONAR_AUTO || abandonadoYo)
        tras = TrasSubida::SEGUIR;
    else if (accionAlerta == ESTADIST)
        tras = TrasSubida::CERRAR;
    else if (!tiempoReal && salir)
        tras = TrasSubida::SALIR_SOLO;
    subirEstadisticas(tras);
}

void PantallaJuegoBase::subirEstadisticas(TrasSubida tras) {
    const std::string cuerpo = estadisticas->serialize();
    BDLocal::setStringForKey(HAY_PETICION, cuerpo);
    HacerPeticion::peticion(cuerpo, HacerPeticion::Manejador(
                                        [this, tras, cuerpo](eng::HttpClient*, eng::HttpResponse* r) {
                                            respuestaMandarEstadisticas(r, tras, cuerpo);
                                        },
                                        lifetime()));
    // Each upload carries what changed since the previous one.
    estadisticas->reset();
}

void PantallaJuegoBase::respuestaMandarEstadisticas(eng::HttpResponse* response, TrasSubida tras,
                                                   const std::string& guardado) {
    Estadis respuesta;
    try {
        Utilidades::recibirDatos(response, &respuesta, true);
    } catch (const MensajeError& e) {
        // The failed request's own body again, with its own count.
        const HacerPeticion::Manejador otraVez(
            [this, tras, guardado](eng::HttpClient*, eng::HttpResponse* r) {
                respuestaMandarEstadisticas(r, tras, guardado);
            },
            lifetime());
        if (HacerPeticion::reenviar(response, HacerPeticion::Familia::GUARDADA_20, otraVez)) return;
        eng::log("respuestaMandarEstadisticas: se dejan las estadisticas (%s)", e.texto().c_str());
        olvidarGuardada(guardado);
        if (tras == TrasSubida::NADA) return;
        // The player waits for this one: the way on stays open, without the statistics.
        ocultarCargando();
        trasFallida_ = tras;
        guardarResultadoSolo();
        cerrarPopupSinAccion();
        alertaConAccion(ERROR_ESTADIST, e.texto().c_str(), "", "");
        return;
    }
    olvidarGuardada(guardado);
    const std::string logros = respuesta.getLogros();
    if (!logros.empty()) {
        // The newly earned ones first, before those still waiting to be shown.
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS,
                                 logros + BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS));
    }
    eng::log("respuestaMandarEstadisticas %s", accionAlerta.c_str());
    irTrasSubida(tras);
}

void PantallaJuegoBase::irTrasSubida(TrasSubida tras) {
    PartidaLive* p = datosPartidaLive;
    switch (tras) {
        case TrasSubida::NADA:
            return;
        case TrasSubida::SEGUIR:
            if (p && p->getAleatoria()) {
                eng::log("%s --- %s --- %s --- ", p->tachados.c_str(), p->nombres.c_str(), p->puntos_tachados.c_str());
                irAPartida();
            } else if (tiempoReal) {
                ocultarCargando();
                if (!finMostrado_) {
                    finMostrado_ = true;
                    animacionFin();
                }
                salirDeSala();
            } else {
                BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "");
                // A result the server has not taken stays for the entry screen's report.
                if (!resultadoSoloPendiente_) BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
                irAJugarSolo(false);
            }
            return;
        case TrasSubida::CERRAR:
            abandonadoYo = true;
            salirDeSala();
            return;
        case TrasSubida::SALIR_SOLO:
            BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
            irAJugarSolo(true);
            return;
    }
}

void PantallaJuegoBase::guardarResultadoSolo() {
    PartidaLive* p = datosPartidaLive;
    // Only the solo game's final upload: a ladder duel goes on with its record.
    if (tiempoReal || !p || p->getAleatoria() || trasFallida_ != TrasSubida::SEGUIR) return;
    eng::log("la partida solo queda sin informar: se informara al volver");
    resultadoSoloPendiente_ = true;
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, p->serialize());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, "");
}

// Each screen moves on once: a record goes to one ladder only.
void PantallaJuegoBase::irAPartida() {
    if (haSeguido_) return;
    haSeguido_ = true;
    volverA(Pantallas::partida(cederPartida()));
}

void PantallaJuegoBase::irAPrincipal() {
    if (haSeguido_) return;
    haSeguido_ = true;
    volverA(Pantallas::principal());
}

void PantallaJuegoBase::irAJugarSolo(bool conTransicion) {
    if (haSeguido_) return;
    haSeguido_ = true;
    if (conTransicion)
        volverA(Pantallas::jugarSolo());
    else
        eng::Director::instance().replaceScene(Pantallas::jugarSolo());
}
