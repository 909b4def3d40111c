// The hub's realtime side: the connection, the invitation search, the answer to an
// invitation, the challenge of a friend and the friend duel's set-up (see the header).
#include <memory>
#include <string>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/log.h"
#include "match/PantallaPrincipal.h"
#include "match/PreparacionDuelo.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "platform/realtime/client.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/MensajesJava.h"
#include "services/Utilidades.h"

namespace rt = platform::rt;

namespace {

// Read from the local store on every call, so a changed user is picked up by the next message.
int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }
std::string nombrePropio() { return BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO); }

// The joined room's properties (an empty table outside a room).
const rt::Table* propiedadesSala(LoadBalancingListener* lbl) {
    // Gives null unless the client is in the joined state, so callers test the pointer before
    // reading. The table belongs to the client's current room: read it at once and do not keep the
    // pointer.
    if (!lbl || !lbl->getClient() || lbl->getClient()->state() != rt::Joined) return nullptr;
    return &lbl->getClient()->joinedRoom().customProperties();
}

}  // namespace

LoadBalancingListener* PantallaPrincipal::sesion() {
    ObjPhoton* photon = ObjPhoton::getInstance();
    return photon ? photon->lbl : nullptr;
}

int PantallaPrincipal::estadoCliente() {
    LoadBalancingListener* lbl = sesion();
    // A missing session or client gives 0, which lets callers ask for the state without checking
    // either first.
    return lbl && lbl->getClient() ? lbl->getClient()->state() : 0;
}

bool PantallaPrincipal::dueloEnCurso() const {
    return preparacion_.activa() || tableroAbierto() || accionAlerta == PARTIDA_TR;
}

bool PantallaPrincipal::tableroAbierto() const { return preparacion_.fase() == Preparacion::Fase::ABIERTA; }

bool PantallaPrincipal::invitacionAceptada() const {
    return preparacion_.fase() == Preparacion::Fase::UNIDO && !preparacion_.esDueno();
}

// ------------------------------------------------------------------ waits

void PantallaPrincipal::mostrarCargandoConEspera() {
    mostrarCargando();
    // The previous timer is stopped first, so repeated calls leave one time-out, counted from the
    // latest call.
    stopActionByTag(TAG_ESPERA);
    eng::Action* espera = eng::Sequence::create(eng::DelayTime::create(TIEMPO_ESPERA),
                                                eng::CallFunc::create([this]() { finEspera(); }));
    espera->setTag(TAG_ESPERA);
    runAction(espera);
}

void PantallaPrincipal::terminarEspera() {
    // The timer must go together with the spinner. Left running, it would fire finEspera later and
    // could give up an invitation accepted in the meantime.
    stopActionByTag(TAG_ESPERA);
    ocultarCargando();
}

void PantallaPrincipal::finEspera() {
    eng::log("PantallaPrincipal: la espera ha caducado");
    ocultarCargando();
    buscarTrasSalir_ = false;
    // The challenger's start never came: the invitation is given up.
    if (invitacionAceptada()) partidaNoEmpezada();
}

void PantallaPrincipal::partidaNoEmpezada() {
    eng::log("la partida aceptada no ha empezado");
    retoTerminado("partida_no_empezada");
}

// ------------------------------------------------------------------ handlers

void PantallaPrincipal::gestionPartidasReales() {
    ObjPhoton* photon = ObjPhoton::crearSesion();
    if (!photon || !photon->lbl) return;
    LoadBalancingListener* lbl = photon->lbl;
    lbl->onConectado.set(this, [this, photon](bool enLobby, bool enSala) {
        eng::log("PANTALLA PRINCIPAL CONECTADO PHOTON %d %d", enLobby ? 1 : 0, enSala ? 1 : 0);
        if (tableroAbierto()) return;
        listenersBuscarInvitacio(photon);
        buscarInvitacion(BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    });
    lbl->onDesconectado.set(this, [this]() { onDesconectado(); });
    lbl->onUnido.set(this, [this](int id, const std::string& nombre, const std::string& idFB) {
        onUnido(id, nombre, idFB);
    });
    lbl->onEmpezar.set(this, [this](const std::string& json, int idPartida) { onEmpezar(json, idPartida); });
    lbl->onAbandonado.set(this, [this]() { onAbandonado(); });
    lbl->onAbandonadoYo.set(this, [this]() { onAbandonadoYo(); });
    lbl->onPerdidoConexion.set(this, [this](int codigo) { onPerdidoConexion(codigo); });
    lbl->onMovimiento.set(this, [](bool, bool) { eng::log("ignoramos movimiento"); });
    lbl->onPreguntas.set(this, [](const std::string&) { eng::log("ignoramos preguntas"); });
    lbl->onLetra.set(this, [](const std::string&) { eng::log("ignoramos letra"); });

    listenerPartidaRealAmigo = getEventDispatcher()->addCustomEventListener(
        EVENTO_PARTIDA_REAL_AMIGO, [this](eng::EventCustom* evento) { partidaRealAmigo(evento); });
}

void PantallaPrincipal::conectarPhoton() {
    LoadBalancingListener* lbl = sesion();
    const int estado = estadoCliente();
    eng::log("ESTADO %d", estado);
    if (!lbl) return;
    // The spinner and its time-out start before any request, because every branch below finishes
    // later, in a handler. If no answer comes, finEspera ends the wait.
    mostrarCargandoConEspera();
    switch (estado) {
        case rt::Joined:
            // A room left over: left first, and the search follows once it is left.
            buscarTrasSalir_ = true;
            // The flag is already up when the leave is requested, because onAbandonadoYo reads it
            // to decide whether to call this method again.
            lbl->abandonRoom();
            break;
        case rt::Disconnected:
        case rt::Uninitialized:
        case rt::PeerCreated:
        case rt::Disconnecting:
            eng::log("CONECTA 1");
            // Only the connection is asked for here; the search starts from the onConectado
            // handler.
            lbl->connect(nombrePropio().c_str());
            break;
        case rt::Joining:
        case rt::Leaving:
            // Its own answer is on the way; the time-out ends the wait if none comes.
            buscarTrasSalir_ = estado == rt::Leaving;
            break;
        default:
            eng::log("JOINED 1");
            // The remaining states need neither a connection nor a departure first, so the search
            // starts straight away.
            if (ObjPhoton* photon = ObjPhoton::getInstance()) listenersBuscarInvitacio(photon);
            buscarInvitacion("");
            break;
    }
}

void PantallaPrincipal::buscarInvitacion(const std::string& idioma) {
    // Without a session nothing is sent and no handler will be called; a wait already started then
    // ends by its time-out.
    if (LoadBalancingListener* lbl = sesion()) lbl->joinRandomRoom(false, nombrePropio(), idioma);
}

void PantallaPrincipal::listenersBuscarInvitacio(ObjPhoton* photon) {
    if (!photon || !photon->lbl) return;
    auto lp = std::make_unique<ListenerPartidas>();
    lp->onGameStart = [this](const std::string& nombre, int) { invitacionEncontrada(nombre); };
    lp->onNoRandom = [this]() { sinInvitacion(); };
    lp->onEsperando = []() { eng::log("esperando invitacion"); };
    // The move hands the listener over to the session, so lp is empty afterwards and must not be
    // used.
    photon->lbl->ponerListenerPartidas(this, std::move(lp));
}

void PantallaPrincipal::listenersPartidaAmigo(ObjPhoton* photon, std::string idioma) {
    if (!photon || !photon->lbl) return;
    auto lp = std::make_unique<ListenerPartidas>();
    const int numero = preparacion_.numero();
    lp->onGameStart = [](const std::string& nombre, int) { eng::log("empezar partida amigo %s", nombre.c_str()); };
    lp->onNoRandom = [this, idioma, numero]() {
        eng::log("no ramdom amigo");
        if (!preparacion_.deEsta(numero)) return;
        if (LoadBalancingListener* lbl = sesion())
            lbl->createRoom(nombrePropio().c_str(), false, false, idioma, idPropio(), "");
    };
    lp->onEsperando = [this, numero]() {
        eng::log("Esperando amigo...");
        if (preparacion_.deEsta(numero)) return;
        // The challenge was called off while its room was being made: nobody waits in it.
        PreparacionDuelo::dejarSalaPropia(sesion());
    };
    photon->lbl->ponerListenerPartidas(this, std::move(lp));
}

// ------------------------------------------------------------------ the invited friend

void PantallaPrincipal::invitacionEncontrada(const std::string& nombre) {
    eng::log("empezar partida invitacion");
    terminarEspera();
    if (hayPopup) {
        // Another popup is on show: the invitation cannot be asked now. Its room is left,
        // marked so that the challenger is told the friend could not be reached (not that
        // he declined), and a later search finds the next one.
        eng::log("invitacion con otro popup en pantalla: se deja la sala");
        if (LoadBalancingListener* lbl = sesion(); lbl && estadoCliente() == rt::Joined)
            lbl->getClient()->joinedRoom().setCustomProperty(PROPIEDAD_NO_LOCALIZADO, rt::Value(true));
        abandonarSala();
        return;
    }
    preparacion_.empezar(Preparacion::Rol::INVITADO);
    accionAlerta = PARTIDA_TR;
    // The name the session reports is the other player's: the challenger who made the room.
    mostrarAlertaConfirmacion(nombre.c_str(), "alerta_nueva_partida.png", "");
}

void PantallaPrincipal::sinInvitacion() {
    eng::log("no ramdom invitacion");
    terminarEspera();
    // A positive value counts unsuccessful searches down to the notice, zero shows it and a
    // negative value silences it. Starting at 2, the first search stores 1, the second stores 0,
    // and the third shows the notice and stores -1.
    const int aviso = BDLocal::getIntForKey(BDLocal::AVISO_AMAZON);
    if (aviso == 0) {
        mostrarAlertaAppAmazon();
        BDLocal::setIntForKey(BDLocal::AVISO_AMAZON, -1);
    } else if (aviso > 0) {
        BDLocal::setIntForKey(BDLocal::AVISO_AMAZON, aviso - 1);
    }
}

void PantallaPrincipal::onConfirmar() {
    const bool invitacion = accionAlerta == PARTIDA_TR;
    // Cleared before accepting: if the invitation turns out to be gone, invitacionRetirada then
    // does not try to close the popup that has just been confirmed.
    accionAlerta = "";
    if (invitacion) aceptarInvitacion();
}

void PantallaPrincipal::aceptarInvitacion() {
    LoadBalancingListener* lbl = sesion();
    rt::Client* cliente = lbl ? lbl->getClient() : nullptr;
    if (!cliente || cliente->state() != rt::Joined || cliente->joinedRoom().playerCount() < 2) {
        invitacionRetirada();
        return;
    }
    mostrarCargandoConEspera();
    preparacion_.unido();
    lbl->mandarUnido(idPropio(), nombrePropio(), BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB));
}

void PantallaPrincipal::invitacionRetirada() {
    eng::log("la invitacion ya no existe");
    terminarEspera();
    if (accionAlerta == PARTIDA_TR) cerrarPopupSinHook();
    accionAlerta = "";
    preparacion_.terminar();
    mostrarAlerta("invitacion_retirada", "pop_ventana.png", "info_ico.png");
    if (estadoCliente() == rt::Joined) abandonarSala();
}

void PantallaPrincipal::onCancel() {
    eng::log("onCancel %s", accionAlerta.c_str());
    const bool invitacion = accionAlerta == PARTIDA_TR;
    accionAlerta = "";
    if (!invitacion) return;
    preparacion_.terminar();
    abandonarSala();
}

// ------------------------------------------------------------------ the challenger

void PantallaPrincipal::partidaRealAmigo(eng::EventCustom* evento) {
    eng::log("partida_real_amigo");
    // The bean is the sender's (autoreleased): read now, never kept.
    const auto* datos = evento ? static_cast<const Usuario*>(evento->getUserData()) : nullptr;
    ObjPhoton* photon = ObjPhoton::getInstance();
    if (!datos || !photon || !photon->lbl || tableroAbierto()) return;
    const std::string nombre = datos->getString("nombre");
    const std::string idioma = datos->getString("idioma");
    preparacion_.empezar(Preparacion::Rol::DUENO);
    listenersPartidaAmigo(photon, idioma);
    photon->lbl->createRoom(nombre.c_str(), false, false, idioma, idPropio(), "");
    mostrarAlertaLobby(nombre);
    Utilidades::trackGoogleAnalytics("PARTIDA REAL AMIGO");
}

void PantallaPrincipal::onCancelPartidaTR() {
    haylobby = false;
    preparacion_.terminar();
    abandonarSala();
}

void PantallaPrincipal::onUnido(int idUsuario, const std::string& nombre, const std::string& idFB) {
    eng::log("me llega unido %d %s %s", idUsuario, nombre.c_str(), idFB.c_str());
    // Only the challenger waiting for this friend takes it, once.
    if (!Preparacion::admitir(preparacion_.pedir(), "evento 1")) return;
    if (datosPartidaLive) datosPartidaLive->release();
    datosPartidaLive = new PartidaLive();
    datosPartidaLive->setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    crearPartida(idUsuario, nombre.c_str(), idFB.c_str(), ObjPhoton::getInstance());
}

void PantallaPrincipal::crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) {
    LoadBalancingListener* lbl = photon ? photon->lbl : sesion();
    std::string idioma;
    if (const rt::Table* props = propiedadesSala(lbl)) {
        if (const std::string* t = props->getText("idioma")) idioma = *t;
    }
    const std::string cuerpo = PreparacionDuelo::peticion(idUsuario, nombre, idFB, idioma);
    if (propiedadesSala(lbl)) lbl->addContrario(idUsuario, false);
    // An answer for a set-up that has ended (the friend gone, the wait cancelled) opens nothing.
    HacerPeticion::peticion(cuerpo, preparacion_.respuestaDe(this, &PantallaPrincipal::recibirPreguntas));
}

void PantallaPrincipal::recibirPreguntas(eng::HttpClient*, eng::HttpResponse* response) {
    const auto leidas = PreparacionDuelo::leerPreguntas(
        response, preparacion_.respuestaDe(this, &PantallaPrincipal::recibirPreguntas));
    PartidaLive* partida = leidas.partida;
    if (!partida) {
        if (leidas.reenviada) return;
        retoTerminado(leidas.mensaje.c_str());
        return;
    }
    LoadBalancingListener* lbl = sesion();
    if (!PreparacionDuelo::salaConDos(lbl)) {
        // The friend went while the request was out: no board, as if he had declined.
        eng::log("el amigo ya no esta en la sala");
        partida->release();
        retoTerminado("rechazo_partida");
        return;
    }
    int tipo = 0;
    if (const rt::Table* props = propiedadesSala(lbl)) {
        if (const std::int32_t* t = props->getInt("tipo")) tipo = *t;
    }
    eng::log("Tipo partida %d", tipo);
    PreparacionDuelo::completarYEmpezar(*partida, tipo == 1, datosPartidaLive ? datosPartidaLive->numGanados : 0,
                                        *lbl);
    abrirTablero(partida);
}

// ------------------------------------------------------------------ both sides

void PantallaPrincipal::onEmpezar(const std::string& json, int idPartida) {
    // Only the friend who accepted takes it; a friend duel, whatever the owner wrote.
    if (!Preparacion::admitir(preparacion_.tomaEmpezar(), "evento 2")) return;
    abrirTablero(PreparacionDuelo::partidaDelInicio(json, idPartida, false));
}

void PantallaPrincipal::abrirTablero(PartidaLive* partida) {
    if (!preparacion_.abrir()) {
        partida->release();
        return;
    }
    terminarEspera();
    irA(Pantallas::tablero(partida));
}

void PantallaPrincipal::retoTerminado(const char* clave) {
    preparacion_.terminar();
    terminarEspera();
    if (getChildByTag(TAG_POPUP_333)) quitarPopup333();
    mostrarAlerta(clave, "pop_ventana.png", "info_ico.png");
    if (estadoCliente() == rt::Joined) abandonarSala();
}

void PantallaPrincipal::onAbandonado() {
    if (tableroAbierto()) return;
    if (accionAlerta == PARTIDA_TR || invitacionAceptada()) {
        // The challenger withdrew the invitation on show or already accepted.
        invitacionRetirada();
        return;
    }
    if (!preparacion_.activa() || !preparacion_.esDueno()) {
        eng::log("el otro jugador deja una sala sin reto: nada que decir");
        terminarEspera();
        abandonarSala();
        return;
    }
    // A friend who left a room he had marked never saw the challenge.
    const rt::Table* props = propiedadesSala(sesion());
    const bool* noLocalizado = props ? props->getBool(PROPIEDAD_NO_LOCALIZADO) : nullptr;
    retoTerminado(noLocalizado && *noLocalizado ? "amigo_no_localizado" : "rechazo_partida");
}

void PantallaPrincipal::onDesconectado() {
    if (invitacionAceptada()) {
        // The challenger dropped after the accept: his start will not come.
        partidaNoEmpezada();
        return;
    }
    if (preparacion_.activa() && preparacion_.esDueno()) {
        // The friend dropped in the challenge's room: no duel against nobody.
        retoTerminado("rechazo_partida");
        return;
    }
    abandonarSala();
}

void PantallaPrincipal::onAbandonadoYo() {
    eng::log("PantallaPrincipal::onAbandonadoYo");
    terminarEspera();
    // Completes the detour begun in conectarPhoton: a leftover room was left, and the search can
    // now go ahead. A duel begun in between takes precedence, and the pending search is dropped.
    if (buscarTrasSalir_ && !dueloEnCurso()) {
        buscarTrasSalir_ = false;
        conectarPhoton();
    }
    buscarTrasSalir_ = false;
}

void PantallaPrincipal::onPerdidoConexion(int codigo) {
    eng::log("objPhoton->lbl->onPerdidoConexion");
    MensajesJava::quitarNotificaciones();
    LoadBalancingListener* lbl = sesion();
    if (!lbl) return;
    // A failed connection is not retried here, so one failure does not lead straight to another
    // attempt. Other codes reconnect under a new time-out, and onConectado then resumes the
    // search.
    if (codigo == CODIGO_CONEXION_FALLIDA) {
        terminarEspera();
        if (lbl->getClient()) lbl->getClient()->disconnect();
        return;
    }
    mostrarCargandoConEspera();
    lbl->connect(nombrePropio().c_str());
}

void PantallaPrincipal::abandonarSala() {
    // Only asks the session to leave. The duel flags are not touched, so callers lower their own
    // before coming here.
    if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
}
