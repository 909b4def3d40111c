// The rules of a duel on one device: a right answer, a miss, rebounds and lives, the end
// of the duel, the cheat rule for a player who leaves the application during a question,
// and the pause and resume of the clock.
#include "eng/actions.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "match/PantallaTableroBase.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "services/BDLocal.h"
#include "match/Presentadores.h"
#include "services/Sonidos.h"

namespace {

bool conVidas(const PartidaLive* p) { return p->getVidas1() >= 1 && p->getVidas2() >= 1; }

// The refill is due once the round nears the end of the questions held.
bool faltanPreguntas(const PartidaLive* p) { return p->getRonda() >= p->countPreguntas() - 2; }

}  // namespace

void PantallaTableroBase::presentar(const char* imagen) {
    mostrarAlertaPresentador(imagen, "", true, SEGUNDOS_PRESENTADOR);
}

// ------------------------------------------------------------------ a right answer

void PantallaTableroBase::onAcertado() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    haceTrampas = false;
    enCurso_ = false;
    p->setRonda(p->getRonda() + 1);
    pararTiempo();
    quitarMensajeTeclado();
    eng::log("rebote %d", rebote ? 1 : 0);
    const bool miTurno = p->getMiTurno() != 0;
    if (miTurno) {
        Sonidos::sonarAcierto();
        destellar(VERDE_ACIERTO);
        estadisticas->setPreguntasAcertadas(estadisticas->getPreguntasAcertadas() + 1);
    } else {
        destellar(AMARILLO);
    }
    if (rebote) {
        animacionRebote(false);
        if (miTurno) {
            quitarVida(2);
            if (p->getVidas2() >= 1) presentar(presentador::GANAR_REBOTE);
        } else {
            quitarVida(1);
            if (p->getVidas1() >= 1) presentar(presentador::PERDER_VIDA);
        }
        if (conVidas(p)) {
            rebote = false;
            if (!abandonadoYo) {
                eng::log("m1");
                mandarEstadisticas();
            }
        } else {
            decidirDuelo();
        }
    } else {
        presentar(miTurno ? presentador::ACIERTO : presentador::ACIERTO_CONTRARIO);
    }
    if (conVidas(p)) {
        programar(PAUSA_RESULTADO, [this]() { ponerPregunta(); });
        if (faltanPreguntas(p)) obtenerMasPreguntas();
    }
    p->setMiTurno(miTurno ? 0 : 1);
}

void PantallaTableroBase::decidirDuelo() {
    PartidaLive* p = datosPartidaLive;
    if (p->getVidas1() < 1) {
        Sonidos::sonarPartidaPerdida();
        estadisticas->setDuelosPerdidos(estadisticas->getDuelosPerdidos() + 1);
        presentar(presentador::PERDER_PARTIDA);
        p->setGanador(p->getInt("idUsuario"));
        eng::log("gana contario");
    } else {
        Sonidos::sonarPartidaGanada();
        estadisticas->setDuelosGanados(estadisticas->getDuelosGanados() + 1);
        presentar(presentador::GANAR_PARTIDA);
        p->setGanador(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
        eng::log("Ganadas %d", p->numGanados);
        ++p->numGanados;
        eng::log("gano YO");
        obtenerPuntos();
    }
    // The match base uploads the statistics and moves on once the presenter ends.
    abandonadoYo = true;
    accionAlerta = NUEVO_CONTRARIO;
    teclado->setVisible(false);
}

// ------------------------------------------------------------------ a miss

void PantallaTableroBase::pasar() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    eng::log("1 haceTrampas %d datosPartidaLive->getMiTurno() %d rebote %d", haceTrampas ? 1 : 0, p->getMiTurno(),
             rebote ? 1 : 0);
    eng::log("PantallaTableroBase::pasar()");
    pararTiempo();
    teclado->setVisible(false);
    quitarMensajeTeclado();
    // The pending next question, the bot's letters and the time bar go with the question.
    stopAllActionsByTag(TAG_PASO);
    tiempo = TIEMPO_PREGUNTA;
    enCurso_ = false;
    const bool miTurno = p->getMiTurno() != 0;
    if (miTurno) {
        Sonidos::sonarFallo();
        estadisticas->setPreguntasFalladas(estadisticas->getPreguntasFalladas() + 1);
    }
    if (rebote) {
        animacionRebote(false);
        ponerRespuestaCompleta(false);
        if (!haceTrampas) presentar(presentador::NADIE_ACIERTA);
        rebote = false;
        p->setRonda(p->getRonda() + 1);
    } else {
        eng::log("no es rebote");
        if (!haceTrampas) {
            eng::log("no es trampas %d", hayPopup ? 1 : 0);
            presentar(miTurno ? presentador::FALLO_REBOTE : presentador::ACIERTO_REBOTE);
        }
        rebote = true;
    }
    eng::log("2 haceTrampas %d datosPartidaLive->getMiTurno() %d rebote %d", haceTrampas ? 1 : 0, p->getMiTurno(),
             rebote ? 1 : 0);
    trasFallo(miTurno);
    p->setMiTurno(p->getMiTurno() != 0 ? 0 : 1);
    haceTrampas = false;
    if (conVidas(p) && faltanPreguntas(p)) obtenerMasPreguntas();
    if (rebote) animacionRebote(true);
}

// What follows a miss: the next question after the pause, or, for a player who was away,
// the cheat presenter first.
void PantallaTableroBase::trasFallo(bool turnoJugador) {
    auto siguiente = [this]() { ponerPregunta(); };
    if (!haceTrampas) {
        programar(PAUSA_RESULTADO, siguiente);
        return;
    }
    auto presentador = [this](const char* imagen) { return eng::CallFunc::create([this, imagen]() { presentar(imagen); }); };
    eng::Sequence* pasos = nullptr;
    if (turnoJugador) {
        // The player's own question is lost.
        pasos = eng::Sequence::create(eng::DelayTime::create(RETRASO_AVISO_TRAMPAS), presentador(presentador::TRAMPAS),
                                      eng::DelayTime::create(PAUSA_RESULTADO), eng::CallFunc::create(siguiente));
    } else if (rebote) {
        // The opponent missed his first try: the player's coming rebound is forfeited, and
        // with the flip below the opponent keeps the turn for the next question.
        PartidaLive* p = datosPartidaLive;
        p->setMiTurno(p->getMiTurno() != 0 ? 0 : 1);
        p->setRonda(p->getRonda() + 1);
        rebote = false;
        pasos = eng::Sequence::create(eng::DelayTime::create(RETRASO_AVISO_TRAMPAS), presentador(presentador::ACIERTO_REBOTE),
                                      eng::DelayTime::create(PAUSA_RESULTADO), presentador(presentador::TRAMPAS),
                                      eng::DelayTime::create(PAUSA_RESULTADO), eng::CallFunc::create(siguiente));
    } else {
        // The opponent missed his rebound.
        pasos = eng::Sequence::create(eng::DelayTime::create(RETRASO_AVISO_TRAMPAS), presentador(presentador::TRAMPAS),
                                      eng::DelayTime::create(PAUSA_RESULTADO),
                                      eng::CallFunc::create([this]() { pasar(); }));
    }
    pasos->setTag(TAG_PASO);
    runAction(pasos);
}

// ------------------------------------------------------------------ lives and rebounds

// The mark of a player's life that goes with `vidas` left: the outer lit one.
eng::Sprite* PantallaTableroBase::marcaDe(int jugador, int vidas) const {
    if (vidas < 1 || vidas > 3) return nullptr;
    if (jugador == 1) return vidasOn[3 - vidas];
    if (jugador == 2) return vidasOn[6 - vidas];
    return nullptr;
}

void PantallaTableroBase::quitarVida(int jugador) {
    PartidaLive* p = datosPartidaLive;
    if (!p || (jugador != 1 && jugador != 2)) return;
    const int vidas = jugador == 1 ? p->getVidas1() : p->getVidas2();
    if (jugador == 1)
        p->setVidas1(vidas - 1);
    else
        p->setVidas2(vidas - 1);
    eng::Sprite* marca = marcaDe(jugador, vidas);
    if (!marca) return;
    for (int i = 0; i < NUM_VIDAS; ++i)
        if (vidasOn[i] == marca) vidasOff[i]->setVisible(true);
    // Three blinks, 2.8 s, ending faded out.
    eng::Sequence* parpadeo = eng::Sequence::create(eng::DelayTime::create(0.2f), eng::FadeOut::create(0.2f),
                                                    eng::DelayTime::create(0.2f), eng::FadeIn::create(0.2f));
    marca->runAction(eng::Sequence::create(eng::Repeat::create(parpadeo, 3), eng::DelayTime::create(0.2f),
                                           eng::FadeOut::create(0.2f)));
}

void PantallaTableroBase::animacionRebote(bool activar) {
    if (!activar) {
        for (eng::Sprite* marca : vidasOn) {
            marca->stopAllActions();
            marca->setScale(1.0f);
        }
        return;
    }
    eng::log("animacionRebote %d", 1);
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    // The life at stake is the mover's: the opponent's when the player answers the rebound.
    eng::Sprite* marca = p->getMiTurno() != 0 ? marcaDe(2, p->getVidas2()) : marcaDe(1, p->getVidas1());
    if (!marca) return;
    marca->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(0.2f, 1.2f), eng::ScaleTo::create(0.2f, 1.0f), eng::DelayTime::create(0.5f))));
}

void PantallaTableroBase::ponerRespuestaCompleta(bool acierto) {
    respuestaMedia = respuesta;
    rellenarCasillasRespuesta();
    destellar(acierto ? VERDE_ACIERTO : AMARILLO);
}

// ------------------------------------------------------------------ the clock

void PantallaTableroBase::pararTiempo() {
    tiempo = 0;
    unschedule(&PantallaTableroBase::bajarTiempo);
    if (lblTiempo) {
        lblTiempo->stopAllActions();
        lblTiempo->setScale(1.0f);
    }
}

bool PantallaTableroBase::relojEnMarcha() const { return isScheduled(&PantallaTableroBase::bajarTiempo); }

void PantallaTableroBase::desconectado() {
    eng::log("PantallaTableroBase::desconectado()");
    unschedule(&PantallaTableroBase::bajarTiempo);
}

void PantallaTableroBase::reconectado() {
    eng::log("PantallaTableroBase::reconectado()");
    // Between two questions there is no clock to resume.
    if (enCurso_) schedule(&PantallaTableroBase::bajarTiempo, INTERVALO_RELOJ);
}

// ------------------------------------------------------------------ the cheat rule

void PantallaTableroBase::trampas() {
    eng::log("PantallaTableroBase::trampas %d", esperandoReconexion ? 1 : 0);
    if (abandonadoYo) return;
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS);
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    if (p->getMiTurno() != 0) {
        // A board that waits for its next batch has no question the player could lose.
        if (esperando_) return;
        haceTrampas = true;
        if (!esperandoReconexion) pasar();
    } else if (!rebote) {
        haceTrampas = true;
    }
}

void PantallaTableroBase::foreGround(eng::Scene*) {
    if (abandonadoYo) return;
    eng::log("PantallaTableroBase::foreGround");
}
