// What the match screens put into the realtime session's slots, and what each reaction
// does: the opponent inactive, back or gone, the own connection lost and the room
// rejoined, the friend rematch, and what the other device sends.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/log.h"
#include "match/PantallaJuegoBase.h"
#include "match/PreparacionDuelo.h"
#include "model/PartidaLive.h"
#include "model/Pregunta.h"
#include "platform/realtime/client.h"
#include "realtime/ListenerPartidas.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"

namespace rt = platform::rt;

namespace {

int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

// A missing record counts as a friend duel, so the handlers below do not hand it to the bot.
bool esAleatoria(const PartidaLive* p) { return p && p->getAleatoria(); }

bool esMiTurno(const PartidaLive* p) { return p && p->getMiTurno() != 0; }

}  // namespace

void PantallaJuegoBase::instalarReacciones(LoadBalancingListener* lbl) {
    lbl->onAbandonado.set(this, [this]() { onAbandonado(); });
    lbl->onAbandonadoYo.set(this, [this]() { onAbandonadoYo(); });
    lbl->onDesconectado.set(this, [this]() { onDesconectado(); });
    lbl->onRejoin.set(this, [this](bool ok) { onRejoin(ok); });
    lbl->onPerdidoConexion.set(this, [this](int codigo) { onPerdidoConexion(codigo); });
    lbl->onMovimiento.set(this, [this](bool acertado, bool cambioTurno) {
        eng::log("acertado %d, cambioTurno %d", acertado ? 1 : 0, cambioTurno ? 1 : 0);
        if (tiempoReal) gestionarMovimiento(acertado, cambioTurno);
    });
    lbl->onConectado.set(this, [this](bool enLobby, bool enSala) { onConectado(enLobby, enSala); });
    lbl->onUnido.set(this, [this](int idUsuario, const std::string& nombre, const std::string& idFb) {
        // Only the owner of a rematch room waiting for the other player: never the duel in play.
        if (!tiempoReal || !Preparacion::admitir(preparacion.tomaUnido(), "evento 1")) return;
        crearPartida(idUsuario, nombre.c_str(), idFb.c_str(), ObjPhoton::getInstance());
    });
    lbl->onPreguntas.set(this, [this](const std::string& json) { onPreguntas(json); });
    lbl->onLetra.set(this, [this](const std::string& letra) { onLetra(letra); });
    // The joiner of a rematch gets its start (event 2) here: the new duel's board. At any
    // other time it is dropped.
    lbl->onEmpezar.set(this, [this](const std::string& json, int idPartida) { empezarRevancha(json, idPartida); });
}

// ------------------------------------------------------------------ pause and resume

void PantallaJuegoBase::pausar() {
    if (dueloParado_) return;
    // The opponent's loss and the player's own can overlap. Only the first pause notes whether the
    // clock ran; a second one would note the state of a duel already paused, and reanudar() could
    // then leave it stopped.
    if (!pausado_) {
        pausado_ = true;
        relojAlPausar_ = relojEnMarcha();
    }
    desconectado();
}

void PantallaJuegoBase::reanudar() {
    // Several events may ask to resume after one pause. The first clears pausado_ and the others
    // do nothing.
    if (!pausado_ || dueloParado_) return;
    pausado_ = false;
    // A clock stopped before the pause (between two questions) stays as the duel left it.
    if (relojAlPausar_) reconectado();
}

void PantallaJuegoBase::tomaDelAutomata() {
    // Set before leaving the room: onAbandonadoYo() returns at once when it sees this flag, and
    // would otherwise mark the player as gone and disconnect the client.
    contrarioAutomata = true;
    contrarioDesconectado = false;
    pararVigilancia();
    if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
}

// TAG_VIGILANCIA is shared by the wait for the opponent, the watchdog of the own reconnection and
// the delayed resume after a rejoin, so this cancels whichever is pending.
void PantallaJuegoBase::pararVigilancia() {
    stopAllActionsByTag(TAG_VIGILANCIA);
    stopAllActionsByTag(TAG_REINTENTO);
}

// The tag is what lets a pending call be cancelled. An earlier action with the same tag is not
// replaced, so callers stop it first or both would fire.
void PantallaJuegoBase::temporizar(int tag, float segundos, std::function<void()> llamada) {
    eng::Action* a = eng::Sequence::create(eng::DelayTime::create(segundos), eng::CallFunc::create(std::move(llamada)));
    a->setTag(tag);
    runAction(a);
}

// Starts one rejoin attempt and, beside it, the watchdog that limits all the attempts together.
void PantallaJuegoBase::vigilarReconexion() {
    pararVigilancia();
    reintentarReunirse(RETRASO_REUNIRSE);
    temporizar(TAG_VIGILANCIA, ESPERA_RECONEXION, [this]() { timeoutReconectar(); });
}

// Replaces only the pending attempt. The watchdog is left alone, so repeated attempts do not
// extend the total wait of ESPERA_RECONEXION.
void PantallaJuegoBase::reintentarReunirse(float retraso) {
    stopAllActionsByTag(TAG_REINTENTO);
    temporizar(TAG_REINTENTO, retraso, []() { conectarRoom(); });
}

void PantallaJuegoBase::conectarRoom() {
    LoadBalancingListener* lbl = sesion();
    if (!lbl) return;
    eng::log("conectarRoom %d", lbl->getClient()->state());
    // A refusal is only logged here. Further attempts are scheduled by onPerdidoConexion() or the
    // reconnection listener, and the watchdog ends the wait.
    if (!lbl->getClient()->reconnectAndRejoin()) eng::log("conectarRoom: no se puede volver a la sala ahora");
}

// ------------------------------------------------------------------ the opponent

void PantallaJuegoBase::onDesconectado() {
    eng::log("onDesconectado");
    if (!tiempoReal) return;
    // The finished duel is settled: a rematch partner who drops ends the rematch only.
    if (preparacion.activa()) return terminarRevancha("rechazo_partida");
    if (abandonadoYo && !esAleatoria(datosPartidaLive)) return;
    // A stopped duel, or one the bot already plays off line, waits for nobody.
    if (dueloParado_ || contrarioAutomata) return;
    contrarioDesconectado = true;
    cerrarPopupSinAccion();
    mostrarAlertaConexion("usuario_perdido_conexion");
    pausar();
    stopAllActionsByTag(TAG_VIGILANCIA);
    temporizar(TAG_VIGILANCIA, ESPERA_CONTRARIO, [this]() { timeout(); });
    // The other session answers with event 6, which comes back as onRejoin(true).
    if (LoadBalancingListener* lbl = sesion()) lbl->mandarPing();
}

void PantallaJuegoBase::onRejoin(bool ok) {
    eng::log("onRejoin %d", ok ? 1 : 0);
    if (!tiempoReal) return;
    if (esAleatoria(datosPartidaLive) && contrarioAutomata) return;
    // A negative answer changes nothing: the duel stays paused and the wait already running
    // decides what happens.
    if (!ok || dueloParado_) return;
    contrarioDesconectado = false;
    cerrarPopupSinAccion();
    // The notice is shown only while the other side has the move, so it does not cover the
    // player's own turn.
    if (!esMiTurno(datosPartidaLive)) mostrarAlerta("usuario_reconexion", "pop_ventana.png", "info_ico.png");
    pararVigilancia();
    reanudar();
}

void PantallaJuegoBase::timeout() {
    eng::log("PantallaJuegoBase::timeout %d", contrarioDesconectado ? 1 : 0);
    if (!contrarioDesconectado || dueloParado_) return;
    cerrarPopupSinAccion();
    // A ladder duel goes on with the bot, while a friend duel cannot be handed over and ends in an
    // alert with the DESCONECTADO action.
    if (esAleatoria(datosPartidaLive)) {
        // The bot plays his side from now on.
        tomaDelAutomata();
        if (!esMiTurno(datosPartidaLive)) mostrarAlerta("usuario_reconexion", "pop_ventana.png", "info_ico.png");
        // Clearing the flag by hand makes any later reanudar() do nothing. The duel is then
        // resumed directly, whatever relojAlPausar_ holds.
        pausado_ = false;
        reconectado();
        return;
    }
    alertaConAccion(DESCONECTADO, "usuario_desconexion", "", "");
}

void PantallaJuegoBase::onAbandonado() {
    eng::log("onAbandonado %d", abandonadoYo ? 1 : 0);
    if (tiempoReal && preparacion.activa()) return terminarRevancha("rechazo_partida");
    if (abandonadoYo) return;
    cerrarPopupSinAccion();
    if (esAleatoria(datosPartidaLive)) {
        tomaDelAutomata();
        pausado_ = false;
        if (!dueloParado_) reconectado();
        return;
    }
    contrarioDesconectado = true;
    alertaConAccion(SALIR, "", "alerta_opo_retirado.png", "");
}

// ------------------------------------------------------------------ the own connection

void PantallaJuegoBase::onAbandonadoYo() {
    eng::log("onAbandonadoYo %d", abandonadoYo ? 1 : 0);
    // The bot took over: the duel goes on off line, still connected.
    if (contrarioAutomata) return;
    // Set before disconnecting, so that the loss of connection that follows is taken as a
    // departure and not as a fault to recover from.
    if (tiempoReal) abandonadoYo = true;
    desconectarCliente();
}

void PantallaJuegoBase::onPerdidoConexion(int codigo) {
    eng::log("onPerdidoConexion contrarioDesconectado %d (%d)", contrarioDesconectado ? 1 : 0, codigo);
    if (!tiempoReal) return;
    // After leaving, a lost connection is expected. It changes the screen only if the opponent was
    // marked as gone: a ladder duel goes on to irAPartida(), a friend duel to irAPrincipal().
    if (abandonadoYo) {
        if (!contrarioDesconectado) return;
        if (esAleatoria(datosPartidaLive)) {
            eng::log("va partida");
            irAPartida();
        } else {
            eng::log("va principal");
            irAPrincipal();
        }
        return;
    }
    // Against the bot there is no room to come back to.
    if (contrarioAutomata || dueloParado_) return;
    if (esperandoReconexion) {
        // A rejoin attempt could not connect: another one, while the watchdog runs; it
        // ends the attempts.
        if (getActionByTag(TAG_VIGILANCIA)) reintentarReunirse(RETRASO_REUNIRSE);
        return;
    }
    // Separates the first loss, which pauses the duel and starts the watchdog, from the later
    // ones, which are failed attempts and only schedule another.
    esperandoReconexion = true;
    cerrarPopupSinAccion();
    mostrarAlertaConexion("yo_perdido_conexion");
    pausar();
    // The listener goes in before any attempt is scheduled, so that the attempt's result finds its
    // handlers in place.
    instalarReconexion();
    vigilarReconexion();
}

void PantallaJuegoBase::timeoutReconectar() {
    eng::log("PantallaJuegoBase::timeoutReconectar");
    // No rejoin attempt outlives its watchdog.
    pararVigilancia();
    // Checked after the timers are stopped: a player who has left gets no alert, but no attempt
    // stays pending either.
    if (abandonadoYo) return;
    contrarioDesconectado = true;
    cerrarPopupSinAccion();
    alertaConAccion(RECUPERAR, "usuario_desconexion", "", "");
}

// Serves two callers. onPerdidoConexion() comes with esperandoReconexion set, and an attempt that
// fails to find the opponent ends in the alert. onConectado() does not set it, and without it the
// handlers leave the room or try again quietly.
void PantallaJuegoBase::instalarReconexion() {
    LoadBalancingListener* lbl = sesion();
    if (!lbl) return;
    auto rec = std::make_unique<ListenerPartidas>();
    // The rejoin ended without the opponent: he is treated as gone.
    auto perdido = [this]() {
        pararVigilancia();
        contrarioDesconectado = true;
        cerrarPopupSinAccion();
        alertaConAccion(RECUPERAR, "usuario_desconexion", "", "");
    };
    rec->onGameStart = [this](const std::string&, int) {
        eng::log("empezar partida reconexion");
        if (abandonadoYo) return;
        pararVigilancia();
        if (hayPopup) eng::log("onGameStart haypopup");
        cerrarPopupSinAccion();
        accionAlerta = PARTIDA_TR;
        // Tells the other device that this player is back, so that it can end its own wait.
        if (LoadBalancingListener* s = sesion()) s->mandarRejoin();
        esperandoReconexion = false;
        // Both are in the room again: no alert about a lost connection is pending.
        contrarioDesconectado = false;
        // Uses the watchdog's tag, free since the stop above. If the connection drops again before
        // the delay ends, vigilarReconexion() cancels this resume, and an onRejoin(true) in the
        // meantime replaces it with an immediate one.
        temporizar(TAG_VIGILANCIA, RETRASO_REANUDAR, [this]() { reanudar(); });
    };
    // perdido is captured by copy, because the local one is gone by the time the session calls
    // back.
    rec->onNoRandom = [this, perdido]() {
        eng::log("no ramdom reconexion");
        if (abandonadoYo) return;
        ocultarCargando();
        pararVigilancia();
        if (!esperandoReconexion) {
            if (LoadBalancingListener* s = sesion()) s->abandonRoom();
            return;
        }
        perdido();
    };
    rec->onEsperando = [this, perdido]() {
        eng::log("esperando reconexion %d", esperandoReconexion ? 1 : 0);
        if (abandonadoYo) return;
        if (!esperandoReconexion) {
            // Another attempt; the watchdog keeps running and ends the attempts.
            reintentarReunirse(RETRASO_REUNIRSE);
            return;
        }
        perdido();
    };
    lbl->ponerListenerPartidas(this, std::move(rec));
}

void PantallaJuegoBase::onConectado(bool, bool) {
    if (!tiempoReal) return;
    PartidaLive* p = datosPartidaLive;
    LoadBalancingListener* lbl = sesion();
    if (!p || !lbl) return;
    const std::string sala = BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_ROOM);
    if (!sala.empty()) {
        if (!abandonadoYo) {
            // The duel still runs in that room: back into it, and nothing else.
            eng::log("uniendose a partida activa");
            instalarReconexion();
            vigilarReconexion();
            return;
        }
        // The duel in it is over: a rematch does not go back there.
        eng::log("sala %s de un duelo terminado olvidada", sala.c_str());
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_ROOM, "");
    }
    if (p->getAleatoria()) {
        if (p->getMaster() != 0) {
            eng::log("SOY MASTER. NO DEBERIA ENTRAR AQUI");
            return;
        }
        // The rematch looks for a room to join first.
        preparacion.empezar(Preparacion::Rol::INVITADO);
        instalarRevancha(true);
        eng::log("UNIRSE A %d", p->getIdPartida());
        lbl->joinRandomRoom(false, "", p->getIdioma());
        return;
    }
    preparacion.empezar(Preparacion::Rol::INVITADO);
    instalarRevancha(false);
    eng::log("UNIRSE A %d", p->getIdPartida());
    unirsePorNombre();
}

void PantallaJuegoBase::terminarRevancha(const char* clave) {
    eng::log("la revancha se acaba: %s", clave);
    preparacion.terminar();
    ocultarCargando();
    if (getChildByTag(TAG_POPUP_333)) quitarPopup333();
    cerrarPopupSinAccion();
    alertaConAccion(REVANCHA_ACABADA, clave, "pop_ventana.png", "info_ico.png");
    if (estadoCliente() == rt::Joined) {
        if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
    }
}

// ------------------------------------------------------------------ rematch

void PantallaJuegoBase::unirsePorNombre() {
    PartidaLive* p = datosPartidaLive;
    LoadBalancingListener* lbl = sesion();
    if (!p || !lbl) return;
    lbl->joinRandomRoom(false, std::to_string(p->getIdPartida()), p->getIdioma());
}

void PantallaJuegoBase::instalarRevancha(bool aleatoria) {
    LoadBalancingListener* lbl = sesion();
    if (!lbl) return;
    auto rev = std::make_unique<ListenerPartidas>();
    const int numero = preparacion.numero();
    rev->onGameStart = [this, aleatoria, numero](const std::string&, int) {
        eng::log("empezar partida revancha");
        LoadBalancingListener* s = sesion();
        if (!s) return;
        if (!preparacion.deEsta(numero)) {
            // The other's room, reached after the rematch ended: left as it is.
            eng::log("sala de una revancha terminada: se deja");
            if (estadoCliente() == rt::Joined) s->abandonRoom();
            return;
        }
        if (!Preparacion::admitir(preparacion.fase() == Preparacion::Fase::ESPERANDO, "sala de revancha")) return;
        if (aleatoria) {
            const std::string* lista = s->getClient()->joinedRoom().customProperties().getText("contrarios");
            const std::vector<int> ids = lista ? Utilidades::stringToVectorInt(*lista, ',') : std::vector<int>();
            if (std::find(ids.begin(), ids.end(), idPropio()) != ids.end()) {
                eng::log("EN ESTA PARTIDA YA JE JUGADO");
                crearPartidaAuto();
                return;
            }
        }
        // The finished duel stays settled (abandonadoYo): the rematch has its own attempt.
        preparacion.ponerRol(Preparacion::Rol::INVITADO);
        preparacion.unido();
        s->mandarUnido(idPropio(), BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO),
                       BDLocal::getStringForKey(BDLocal::BD_LOCAL_ID_FB));
    };
    if (aleatoria) {
        rev->onNoRandom = [this, numero]() {
            eng::log("no ramdom revancha");
            if (preparacion.deEsta(numero)) crearPartidaAuto();
        };
    } else {
        rev->onNoRandom = [this, numero]() {
            eng::log("no ramdom revancha");
            PartidaLive* p = datosPartidaLive;
            LoadBalancingListener* s = sesion();
            if (!p || !s || !preparacion.deEsta(numero)) return;
            eng::log("CREAR PARTIDA A %d", p->getIdPartida());
            s->createRoom(std::to_string(p->getIdPartida()).c_str(), false, true, p->getIdioma(), idPropio(),
                          p->contrarios);
        };
    }
    rev->onEsperando = [this, numero]() {
        eng::log("esperando revancha");
        // A room made for a rematch that has ended: nobody waits in it.
        if (!preparacion.deEsta(numero)) return PreparacionDuelo::dejarSalaPropia(sesion());
        // In the room just made, the other player joins it; only a refused creation (the
        // other one made it first) joins by name.
        if (estadoCliente() == rt::Joined) {
            preparacion.ponerRol(Preparacion::Rol::DUENO);
            return;
        }
        preparacion.ponerRol(Preparacion::Rol::INVITADO);
        unirsePorNombre();
    };
    lbl->ponerListenerPartidas(this, std::move(rev));
}

void PantallaJuegoBase::empezarRevancha(const std::string& json, int idPartida) {
    // Only a joiner who has sent event 1; the kind of duel is the one it looked for.
    if (haSeguido_ || !Preparacion::admitir(preparacion.tomaEmpezar(), "evento 2") || !preparacion.abrir()) return;
    haSeguido_ = true;
    irA(Pantallas::tablero(PreparacionDuelo::partidaDelInicio(json, idPartida, esAleatoria(datosPartidaLive))));
}

void PantallaJuegoBase::crearPartida(int idUsuario, const char* nombre, const char* idFB, ObjPhoton* photon) {
    LoadBalancingListener* lbl = photon ? photon->lbl : sesion();
    if (!lbl || !datosPartidaLive || haSeguido_ || !preparacion.pedir()) return;
    eng::log("me llega unido %d %s %s", idUsuario, nombre ? nombre : "", idFB ? idFB : "");
    std::string idioma = datosPartidaLive->getIdioma();
    if (lbl->getClient()->inRoom()) {
        if (const std::string* t = lbl->getClient()->joinedRoom().customProperties().getText("idioma")) idioma = *t;
        lbl->addContrario(idUsuario, false);
    }
    HacerPeticion::peticion(PreparacionDuelo::peticion(idUsuario, nombre, idFB, idioma),
                            preparacion.respuestaDe(this, &PantallaJuegoBase::recibirPreguntas));
}

void PantallaJuegoBase::recibirPreguntas(eng::HttpClient*, eng::HttpResponse* response) {
    if (haSeguido_) return;
    const auto leidas = PreparacionDuelo::leerPreguntas(
        response, preparacion.respuestaDe(this, &PantallaJuegoBase::recibirPreguntas));
    PartidaLive* partida = leidas.partida;
    if (!partida) {
        if (leidas.reenviada) return;
        terminarRevancha(leidas.mensaje.c_str());
        return;
    }
    LoadBalancingListener* lbl = sesion();
    if (!PreparacionDuelo::salaConDos(lbl)) {
        // The partner went while the request was out: no duel against nobody.
        eng::log("revancha: el contrario ya no esta en la sala");
        partida->release();
        terminarRevancha("rechazo_partida");
        return;
    }
    const std::int32_t* tipo = lbl->getClient()->joinedRoom().customProperties().getInt("tipo");
    eng::log("Tipo partida %d", tipo ? *tipo : 0);
    const int ganados = datosPartidaLive ? datosPartidaLive->numGanados : 0;
    PreparacionDuelo::completarYEmpezar(*partida, tipo && *tipo == 1, ganados, *lbl);
    preparacion.abrir();
    haSeguido_ = true;
    irA(Pantallas::tablero(partida));
}

// ------------------------------------------------------------------ what the other device sends

void PantallaJuegoBase::onPreguntas(const std::string& json) {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    PartidaLive llegadas;
    llegadas.deserialize(json.c_str());
    // Both records start with peticion at 0, so after the first batch received this way it stands
    // at 1.
    p->setPeticion(p->getPeticion() + 1);
    p->anadirPreguntasDe(llegadas);
}

void PantallaJuegoBase::onLetra(const std::string& letra) {
    // The whole word is compared first, because the other branch uses only the first character and
    // would place a "B". An empty message is ignored, which also keeps letra[0] meaningful.
    if (letra == "BORRAR") {
        borrarLetra();
    } else if (!letra.empty()) {
        ponerLetra(letra[0]);
    }
}
