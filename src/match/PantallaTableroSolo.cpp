#include "match/PantallaTableroSolo.h"

#include <string>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "services/BDLocal.h"
#include "services/PublicidadAdmob.h"
#include "match/Presentadores.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

namespace {

// Where the solo layout puts the player's lives, the clock and the hits.
constexpr float kYVidas = 420;
constexpr float kYBarra = 418;
const eng::Vec2 kPuntos(400, 418);
const eng::Vec2 kAciertos(400, 420);

const char* const ALERTA_PREPARADO = "alerta_preparado.png";
const char* const ALERTA_FALLO = "alerta_fallo.png";
const char* const ALERTA_FIN_PARTIDA = "alerta_fin_partida.png";

}  // namespace

eng::Scene* PantallaTableroSolo::createScene(PartidaLive* partida) {
    PublicidadAdmob::quitarPublicidadBanner();
    return Alertas::escenaCon(create(partida));
}

PantallaTableroSolo* PantallaTableroSolo::create(PartidaLive* partida) {
    auto* tablero = new PantallaTableroSolo();
    // The board's from here on: a board that fails to start frees it with itself.
    tablero->datosPartidaLive = partida;
    return Alertas::crearPantalla(tablero);
}

bool PantallaTableroSolo::init() {
    tiempoReal = false;
    esSolo = true;
    salir = false;
    if (!datosPartidaLive || !PantallaTableroBase::init()) return false;
    Utilidades::crearFicheroPlist("img_partida.plist");
    visibleSize = eng::Director::instance().getVisibleSize();
    // The back key is this board's own (teclaAtras).
    registrarTeclaAtras(nullptr);
    quitarBanner();

    ponerDatosPartida();
    disponerSolo();

    mostrarAlertaPresentador(ALERTA_PREPARADO, "", false, SEGUNDOS_PREPARADO);
    programar(RETRASO_PRIMERA, [this]() { ponerNuevaPregunta(); });
    return true;
}

void PantallaTableroSolo::disponerSolo() {
    lblContrario->setVisible(false);
    lblTu->setVisible(false);
    for (int i = 0; i < NUM_VIDAS; ++i) {
        if (i >= 3) {
            vidasOn[i]->setVisible(false);
            vidasOff[i]->setVisible(false);
        } else {
            vidasOn[i]->setPositionY(kYVidas);
            vidasOff[i]->setPositionY(kYVidas);
        }
    }
    teclado->setVisible(true);
    barraTiempo->setVisible(true);
    barraTiempo->setPositionY(kYBarra);
    if (eng::Sprite* puntos = Utilidades::createImgDePlist("puntos_anim.png")) {
        puntos->setPosition(kPuntos);
        puntos->setScale(0.6f);
        addChild(puntos);
    }
    lblAciertos = eng::Label::createWithSystemFont(std::to_string(datosPartidaLive->getNumAciertos()),
                                                   "RobotoCondensed-Bold.ttf", 30);
    lblAciertos->setPosition(kAciertos);
    lblAciertos->setTextColor(eng::Color4B(colores::negro, 255));
    addChild(lblAciertos);
}

void PantallaTableroSolo::bajarTiempo(float dt) { pasoDelReloj(dt, "PantallaTableroSolo::bajarTiempo"); }

// ------------------------------------------------------------------ a right answer

void PantallaTableroSolo::onAcertado() {
    PartidaLive* p = datosPartidaLive;
    if (!p || abandonadoYo || !preguntaEnCurso()) return;
    preguntaTerminada();
    haceTrampas = false;
    p->setRonda(p->getRonda() + 1);
    pararTiempo();
    quitarMensajeTeclado();
    Sonidos::sonarAcierto();
    estadisticas->setPreguntasAcertadas(estadisticas->getPreguntasAcertadas() + 1);
    p->setNumAciertos(p->getNumAciertos() + 1);
    lblAciertos->setString(std::to_string(p->getNumAciertos()));
    // The answer stands complete: every box flashes green.
    ponerRespuestaCompleta(true);
    presentar(presentador::ACIERTO);
    if (salir) {
        eng::log("salir");
        guardarParaReanudar();
        programar(PAUSA_RESULTADO, []() { volver(); });
        return;
    }
    eng::log("no salir");
    programar(PAUSA_RESULTADO, [this]() { ponerNuevaPregunta(); });
    guardarParaInformar();
    if (p->getRonda() >= p->countPreguntas() - 2) obtenerMasPreguntas();
}

// ------------------------------------------------------------------ a miss

void PantallaTableroSolo::pasar() {
    PartidaLive* p = datosPartidaLive;
    // Only a question on the board can be missed: not one already answered, nor a game
    // already over (the cheat hook may come at any time).
    if (!p || abandonadoYo || !preguntaEnCurso()) return;
    preguntaTerminada();
    eng::log("SE ACABO EL TIEMPO %f, FIN DEL JUEGO, MANDAR PETICION", static_cast<double>(tiempo));
    pararTiempo();
    // The time bar still to come goes with the question.
    stopAllActionsByTag(TAG_PASO);
    estadisticas->setPreguntasFalladas(estadisticas->getPreguntasFalladas() + 1);
    teclado->setVisible(false);
    quitarMensajeTeclado();
    Sonidos::sonarFallo();
    ponerRespuestaCompleta(false);
    p->setRonda(p->getRonda() + 1);
    quitarVida(1);
    const bool trampas = haceTrampas;
    haceTrampas = false;

    if (p->getVidas1() < 1) {
        // The game is decided: the presenter's end uploads it, clears both stored games
        // and goes back to the solo entry screen.
        presentar(ALERTA_FIN_PARTIDA);
        abandonadoYo = true;
        accionAlerta = NUEVO_CONTRARIO;
        estadisticas->setPreguntasAcertadasSolo(p->getNumAciertos());
        return;
    }
    if (salir) {
        guardarParaReanudar();
        // Its answer goes back to the solo entry screen.
        mandarEstadisticas();
        return;
    }
    if (trampas) {
        programar(RETRASO_AVISO_TRAMPAS, [this]() { presentar(presentador::TRAMPAS); });
    } else {
        presentar(ALERTA_FALLO);
    }
    guardarParaInformar();
    programar(PAUSA_RESULTADO, [this]() { ponerNuevaPregunta(); });
    mandarEstadisticas();
}

void PantallaTableroSolo::trampas() {
    // A flag set with no question on the board would fall on the next ordinary miss.
    if (!preguntaEnCurso()) {
        eng::log("PantallaTableroSolo::trampas sin pregunta en juego: nada que perder");
        return;
    }
    PantallaTableroBase::trampas();
}

// ------------------------------------------------------------------ leaving

void PantallaTableroSolo::guardarParaInformar() {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, datosPartidaLive->serialize());
}

void PantallaTableroSolo::guardarParaReanudar() {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO, datosPartidaLive->serialize());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_SOLO_TEMP, "");
}

void PantallaTableroSolo::volver() { volverA(Pantallas::jugarSolo()); }

void PantallaTableroSolo::onConfirmar() {
    if (accionAlerta != ABANDONAR) {
        PantallaTableroBase::onConfirmar();
        return;
    }
    // The game stops once the current question is done.
    accionAlerta.clear();
    salir = true;
}

void PantallaTableroSolo::teclaAtras() {
    eng::log("ESCAPE");
    if (preguntarSalidaSinPreguntas()) return;
    if (abandonadoYo) {
        // The game is over: its presenter and upload lead back to the solo entry screen.
        eng::log("CANCEL");
        return;
    }
    if (!hayPopup && !hayCargando && dejamosPulsarPartida) {
        eng::log("ABANDONAR");
        accionAlerta = ABANDONAR;
        eng::log("ATRAS");
        mostrarAlertaConfirmacion("abandonar_solo", "pop_ventana.png", "delete_ico.png");
        return;
    }
    eng::log("CANCEL");
    if (hayCargando || !dejamosPulsarPartida || !fondoAlerta || !capaAlerta) return;
    cerrarPopup(CODIGO_CANCELAR);
}
