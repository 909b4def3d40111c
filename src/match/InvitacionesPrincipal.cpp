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
    // Covers both roles: retando_ and preparando_ belong to the challenger, the PARTIDA_TR popup
    // and aceptada_ to the invited friend, and tableroAbierto_ to both. onAbandonadoYo relies on
    // it to avoid starting a search in the middle of a duel.
    return retando_ || aceptada_ || preparando_ || tableroAbierto_ || accionAlerta == PARTIDA_TR;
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
    // Cleared before the room is left, so that onAbandonadoYo does not take this departure as the
    // cue for a new search.
    buscarTrasSalir_ = false;
    if (aceptada_) {
        // The challenger's start never came: the invitation is given up.
        aceptada_ = false;
        abandonarSala();
    }
}

// ------------------------------------------------------------------ handlers

void PantallaPrincipal::gestionPartidasReales() {
    ObjPhoton* photon = ObjPhoton::crearSesion();
    if (!photon || !photon->lbl) return;
    LoadBalancingListener* lbl = photon->lbl;
    lbl->onConectado.set(this, [this, photon](bool enLobby, bool enSala) {
        eng::log("PANTALLA PRINCIPAL CONECTADO PHOTON %d %d", enLobby ? 1 : 0, enSala ? 1 : 0);
        // A reconnection while the board is open must not send the player looking for another
        // invitation.
        if (tableroAbierto_) return;
        // The search's handlers go in before the search itself, since its result comes back
        // through them.
        listenersBuscarInvitacio(photon);
        buscarInvitacion(BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    });
    lbl->onDesconectado.set(this, [this]() { abandonarSala(); });
    lbl->onUnido.set(this, [this](int id, const std::string& nombre, const std::string& idFB) {
        onUnido(id, nombre, idFB);
    });
    lbl->onEmpezar.set(this, [this](const std::string& json, int idPartida) { onEmpezar(json, idPartida); });
    lbl->onAbandonado.set(this, [this]() { onAbandonado(); });
    lbl->onAbandonadoYo.set(this, [this]() { onAbandonadoYo(); });
    lbl->onPerdidoConexion.set(this, [this](int codigo) { onPerdidoConexion(codigo); });
    // Moves, questions and letters mean nothing to the hub, so these three handlers only log them.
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
    lp->onGameStart = [](const std::string& nombre, int) { eng::log("empezar partida amigo %s", nombre.c_str()); };
    // The language is captured by value because this runs after the method has returned. The
    // session is looked up again at that moment rather than kept from now.
    lp->onNoRandom = [idioma]() {
        eng::log("no ramdom amigo");
        if (LoadBalancingListener* lbl = sesion())
            lbl->createRoom(nombrePropio().c_str(), false, false, idioma, idPropio(), "");
    };
    lp->onEsperando = []() { eng::log("Esperando amigo..."); };
    photon->lbl->ponerListenerPartidas(this, std::move(lp));
}

// ------------------------------------------------------------------ the invited friend

void PantallaPrincipal::invitacionEncontrada(const std::string& nombre) {
    eng::log("empezar partida invitacion");
    // The search has been answered, so its time-out must not run on while the player thinks about
    // the invitation.
    terminarEspera();
    if (hayPopup) {
        // Another popup is on show: the invitation cannot be asked now; its room is left so
        // the challenger is told, and a later search finds the next one.
        eng::log("invitacion con otro popup en pantalla: se deja la sala");
        abandonarSala();
        return;
    }
    // This mark is what tells onConfirmar, onCancel and onAbandonado that the popup is an
    // invitation. It is set only after the hayPopup check, so another popup's action is not
    // overwritten.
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
    // Time may have passed while the popup was up. Fewer than two players in the room means that
    // nobody is left to play against, so the answer is not sent.
    if (!cliente || cliente->state() != rt::Joined || cliente->joinedRoom().playerCount() < 2) {
        invitacionRetirada();
        return;
    }
    mostrarCargandoConEspera();
    // Raised before the message goes out, so that a time-out or a withdrawal from here on is
    // handled as an accepted invitation.
    aceptada_ = true;
    lbl->mandarUnido(idPropio(), nombrePropio(), BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB));
}

void PantallaPrincipal::invitacionRetirada() {
    eng::log("la invitacion ya no existe");
    terminarEspera();
    // Only the invitation's own popup is closed, and before the notice goes up. The mark has to be
    // tested before the next line clears it.
    if (accionAlerta == PARTIDA_TR) cerrarPopupSinHook();
    accionAlerta = "";
    aceptada_ = false;
    mostrarAlerta("invitacion_retirada", "pop_ventana.png", "info_ico.png");
    // This method is also reached when the client is no longer in a room, and then there is
    // nothing to leave.
    if (estadoCliente() == rt::Joined) abandonarSala();
}

void PantallaPrincipal::onCancel() {
    eng::log("onCancel %s", accionAlerta.c_str());
    const bool invitacion = accionAlerta == PARTIDA_TR;
    accionAlerta = "";
    // Refusing is done by leaving the room; cancelling another kind of popup leaves the session
    // alone.
    if (invitacion) abandonarSala();
}

// ------------------------------------------------------------------ the challenger

void PantallaPrincipal::partidaRealAmigo(eng::EventCustom* evento) {
    eng::log("partida_real_amigo");
    // The bean is the sender's (autoreleased): read now, never kept.
    const auto* datos = evento ? static_cast<const Usuario*>(evento->getUserData()) : nullptr;
    ObjPhoton* photon = ObjPhoton::getInstance();
    // An open board also refuses the challenge, so a late event cannot create a room during a
    // game.
    if (!datos || !photon || !photon->lbl || tableroAbierto_) return;
    const std::string nombre = datos->getString("nombre");
    const std::string idioma = datos->getString("idioma");
    // Set before createRoom so that the answers to this room find the friend handlers and not
    // those of the invitation search.
    listenersPartidaAmigo(photon, idioma);
    photon->lbl->createRoom(nombre.c_str(), false, false, idioma, idPropio(), "");
    retando_ = true;
    mostrarAlertaLobby(nombre);
    Utilidades::trackGoogleAnalytics("PARTIDA REAL AMIGO");
}

void PantallaPrincipal::onCancelPartidaTR() {
    haylobby = false;
    // The challenge is dropped before the room is left, so that it no longer counts in
    // dueloEnCurso when onAbandonadoYo runs.
    retando_ = false;
    abandonarSala();
}

void PantallaPrincipal::onUnido(int idUsuario, const std::string& nombre, const std::string& idFB) {
    eng::log("me llega unido %d %s %s", idUsuario, nombre.c_str(), idFB.c_str());
    // A repeated message from the friend must not ask for a second set of questions while the
    // first is on its way.
    if (preparando_ || tableroAbierto_) {
        eng::log("la partida ya se esta preparando");
        return;
    }
    preparando_ = true;
    // The field holds its own reference, so the earlier object is released before the pointer is
    // replaced.
    if (datosPartidaLive) datosPartidaLive->release();
    datosPartidaLive = new PartidaLive();
    datosPartidaLive->setString("idioma", BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL));
    crearPartida(idUsuario, nombre.c_str(), idFB.c_str(), ObjPhoton::getInstance());
}

void PantallaPrincipal::crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) {
    LoadBalancingListener* lbl = photon ? photon->lbl : sesion();
    std::string idioma;
    // Outside a room, or without this property, the language stays empty and the request is still
    // made.
    if (const rt::Table* props = propiedadesSala(lbl)) {
        if (const std::string* t = props->getText("idioma")) idioma = *t;
    }
    const std::string cuerpo = PreparacionDuelo::peticion(idUsuario, nombre, idFB, idioma);
    // The room is checked again before the opponent is added to it; the request for questions
    // below goes out either way.
    if (propiedadesSala(lbl)) lbl->addContrario(idUsuario, false);
    HacerPeticion::peticion(cuerpo, {this, &PantallaPrincipal::recibirPreguntas});
}

void PantallaPrincipal::recibirPreguntas(eng::HttpClient*, eng::HttpResponse* response) {
    if (tableroAbierto_) return;
    // The same callback is passed along so that a request sent again also ends here.
    const auto leidas = PreparacionDuelo::leerPreguntas(response, {this, &PantallaPrincipal::recibirPreguntas});
    PartidaLive* partida = leidas.partida;
    if (!partida) {
        // Another answer is coming, so preparando_ stays up and keeps further onUnido messages
        // out.
        if (leidas.reenviada) return;
        // A final failure lowers the flag, so the next onUnido can start the preparation again.
        preparando_ = false;
        mostrarAlerta(leidas.mensaje, "pop_ventana.png", "");
        return;
    }
    LoadBalancingListener* lbl = sesion();
    // Stays 0 if the room or its property is absent, which makes the tipo == 1 argument below
    // false.
    int tipo = 0;
    if (const rt::Table* props = propiedadesSala(lbl)) {
        if (const std::int32_t* t = props->getInt("tipo")) tipo = *t;
    }
    eng::log("Tipo partida %d", tipo);
    if (!lbl) {
        // With no session the duel cannot start, and the object is released here because it will
        // not reach abrirTablero.
        partida->release();
        preparando_ = false;
        return;
    }
    // The start goes through the session before the hub moves to the board. The number of wins
    // falls back to 0 when there is no live data.
    PreparacionDuelo::completarYEmpezar(*partida, tipo == 1, datosPartidaLive ? datosPartidaLive->numGanados : 0,
                                        *lbl);
    abrirTablero(partida);
}

// ------------------------------------------------------------------ both sides

void PantallaPrincipal::onEmpezar(const std::string& json, int idPartida) {
    // A repeated start message must not open a second board.
    if (tableroAbierto_) return;
    aceptada_ = false;
    abrirTablero(PreparacionDuelo::partidaDelInicio(json, idPartida));
}

void PantallaPrincipal::abrirTablero(PartidaLive* partida) {
    // Raised first because the other handlers test it: from here on a late answer, join or
    // departure is ignored by the hub.
    tableroAbierto_ = true;
    retando_ = false;
    terminarEspera();
    irA(Pantallas::tablero(partida));
}

void PantallaPrincipal::onAbandonado() {
    if (tableroAbierto_) return;
    terminarEspera();
    // The popup may already be closed, so it is looked up by its tag before being removed.
    if (getChildByTag(TAG_POPUP_333)) quitarPopup333();
    retando_ = false;
    preparando_ = false;
    // These two conditions mark the invited side, which gets the withdrawal notice. Otherwise the
    // player is told of a refusal and leaves the room too.
    if (accionAlerta == PARTIDA_TR || aceptada_) {
        // The challenger withdrew the invitation on show or already accepted.
        invitacionRetirada();
        return;
    }
    mostrarAlerta("rechazo_partida", "pop_ventana.png", "info_ico.png");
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
