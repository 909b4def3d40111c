// More questions for a running duel: the request to the game server and its answer, the
// wait of a board that ran out of questions, and what the other device sends (events 4,
// 8, 9 and 10), each acted on only in its phase.
#include <string>

#include "eng/log.h"
#include "match/PantallaTableroBase.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "realtime/EventosPartida.h"
#include "realtime/LoadBalancingListener.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"

namespace {

// The stored body goes with the request that stored it; a newer request's body stays.
void olvidarCuerpo(const std::string& cuerpo) {
    if (BDLocal::getStringForKey(BDLocal::HAY_PETICION) == cuerpo) BDLocal::setStringForKey(BDLocal::HAY_PETICION, "");
}

}  // namespace

bool PantallaTableroBase::pidePreguntas() const {
    // Off line the board asks itself; in a live duel only the host does, so that both
    // devices get every batch from one source, until the bot plays the other side here.
    return !tiempoReal || contrarioAutomata || (datosPartidaLive && datosPartidaLive->getMaster() != 0);
}

void PantallaTableroBase::obtenerMasPreguntas() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    if (!pidePreguntas()) {
        eng::log("obtenerMasPreguntas: las pide el otro dispositivo");
        return;
    }
    if (pedido_ != 0) {
        eng::log("obtenerMasPreguntas: el lote %d ya esta pedido", pedido_);
        return;
    }
    const int lote = p->getPeticion() + 1;
    pedido_ = lote;
    Usuario pide;
    pide.setInt("idUsuario", BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    // A solo game has no second player, and its questions come from a request of its own.
    if (!esSolo) pide.setInt("idJugador2", p->getInt("idUsuario"));
    pide.setString("idioma", p->getIdioma());
    pide.setInt("peticion", lote);
    pide.setString("accion", esSolo ? Constantes::ACCION_PREGUNTAS_SOLO : Constantes::ACCION_PREGUNTAS);
    const std::string cuerpo = pide.serialize();
    BDLocal::setStringForKey(BDLocal::HAY_PETICION, cuerpo);
    HacerPeticion::peticion(cuerpo, HacerPeticion::Manejador(
                                        [this, lote, cuerpo](eng::HttpClient*, eng::HttpResponse* r) {
                                            recibirPreguntasNuevas(r, lote, cuerpo);
                                        },
                                        lifetime()));
}

void PantallaTableroBase::recibirPreguntasNuevas(eng::HttpResponse* response, int lote, const std::string& cuerpo) {
    std::string limpio, motivo;
    if (!loteJugable(response, lote, limpio, motivo)) {
        // A batch that cannot be played is a failed answer: asked again, and given up alike;
        // a duel that is over needs no more.
        const HacerPeticion::Manejador otraVez(
            [this, lote, cuerpo](eng::HttpClient*, eng::HttpResponse* r) { recibirPreguntasNuevas(r, lote, cuerpo); },
            lifetime());
        if (!abandonadoYo && HacerPeticion::reenviar(response, HacerPeticion::Familia::GUARDADA_20, otraVez)) return;
        // Dropped; the next trigger asks again.
        eng::log("recibirPreguntasNuevas: se deja el lote %d (%s)", lote, motivo.c_str());
        pedido_ = 0;
        olvidarCuerpo(cuerpo);
        recargaFallida(motivo);
        return;
    }
    olvidarCuerpo(cuerpo);
    pedido_ = 0;
    PartidaLive limpia;
    limpia.deserialize(limpio.c_str());
    if (!anadirLote(limpia, lote)) return;
    // A solo game is played in no room: nobody to tell.
    LoadBalancingListener* lbl = esSolo ? nullptr : sesion();
    // Raised on every board: a board that is in no room reaches nobody with it.
    if (lbl) lbl->mandarPreguntas(limpio);
    if (esperando_) {
        ponerPreguntaEsperada();
        if (lbl) lbl->mandarPonerPregunta();
    }
}

bool PantallaTableroBase::loteJugable(eng::HttpResponse* response, int lote, std::string& limpio,
                                      std::string& motivo) {
    PartidaLive llegada;
    try {
        Utilidades::recibirDatos(response, &llegada, true);
    } catch (const MensajeError& e) {
        motivo = e.texto();
        return false;
    }
    // The batch is numbered and cleaned as the other device will take it, so both
    // append the same questions as the same batch.
    llegada.setInt("peticion", lote);
    if (!EventosPartida::limpiarPartida(llegada.serialize(), limpio, motivo)) {
        eng::log("ERROR: el lote %d de preguntas no se puede usar: %s", lote, motivo.c_str());
        return false;
    }
    // A batch of nothing playable would be skipped whole and asked again at once.
    PartidaLive limpia;
    limpia.deserialize(limpio.c_str());
    if (limpia.hayPreguntaJugable()) return true;
    motivo = "ninguna pregunta se puede jugar";
    eng::log("ERROR: el lote %d de preguntas no trae ninguna que se pueda jugar", lote);
    return false;
}

bool PantallaTableroBase::anadirLote(PartidaLive& lote, int numero) {
    PartidaLive* p = datosPartidaLive;
    if (!p) return false;
    if (numero != p->getPeticion() + 1) {
        eng::log("lote %d de preguntas descartado: se esperaba el %d", numero, p->getPeticion() + 1);
        return false;
    }
    p->setPeticion(numero);
    p->anadirPreguntasDe(lote);
    return true;
}

// ------------------------------------------------------------------ waiting for a question

void PantallaTableroBase::esperarPregunta() {
    PartidaLive* p = datosPartidaLive;
    enCurso_ = false;
    if (!esperando_) eng::log("no quedan preguntas: se espera el lote %d", p ? p->getPeticion() + 1 : 0);
    esperando_ = true;
    if (!hayCargando) {
        mostrarCargando();
        cargandoPorPregunta_ = true;
    }
    obtenerMasPreguntas();
}

void PantallaTableroBase::ponerPreguntaEsperada() {
    if (!esperando_) return;
    ponerNuevaPregunta();
    if (!enCurso_ || !automataTrasEspera_) return;
    automataTrasEspera_ = false;
    empezarTurno();
}

// ------------------------------------------------------------------ a wait that fails

void PantallaTableroBase::recargaFallida(const std::string& motivo) {
    if (!esperando_ || abandonadoYo) return;
    eng::log("no llegan preguntas (%s): se ofrece reintentar o salir", motivo.c_str());
    if (cargandoPorPregunta_) {
        cargandoPorPregunta_ = false;
        ocultarCargando();
    }
    // The back key's question to leave, when on show, stays: its answer decides.
    if (hayPopup && accionAlerta == SALIR_SIN_PREGUNTAS) return;
    cerrarPopupSinAccion();
    mostrarAlertaConfirmacion("error_preguntas", "pop_ventana.png", "");
    accionAlerta = REINTENTAR_PREGUNTAS;
}

bool PantallaTableroBase::preguntarSalidaSinPreguntas() {
    if (!esperando_ || !cargandoPorPregunta_ || hayPopup || abandonadoYo) return false;
    eng::log("ATRAS sin preguntas: se pregunta si salir");
    cargandoPorPregunta_ = false;
    ocultarCargando();
    mostrarAlertaConfirmacion("salir_sin_preguntas", "pop_ventana.png", "delete_ico.png");
    accionAlerta = SALIR_SIN_PREGUNTAS;
    return true;
}

void PantallaTableroBase::volverAEsperar() {
    if (!esperando_ || abandonadoYo) return;
    esperarPregunta();
}

bool PantallaTableroBase::responderEspera(bool aceptado) {
    if (accionAlerta != REINTENTAR_PREGUNTAS && accionAlerta != SALIR_SIN_PREGUNTAS) return false;
    // The retry alert waits on when accepted; the back key's question when cancelled.
    const bool seguirEsperando = (accionAlerta == REINTENTAR_PREGUNTAS) == aceptado;
    accionAlerta.clear();
    if (seguirEsperando)
        volverAEsperar();
    else
        dejarDueloSinPerder();
    return true;
}

void PantallaTableroBase::onConfirmar() {
    if (!responderEspera(true)) PantallaJuegoBase::onConfirmar();
}

void PantallaTableroBase::onCancel() {
    if (!responderEspera(false)) PantallaJuegoBase::onCancel();
}

// ------------------------------------------------------------------ the other device

void PantallaTableroBase::letraDelContrario(const std::string& letra) {
    PartidaLive* p = datosPartidaLive;
    // Only the opponent types, and only into a question on the board.
    if (!p || p->getMiTurno() != 0 || !enCurso_ || contrarioAutomata) {
        eng::log("letra del contrario fuera de su turno: se deja");
        return;
    }
    if (letra == "BORRAR") {
        borrarLetra();
        return;
    }
    const char c = letra.size() == 1 ? letra[0] : '\0';
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
        eng::log("letra del contrario no valida: se deja");
        return;
    }
    ponerLetra(c);
}

void PantallaTableroBase::movimientoDelContrario(bool acertado, bool cambioTurno) {
    eng::log("acertado %d, cambioTurno %d", acertado ? 1 : 0, cambioTurno ? 1 : 0);
    if (!tiempoReal) return;
    PartidaLive* p = datosPartidaLive;
    // A result is the opponent's only on his turn, and none comes once the duel is decided.
    if (!p || p->getMiTurno() != 0 || abandonadoYo) {
        eng::log("resultado del contrario fuera de su turno: se deja");
        return;
    }
    gestionarMovimiento(acertado, cambioTurno);
}

void PantallaTableroBase::preguntasDelContrario(const std::string& json) {
    PartidaLive lote;
    lote.deserialize(json.c_str());
    if (!anadirLote(lote, lote.getPeticion())) return;
    if (esperando_) ponerPreguntaEsperada();
}

void PantallaTableroBase::ponerPreguntaDelContrario() {
    if (!esperando_) {
        eng::log("evento 10 sin pregunta esperada: se deja");
        return;
    }
    ponerPreguntaEsperada();
}
