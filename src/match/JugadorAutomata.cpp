// The built-in bot on the board: the next question with the bot's answer scheduled, its
// decision, its letters, its deletions after a wrong answer, and the leave of the
// realtime service of a duel played off line. Its choices are Automata's; each of its
// steps is a duel step of the board (TAG_PASO), so a miss cancels what is still pending.
#include "eng/actions.h"
#include "eng/log.h"
#include "match/Casillas.h"
#include "match/PantallaTableroBase.h"
#include "model/Constantes.h"
#include "model/PartidaLive.h"
#include "platform/realtime/client.h"
#include "realtime/LoadBalancingListener.h"
#include "services/MensajesJava.h"

namespace rt = platform::rt;

namespace {

// A client with nothing to leave.
bool sinConexion(int estado) {
    return estado == rt::Uninitialized || estado == rt::PeerCreated || estado == rt::Disconnected;
}

}  // namespace

void PantallaTableroBase::ponerPregunta() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    eng::log("datosPartidaLive->getMiTurno() %d", p->getMiTurno());
    eng::log("datosPartidaLive->getRonda() %d", p->getRonda());
    if (!contrarioAutomata && !sinConexion(estadoCliente())) desconectar();
    ponerNuevaPregunta();
    if (!enCurso_) {
        // The turn begins once the next batch has put its question.
        automataTrasEspera_ = true;
        return;
    }
    empezarTurno();
}

void PantallaTableroBase::empezarTurno() {
    PartidaLive* p = datosPartidaLive;
    if (p->getMiTurno() != 0) {
        if (!contrarioAutomata) MensajesJava::vibrarSiActivado();
        return;
    }
    programar(automata.retardoRespuesta(), [this]() { ponerRespuestaAuto(); });
}

void PantallaTableroBase::ponerRespuestaAuto() {
    PartidaLive* p = datosPartidaLive;
    if (!p || p->getMiTurno() != 0) return;
    eng::log("PantallaTableroBase::ponerRespuestaAuto");
    // The bot answers the question on the board, never what the last one left there.
    if (!enCurso_) return;
    const Automata::Decision d =
        automata.decidir(p->getPeticion(), respuesta, posLetrasFaltan.size(), Constantes::PRUEBAS);
    if (Constantes::PRUEBAS) {
        programar(d.retardo, [this]() { pasar(); });
        return;
    }
    eng::log("acierto contrario auto %d %d", d.tirada, d.umbral);
    if (d.pasa) {
        eng::log("fallo contrario auto");
        programar(d.retardo, [this]() { pasar(); });
        return;
    }
    ponerSiguienteLetra(d.fallo);
}

void PantallaTableroBase::ponerSiguienteLetra(unsigned fallo) {
    eng::log("ponerSiguienteLetra %d", static_cast<int>(fallo));
    if (!enCurso_) return;
    escribirLetraAutomata(fallo);
    if (respuestaMedia.find('_') != std::string::npos) {
        const float retardo = automata.retardoLetra();
        eng::log("retardo %f", static_cast<double>(retardo));
        programar(retardo, [this, fallo]() { ponerSiguienteLetra(fallo); });
        return;
    }
    trasRespuestaAutomata(fallo);
}

void PantallaTableroBase::escribirLetraAutomata(unsigned fallo) {
    const int k = primeraLibre();
    if (k < 0) return;
    const int pos = posLetrasFaltan[k];
    const char correcta = respuesta[pos];
    char c;
    if (static_cast<unsigned>(k) == fallo) {
        c = automata.letraErronea(correcta);
        eng::log("pone letra mal %c", c);
    } else {
        c = Casillas::mayuscula(correcta);
        eng::log("pone letra bin %c", c);
    }
    // The bot's letters are its own: no event goes out for them.
    escribirCasilla(pos, std::string(1, c));
    tenir(pos, BLANCO, 0.25f);
    respuestaMedia[pos] = Casillas::minuscula(c);
    eng::log("i %d size %d", k, static_cast<int>(posLetrasFaltan.size()));
    if (k + 1 < static_cast<int>(posLetrasFaltan.size())) tenir(posLetrasFaltan[k + 1], AMARILLO_CURSOR, 0.25f);
}

void PantallaTableroBase::trasRespuestaAutomata(unsigned fallo) {
    if (respuestaMedia == respuesta) {
        eng::log("acertamos");
        onAcertado();
        return;
    }
    eng::log("fallamos");
    // No shake for the bot's answer: only the boxes flash.
    for (eng::Sprite* casilla : casillas)
        casilla->runAction(eng::Sequence::create(eng::TintTo::create(0.5f, ROJO_ERROR), eng::TintTo::create(0.25f, BLANCO)));
    if (eng::Sprite* ultima = obtenerCasilla(posLetrasFaltan.empty() ? -1 : posLetrasFaltan.back())) {
        ultima->runAction(eng::Sequence::create(eng::DelayTime::create(0.8f),
                                                eng::CallFunc::create([ultima]() { ultima->setColor(AMARILLO_CURSOR); })));
    }
    float f = automata.retardoBorrado();
    const auto n = static_cast<unsigned>(posLetrasFaltan.size());
    eng::log("posLetrasFaltan.size() %d fallo %d", static_cast<int>(n), static_cast<int>(fallo));
    // From its last letter back to the typo, one every 0.3 s; then it types again.
    for (unsigned i = n; i > fallo; --i) {
        eng::log("borra %f", static_cast<double>(f));
        programar(f, [this]() { borrarLetra(); });
        f += 0.3f;
    }
    programar(f + 1.0f, [this]() { ponerSiguienteLetra(Automata::SIN_FALLO); });
}

// ------------------------------------------------------------------ leaving the realtime service

void PantallaTableroBase::desconectar() {
    // One retry chain at a time, however many questions ask.
    if (getActionByTag(TAG_DESCONECTAR)) return;
    intentarDesconectar();
}

void PantallaTableroBase::intentarDesconectar() {
    const int estado = estadoCliente();
    eng::log("PantallaTableroBase::desconectar() %d", estado);
    LoadBalancingListener* lbl = sesion();
    if (!lbl || sinConexion(estado)) return;
    if (lbl->leave()) return;
    eng::log("NO DESCONECTA");
    eng::Action* otraVez = eng::Sequence::create(eng::DelayTime::create(REINTENTO_DESCONECTAR),
                                                 eng::CallFunc::create([this]() { intentarDesconectar(); }));
    otraVez->setTag(TAG_DESCONECTAR);
    runAction(otraVez);
}
