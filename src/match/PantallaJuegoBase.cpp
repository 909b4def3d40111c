#include "match/PantallaJuegoBase.h"

#include <algorithm>
#include <vector>

#include "eng/device.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "match/Presentadores.h"
#include "model/Constantes.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "platform/realtime/client.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

namespace rt = platform::rt;

const char* const PantallaJuegoBase::NUEVO_CONTRARIO = "NUEVO_CONTRARIO";
const char* const PantallaJuegoBase::ESTADIST = "ESTADIST";
const char* const PantallaJuegoBase::SALIR = "SALIR";
const char* const PantallaJuegoBase::DESCONECTADO = "DESCONECTADO";
const char* const PantallaJuegoBase::RECUPERAR = "RECUPERAR";
const char* const PantallaJuegoBase::ABANDONAR = "ABANDONAR";
const char* const PantallaJuegoBase::ABANDONAR_AUTO = "ABANDONAR_AUTO";
const char* const PantallaJuegoBase::PARTIDA_TR = "PARTIDA_TR";
const char* const PantallaJuegoBase::BORRAR = "BORRAR";
const char* const PantallaJuegoBase::GANADO = "GANADO";
const char* const PantallaJuegoBase::ERROR_ESTADIST = "ERROR_ESTADIST";
const char* const PantallaJuegoBase::REINTENTAR_PREGUNTAS = "REINTENTAR_PREGUNTAS";
const char* const PantallaJuegoBase::SALIR_SIN_PREGUNTAS = "SALIR_SIN_PREGUNTAS";
const char* const PantallaJuegoBase::REVANCHA_ACABADA = "REVANCHA_ACABADA";

// Indexed by the numbers kept in puntos_tachados, not by amount: indices 2 and 3 both pay 500 yet
// count as separate draws.
const int PantallaJuegoBase::tablaPuntos[NUM_PREMIOS] = {1, 1, 500, 500, 1000, 1000, 2000, 2000, 5000, 5000};

namespace {

// The list without its last entry, each remaining one written back followed by a comma.
std::string sinUltimoNumero(const std::string& lista) {
    // Entries 4, 7, 2 come back as "4,7,"; a list of one entry or none gives an empty string. The
    // trailing comma lets a later entry be appended directly.
    std::vector<int> v = Utilidades::stringToVectorInt(lista, ',');
    if (!v.empty()) v.pop_back();
    std::string out;
    for (int n : v) out += std::to_string(n) + ",";
    return out;
}

std::string sinUltimoTexto(const std::string& lista) {
    std::vector<std::string> v = Utilidades::stringToVectorString(lista, ',');
    if (!v.empty()) v.pop_back();
    std::string out;
    for (const std::string& s : v) out += s + ",";
    return out;
}

int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

}  // namespace

// The record exists from construction, so the endings below use estadisticas without a null check.
PantallaJuegoBase::PantallaJuegoBase() {
    estadisticas = new Estadis();
    estadisticas->setString("accion", Constantes::ACCION_MANDAR_ESTADIS);
    estadisticas->setInt("idUsuario", idPropio());
}

// The session's slots hold callbacks into this screen, so they are emptied before the members they
// use are released. A duel record that was handed on is left to its new owner.
PantallaJuegoBase::~PantallaJuegoBase() {
    if (LoadBalancingListener* lbl = sesion()) lbl->vaciarSlotsDe(this);
    if (estadisticas) estadisticas->release();
    estadisticas = nullptr;
    if (datosPartidaLive && !partidaCedida_) datosPartidaLive->release();
    datosPartidaLive = nullptr;
}

// A failed layer is the one reason to answer false; without a session the screen still opens, just
// with no reactions installed.
bool PantallaJuegoBase::init() {
    if (!eng::Layer::init()) return false;
    if (ObjPhoton* photon = ObjPhoton::crearSesion(); photon && photon->lbl) instalarReacciones(photon->lbl);
    return true;
}

// The first call gives up ownership and later calls get null, so two screens can't both release
// the record. The pointer stays set here, which keeps the record readable until this screen goes.
PartidaLive* PantallaJuegoBase::cederPartida() {
    if (partidaCedida_) return nullptr;
    partidaCedida_ = true;
    return datosPartidaLive;
}

// ------------------------------------------------------------------ the boards' hooks

void PantallaJuegoBase::gestionarMovimiento(bool, bool) {}
void PantallaJuegoBase::empezarPalabra() {}
void PantallaJuegoBase::llegaRevancha(bool) {}
void PantallaJuegoBase::desconectado() {}
void PantallaJuegoBase::reconectado() {}
bool PantallaJuegoBase::relojEnMarcha() const { return false; }
void PantallaJuegoBase::ponerLetra(char) {}
void PantallaJuegoBase::borrarLetra() {}
void PantallaJuegoBase::animacionFin() {}

// ------------------------------------------------------------------ popup actions

void PantallaJuegoBase::onCancel() { actuar(Origen::ALERTA); }
void PantallaJuegoBase::onConfirmar() { actuar(Origen::CONFIRMACION); }
void PantallaJuegoBase::terminaPresentador() { actuar(Origen::PRESENTADOR); }

void PantallaJuegoBase::actuar(Origen origen) {
    const std::string accion = accionAlerta;
    eng::log(origen == Origen::CONFIRMACION ? "PantallaJuegoBase::onConfirmar %s" : "PantallaJuegoBase::onCancel %s",
             accion.c_str());
    if (accion == NUEVO_CONTRARIO) {
        // The decided duel's presenter; an alert closing meanwhile leaves it to the presenter.
        if (origen != Origen::PRESENTADOR) return;
        accionAlerta.clear();
        mostrarCargando();
        eng::log("m1 NUEVO_CONTRARIO");
        subirEstadisticas(TrasSubida::SEGUIR);
        return;
    }
    if (accion == SALIR || accion == DESCONECTADO || accion == RECUPERAR || accion == ERROR_ESTADIST ||
        accion == REVANCHA_ACABADA) {
        // An alert's ending: only that alert's accept runs it.
        if (origen != Origen::ALERTA) return;
        accionAlerta.clear();
        if (accion == ERROR_ESTADIST) {
            irTrasSubida(trasFallida_);
        } else if (accion == REVANCHA_ACABADA) {
            // The finished duel was settled before the rematch: nothing of it again.
            if (datosPartidaLive && datosPartidaLive->getAleatoria())
                irAPartida();
            else
                irAPrincipal();
        } else {
            contrarioIdo();
        }
        return;
    }
    if (accion == ABANDONAR || accion == ABANDONAR_AUTO) {
        if (origen == Origen::PRESENTADOR) return;
        if (origen == Origen::ALERTA) {
            // The confirmation was cancelled.
            accionAlerta.clear();
            return;
        }
        if (accion == ABANDONAR) accionAlerta.clear();
        abandonar(accion == ABANDONAR_AUTO);
        return;
    }
    // "PARTIDA_TR" and "ESTADIST" (the win presenter ends it itself), the ladder's own
    // values and an empty action: nothing here.
    if (accion == PARTIDA_TR && origen != Origen::PRESENTADOR) accionAlerta.clear();
}

void PantallaJuegoBase::cerrarPopupSinAccion() {
    if (accionAlerta == SALIR || accionAlerta == DESCONECTADO || accionAlerta == RECUPERAR ||
        accionAlerta == ERROR_ESTADIST || accionAlerta == REVANCHA_ACABADA || accionAlerta == ABANDONAR ||
        accionAlerta == ABANDONAR_AUTO || accionAlerta == PARTIDA_TR || accionAlerta == REINTENTAR_PREGUNTAS ||
        accionAlerta == SALIR_SIN_PREGUNTAS) {
        accionAlerta.clear();
    }
    cerrarPopupSinHook();
}

// The action is stored once the alert is up, so it ends as this alert's value whatever showing the
// alert did to the previous one.
void PantallaJuegoBase::alertaConAccion(const char* accion, const char* clave, const char* imagen, const char* icono) {
    mostrarAlerta(clave, imagen, icono);
    accionAlerta = accion;
}

// ------------------------------------------------------------------ endings

void PantallaJuegoBase::pararDuelo() {
    // A repeated call does nothing, so actions started after the first stop, such as those of the
    // ending itself, are not cut off.
    if (dueloParado_) return;
    dueloParado_ = true;
    pausado_ = false;
    desconectado();
    // This also cancels the reconnection watchdogs, which are actions of this screen, so no
    // timeout fires into a finished duel.
    stopAllActions();
}

void PantallaJuegoBase::contrarioIdo() {
    PartidaLive* p = datosPartidaLive;
    if (!p) {
        eng::log("contrario ido sin partida");
        return;
    }
    // The duel ends here, whatever follows.
    pararDuelo();
    abandonadoYo = true;
    const int vidas2 = p->getVidas2();
    if (p->getAleatoria()) {
        eng::log("es aleatorio %d", vidas2);
        if (vidas2 > 1) {
            olvidarDueloEnEscalera();
            mostrarCargando();
            salirDeSala();
            return;
        }
        p->setGanador(idPropio());
        eng::log("Ganadas %d", p->numGanados);
        ++p->numGanados;
        obtenerPuntos();
        finalVictoria();
        return;
    }
    eng::log("NO es aleatorio %d", vidas2);
    if (vidas2 > 1) {
        mostrarCargando();
        subirEstadisticas(TrasSubida::CERRAR);
        return;
    }
    p->setGanador(idPropio());
    finalVictoria();
}

void PantallaJuegoBase::olvidarDueloEnEscalera() {
    PartidaLive* p = datosPartidaLive;
    // Not a win: the ladder forgets this duel but keeps the opponent excluded.
    if (!p || p->tachados.empty()) return;
    p->tachados = sinUltimoNumero(p->tachados);
    p->nombres = sinUltimoTexto(p->nombres);
    p->setGanador(0);
    p->quitar("preguntas");
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, p->serialize());
}

void PantallaJuegoBase::dejarDueloSinPerder() {
    PartidaLive* p = datosPartidaLive;
    if (!p || abandonadoYo) return;
    eng::log("se deja el duelo sin perderlo: no llegan preguntas");
    pararDuelo();
    abandonadoYo = true;
    mostrarCargando();
    if (!tiempoReal && !p->getAleatoria()) {
        // A solo game: kept as it stands, to be resumed.
        salir = true;
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, p->serialize());
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
        subirEstadisticas(TrasSubida::SALIR_SOLO);
        return;
    }
    if (p->getAleatoria()) {
        olvidarDueloEnEscalera();
        // A ladder duel's room is done with at once; the upload leads back to the ladder.
        if (LoadBalancingListener* s = sesion(); tiempoReal && s && estadoCliente() == rt::Joined) s->abandonRoom();
        subirEstadisticas(TrasSubida::SEGUIR);
        return;
    }
    contrarioDesconectado = true;
    subirEstadisticas(TrasSubida::CERRAR);
}

// Callers set the winner first; the upload starts when the presenter ends, so the counter raised
// here is already in the record by then.
void PantallaJuegoBase::finalVictoria() {
    estadisticas->setDuelosGanados(estadisticas->getDuelosGanados() + 1);
    accionAlerta = ESTADIST;
    if (teclado) teclado->setVisible(false);
    if (mensajeTeclado) {
        // Removal can free the node, so the pointer is dropped with it.
        mensajeTeclado->removeFromParentAndCleanup(true);
        mensajeTeclado = nullptr;
    }
    // Its own end: no other presenter uploads for it, and it uploads once.
    mostrarAlertaPresentador(presentador::GANAR_PARTIDA, "", true, SEGUNDOS_VICTORIA, [this]() {
        eng::log("PantallaJuegoBase::onCancel %s", accionAlerta.c_str());
        // If another action has replaced this one while the presenter was showing, that action
        // owns the way on and nothing is uploaded here. Clearing the value also stops a second
        // run.
        if (accionAlerta != ESTADIST) return;
        accionAlerta.clear();
        mostrarCargando();
        // A missing record counts as a friend duel and closes the room.
        const bool aleatoria = datosPartidaLive && datosPartidaLive->getAleatoria();
        subirEstadisticas(aleatoria ? TrasSubida::SEGUIR : TrasSubida::CERRAR);
    });
}

// The opponent is recorded as winner whatever lives remain, but the lost-duel counter depends on
// them: leaving with vidas1 at 3 adds nothing, at 1 it adds one. Giving up against the bot moves
// on to the next step, while leaving a live opponent closes the room.
void PantallaJuegoBase::abandonar(bool alAutomata) {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    if (alAutomata && abandonadoYo) {
        // The duel was already decided: its own upload moves on.
        if (LoadBalancingListener* lbl = sesion()) lbl->getClient()->disconnect();
        return;
    }
    const int idContrario = p->getInt("idUsuario");
    if (!alAutomata) eng::log("pone ganador %d", idContrario);
    pararDuelo();
    abandonadoYo = true;
    p->setGanador(idContrario);
    // A player who leaves with lives to spare has not lost a duel.
    if (p->getVidas1() <= 1) estadisticas->setDuelosPerdidos(estadisticas->getDuelosPerdidos() + 1);
    mostrarCargando();
    if (alAutomata) {
        eng::log("m5");
        subirEstadisticas(TrasSubida::SEGUIR);
        return;
    }
    contrarioDesconectado = true;
    subirEstadisticas(TrasSubida::CERRAR);
}

// ------------------------------------------------------------------ prizes

void PantallaJuegoBase::obtenerPuntos() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    eng::log("PantallaJuegoBase::obtenerPuntos() %s", p->puntos_tachados.c_str());
    const std::vector<int> ganados = Utilidades::stringToVectorInt(p->puntos_tachados, ',');
    // With ten entries drawn, the loop below would find no free index and would not end.
    if (ganados.size() >= NUM_PREMIOS) return;
    // Fewer than ten entries always leave a prize index free.
    int indice = 0;
    // Draws again until the index is new. With nine taken, one index in ten is accepted, so about
    // ten draws are expected.
    do {
        indice = static_cast<int>(eng::Random::draw(eng::Random::Stream::Game) % NUM_PREMIOS);
    } while (std::find(ganados.begin(), ganados.end(), indice) != ganados.end());
    p->puntos_tachados += std::to_string(indice) + ",";
    eng::log("puntos %d lista %s", indice, p->puntos_tachados.c_str());
    // With indices 0 and 4 already drawn, a draw of 7 appends "7," to the list and adds 2000
    // points.
    estadisticas->setPuntos(estadisticas->getPuntos() + tablaPuntos[indice]);
    if (p->numGanados >= NUM_PREMIOS) estadisticas->setPartidas10(estadisticas->getPartidas10() + 1);
    eng::log("puntos %d", indice);
}

// ------------------------------------------------------------------ the realtime client

LoadBalancingListener* PantallaJuegoBase::sesion() {
    // A non-null result guarantees a client as well, which is why callers use getClient() without
    // checking it.
    ObjPhoton* photon = ObjPhoton::getInstance();
    return photon && photon->lbl && photon->lbl->getClient() ? photon->lbl : nullptr;
}

int PantallaJuegoBase::estadoCliente() {
    LoadBalancingListener* lbl = sesion();
    return lbl ? lbl->getClient()->state() : rt::Uninitialized;
}

// A client that is connected but not in a room has no room to abandon, so it is disconnected
// instead.
void PantallaJuegoBase::salirDeSala() {
    LoadBalancingListener* lbl = sesion();
    if (lbl && estadoCliente() == rt::Joined) {
        lbl->abandonRoom();
        return;
    }
    desconectarCliente();
}

void PantallaJuegoBase::desconectarCliente() {
    const int estado = estadoCliente();
    if (estado == rt::Uninitialized || estado == rt::PeerCreated || estado == rt::Disconnected) {
        // No disconnection would ever be reported: the lost connection's step runs now.
        eng::log("ya desconectado (%d): seguimos", estado);
        // This runs inside the call, not later, so the screen may already be moving on when it
        // returns; callers finish their own changes first.
        onPerdidoConexion(-1);
        return;
    }
    // No null check is needed: without a session the state reads Uninitialized, and that case has
    // returned above.
    sesion()->getClient()->disconnect();
}
