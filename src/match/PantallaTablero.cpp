#include "match/PantallaTablero.h"

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "platform/realtime/client.h"
#include "realtime/LoadBalancingListener.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "services/PublicidadAdmob.h"
#include "match/Presentadores.h"
#include "services/Sonidos.h"

namespace rt = platform::rt;

namespace {

int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

}  // namespace

PantallaTablero::PantallaTablero() : fin_(*this, dejamosPulsarPartida) {}

PantallaTablero* PantallaTablero::create(PartidaLive* partida) {
    // Only a board that started is autoreleased; one that failed is deleted here and the caller
    // gets null.
    auto* t = new PantallaTablero();
    if (t->iniciar(partida)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

eng::Scene* PantallaTablero::createScene(PartidaLive* partida) {
    PublicidadAdmob::quitarPublicidadBanner();
    return Alertas::escenaCon(create(partida));
}

bool PantallaTablero::iniciar(PartidaLive* partida) {
    // Stored before init() runs, so code called from there already finds the duel's data.
    datosPartidaLive = partida;
    tiempoReal = true;
    if (!init()) return false;
    teclado = nullptr;
    contrarioDesconectado = false;
    rebote = false;
    registrarTeclaAtras(nullptr);
    if (partida) eng::log("ronda DESPUES de entrar en tablero %d y turno %d", partida->getRonda(), partida->getMiTurno());
    ponerDatosPartida();
    mostrarAlertaPresentador("alerta_preparado.png", "", false, SEGUNDOS_PRESENTADOR);
    // The first question waits the same pause as the questions after a result, which leaves the
    // "get ready" notice time on screen.
    programar(PAUSA_RESULTADO, [this]() { siguientePregunta(); });
    return true;
}

bool PantallaTablero::automataJuega() const {
    // The bot flag alone is not enough: a friend duel is never played on by the bot, even with the
    // flag set.
    return contrarioAutomata && datosPartidaLive && datosPartidaLive->getAleatoria();
}

void PantallaTablero::siguientePregunta() {
    // Once the bot plays the opponent, his turns come with the bot's answer.
    if (automataJuega())
        ponerPregunta();
    else
        ponerNuevaPregunta();
}

void PantallaTablero::bajarTiempo(float dt) { pasoDelReloj(dt, "PantallaTablero::bajarTiempo"); }

// ------------------------------------------------------------------ the end of the duel

void PantallaTablero::finDuelo(bool ganado) {
    // Used without a null check: both callers, onAcertado() and gestionarMovimiento(), have
    // already returned when there is no duel data.
    PartidaLive* p = datosPartidaLive;
    if (p->getAleatoria()) {
        // A ladder duel's room is done with at once.
        if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
    }
    // Marks the duel as decided. From here gestionarMovimiento() drops later moves, the callers
    // skip their mandarEstadisticas(), and the back key no longer asks about abandoning.
    abandonadoYo = true;
    accionAlerta = NUEVO_CONTRARIO;
    if (teclado) teclado->setVisible(false);
    quitarMensajeTeclado();
    if (ganado) {
        presentar(presentador::GANAR_PARTIDA);
        p->setGanador(idPropio());
        eng::log("Ganadas %d", p->numGanados);
        ++p->numGanados;
        if (p->getAleatoria()) obtenerPuntos();
    } else {
        presentar(presentador::PERDER_PARTIDA);
        // The winner here is the opponent, whose id the bean keeps under "idUsuario".
        // animacionFin() compares this value with the player's own id to pick the end screen.
        p->setGanador(p->getInt("idUsuario"));
        // Lost duels are counted here, but won ones in onAcertado() just before it calls
        // finDuelo(true); a new way of winning has to count its own.
        estadisticas->setDuelosPerdidos(estadisticas->getDuelosPerdidos() + 1);
    }
    FinDueloAmigo::precargarPublicidad();
}

// ------------------------------------------------------------------ own results

void PantallaTablero::onAcertado() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    // With the bot playing and the turn at 0, the right answer is the bot's. The base class
    // handles it and nothing is sent to the room.
    if (automataJuega() && p->getMiTurno() == 0) {
        PantallaTableroBase::onAcertado();
        MensajesJava::vibrarSiActivado();
        return;
    }
    // The first argument says whether the answer was right; pasar() sends false in the same place.
    if (LoadBalancingListener* lbl = sesion()) lbl->mandarMovimiento(true, true);
    p->setMiTurno(0);
    p->setRonda(p->getRonda() + 1);
    preguntaTerminada();
    pararTiempo();
    Sonidos::sonarAcierto();
    estadisticas->setPreguntasAcertadas(estadisticas->getPreguntasAcertadas() + 1);
    eng::log("rebote %d", rebote ? 1 : 0);
    destellar(VERDE_ACIERTO);
    // On a rebound the opponent had already missed this question, so answering it takes one of his
    // lives (side 2). A right answer at the first try only passes the turn.
    if (rebote) {
        animacionRebote(false);
        quitarVida(2);
        if (p->getVidas2() < 1) {
            estadisticas->setDuelosGanados(estadisticas->getDuelosGanados() + 1);
            finDuelo(true);
        } else {
            rebote = false;
            presentar(presentador::GANAR_REBOTE);
        }
        if (!abandonadoYo) mandarEstadisticas();
    } else {
        presentar(presentador::ACIERTO);
    }
    // With no lives left on the other side finDuelo() has taken over, so no further question may
    // be scheduled.
    if (p->getVidas2() <= 0) return;
    programar(PAUSA_RESULTADO, [this]() { siguientePregunta(); });
    // More questions are requested shortly before they run out: with 10 loaded, from round 8 on.
    if (p->getRonda() >= p->countPreguntas() - 2) obtenerMasPreguntas();
}

// ------------------------------------------------------------------ own misses

void PantallaTablero::pasar() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    // The bot's miss belongs to the base class, as his right answer does in onAcertado().
    if (automataJuega() && p->getMiTurno() == 0) {
        PantallaTableroBase::pasar();
        MensajesJava::vibrarSiActivado();
        return;
    }
    eng::log("SE ACABO EL TIEMPO %f, FIN DEL JUEGO, MANDAR PETICION", static_cast<double>(tiempo));
    pararTiempo();
    preguntaTerminada();
    estadisticas->setPreguntasFalladas(estadisticas->getPreguntasFalladas() + 1);
    if (p->getMiTurno() != 0) {
        if (teclado) teclado->setVisible(false);
        quitarMensajeTeclado();
        Sonidos::sonarFallo();
        if (LoadBalancingListener* lbl = sesion()) lbl->mandarMovimiento(false, true);
        p->setMiTurno(0);
        const char* imagen = nullptr;
        // The turn goes to the opponent either way. If the player misses round 5 at the first try,
        // the round stays at 5 and the opponent gets the rebound; if this was already the rebound,
        // both have missed, the answer is shown and round 6 begins with him.
        if (rebote) {
            animacionRebote(false);
            ponerRespuestaCompleta(false);
            imagen = presentador::NADIE_ACIERTA;
            rebote = false;
            p->setRonda(p->getRonda() + 1);
        } else {
            animacionRebote(true);
            imagen = presentador::FALLO_REBOTE;
            rebote = true;
        }
        // A miss between two questions (the cheat hook after a result) must not put the
        // next question twice.
        stopAllActionsByTag(TAG_PASO);
        // The cheating notice replaces the usual one and comes a little later. The flag is used up
        // here, so one absence costs one miss.
        if (haceTrampas) {
            haceTrampas = false;
            programar(RETRASO_AVISO_TRAMPAS, [this]() { presentar(presentador::TRAMPAS); });
        } else {
            presentar(imagen);
        }
        programar(PAUSA_RESULTADO, [this]() { siguientePregunta(); });
        return;
    }
    // The opponent's clock ended here.
    if (p->getAleatoria() && estadoCliente() != rt::Joined) {
        eng::log("FALOOOOO PONEMOS AUTOMATA");
        contrarioAutomata = true;
        PantallaTableroBase::pasar();
        MensajesJava::vibrarSiActivado();
        return;
    }
    if (!p->getAleatoria() && contrarioFuera()) {
        // The friend left before this board could hear of it: nobody will report his
        // time-out, so the duel ends as an opponent gone.
        eng::log("el amigo ya no esta en la sala");
        // Makes contrarioFuera() return false from now on, so the alert is not raised a second
        // time.
        contrarioDesconectado = true;
        cerrarPopupSinAccion();
        alertaConAccion(SALIR, "", "alerta_opo_retirado.png", "");
        return;
    }
    // His own device reports his time-out with event 4.
}

bool PantallaTablero::contrarioFuera() const {
    LoadBalancingListener* lbl = sesion();
    // During a reconnection the room state says nothing about the friend, and once his departure
    // is known it need not be found again.
    if (!lbl || esperandoReconexion || contrarioDesconectado) return false;
    // The count includes this player, so fewer than 2 means being alone. The room is looked at
    // only if the client is joined, because the first test ends the expression otherwise.
    return estadoCliente() != rt::Joined || lbl->getClient()->joinedRoom().playerCount() < 2;
}

// ------------------------------------------------------------------ the opponent's results

void PantallaTablero::gestionarMovimiento(bool acertado, bool) {
    eng::log("PantallaTablero::gestionarMovimiento");
    PartidaLive* p = datosPartidaLive;
    // A move counts only while the opponent's turn is running. Setting the turn to 1 below also
    // makes a repeated message for the same try fall out here.
    if (!p || esperandoReconexion || p->getMiTurno() != 0 || automataJuega() || abandonadoYo) return;
    pararTiempo();
    preguntaTerminada();
    // The turn comes to the player whatever the result: for a new question after a right answer or
    // a failed rebound, or for the rebound after a first miss.
    p->setMiTurno(1);
    tiempo = TIEMPO_PREGUNTA;
    quitarMensajeTeclado();
    eng::log("rebote %d", rebote ? 1 : 0);
    // No step of the opponent's question is still to come.
    stopAllActionsByTag(TAG_PASO);
    const auto siguiente = [this]() { programar(PAUSA_RESULTADO, [this]() { siguientePregunta(); }); };
    if (acertado) {
        // The question is closed, so an absence during it has nothing left to give up.
        haceTrampas = false;
        ponerRespuestaCompleta(false);
        p->setRonda(p->getRonda() + 1);
        if (!rebote) {
            presentar(presentador::ACIERTO_CONTRARIO);
            siguiente();
            return;
        }
        animacionRebote(false);
        // The player had missed this question first, so the opponent's rebound costs a life on the
        // player's side (side 1).
        quitarVida(1);
        if (p->getVidas1() < 1) {
            finDuelo(false);
        } else {
            rebote = false;
            presentar(presentador::PERDER_VIDA);
            siguiente();
        }
        if (!abandonadoYo) mandarEstadisticas();
        return;
    }
    if (rebote) {
        animacionRebote(false);
        haceTrampas = false;
        ponerRespuestaCompleta(false);
        presentar(presentador::NADIE_ACIERTA);
        rebote = false;
        p->setRonda(p->getRonda() + 1);
        siguiente();
        if (p->getRonda() >= p->countPreguntas() - 2) obtenerMasPreguntas();
        return;
    }
    // The round is not advanced: siguientePregunta() puts the same question again, this time to
    // the player.
    rebote = true;
    animacionRebote(true);
    if (haceTrampas) {
        // The player was away during the opponent's try: the rebound is given up.
        haceTrampas = false;
        // pasar() at the end finds the turn at 1 and `rebote` set, so it reports a miss to the
        // room, shows the answer and moves to the next round. As haceTrampas is already cleared,
        // it does not show the cheating notice again.
        eng::Sequence* pasos =
            eng::Sequence::create(eng::DelayTime::create(RETRASO_AVISO_TRAMPAS),
                                  eng::CallFunc::create([this]() { presentar(presentador::TRAMPAS); }),
                                  eng::DelayTime::create(PAUSA_RESULTADO), eng::CallFunc::create([this]() { pasar(); }));
        // The tag lets pasar() and gestionarMovimiento() cancel these steps if another result gets
        // there first.
        pasos->setTag(TAG_PASO);
        runAction(pasos);
        return;
    }
    presentar(presentador::ACIERTO_REBOTE);
    siguiente();
}

// ------------------------------------------------------------------ the clock's pause

void PantallaTablero::desconectado() {
    eng::log("PantallaTablero::desconectado()");
    // Only the countdown stops; turn, rebound and remaining time stay as they are for
    // reconectado().
    unschedule(&PantallaTableroBase::bajarTiempo);
}

void PantallaTablero::reconectado() {
    PartidaLive* p = datosPartidaLive;
    // Read before pasar() can run, because that sets the turn to 0. Otherwise the last test of
    // this method would take the player's own miss for the bot's turn and add a second miss.
    const bool miTurno = p && p->getMiTurno() != 0;
    eng::log("PantallaTablero::reconectado() haceTrampas %d miturno %d", haceTrampas ? 1 : 0, miTurno ? 1 : 0);
    if (haceTrampas && miTurno)
        pasar();
    else
        PantallaTableroBase::reconectado();
    // If the player was away while the bot had a question open, the question ends as when the
    // bot's time runs out.
    if (automataJuega() && !miTurno && preguntaEnCurso()) PantallaTableroBase::pasar();
}

// ------------------------------------------------------------------ the friend duel's end

void PantallaTablero::animacionFin() {
    // Lets the back key leave the board, which teclaAtras() refuses after the duel is decided
    // until this screen is up.
    finMostrado_ = true;
    PartidaLive* p = datosPartidaLive;
    // Without duel data the result counts as lost.
    const bool ganado = p && p->getGanador() == idPropio();
    capaFinDuelo = fin_.mostrar(ganado, {[this] { revancha(); }, [] { volverA(Pantallas::principal()); },
                                         [this] { fin_.compartir(); }});
}

void PantallaTablero::revancha() {
    // Keeps moves still arriving from the old room from acting while the rematch is being arranged
    // under the lobby popup.
    abandonadoYo = true;
    mostrarAlertaLobby(datosPartidaLive ? datosPartidaLive->getNombre() : "");
    if (LoadBalancingListener* lbl = sesion())
        lbl->connect(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
}

void PantallaTablero::compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor) { fin_.compartido(nodo, valor); }

void PantallaTablero::onCancelPartidaTR() {
    haylobby = false;
    // The rematch is called off: whatever of it is still on its way opens nothing.
    preparacion.terminar();
    if (LoadBalancingListener* lbl = sesion()) lbl->abandonRoom();
}

void PantallaTablero::onSalir() {}

// ------------------------------------------------------------------ the back key

void PantallaTablero::teclaAtras() {
    if (preguntarSalidaSinPreguntas()) return;
    if (!hayPopup && !hayCargando && dejamosPulsarPartida) {
        if (!abandonadoYo) {
            eng::log("ABANDONAR");
            mostrarAlertaConfirmacion("abandonar", "pop_ventana.png", "delete_ico.png");
            accionAlerta = ABANDONAR;
            eng::log("ATRAS");
            return;
        }
        // Decided: the final upload moves a ladder duel on by itself; a friend duel
        // leaves once its end screen is up. Before that the key waits.
        if (!finMostrado_) {
            eng::log("ATRAS: se espera la subida final");
            return;
        }
        volverA(Pantallas::principal());
        return;
    }
    eng::log("CANCEL");
    if (!dejamosPulsarPartida) return;
    Alertas::teclaAtras();
}
