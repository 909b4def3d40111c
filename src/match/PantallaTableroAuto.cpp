#include "match/PantallaTableroAuto.h"

#include "eng/actions.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "model/PartidaLive.h"
#include "services/PublicidadAdmob.h"

PantallaTableroAuto* PantallaTableroAuto::create(PartidaLive* partida) {
    auto* t = new PantallaTableroAuto();
    if (t->iniciar(partida)) {
        t->autorelease();
        return t;
    }
    // The board took the record over: it goes with the board.
    delete t;
    return nullptr;
}

eng::Scene* PantallaTableroAuto::createScene(PartidaLive* partida) {
    PublicidadAdmob::quitarPublicidadBanner();
    return Alertas::escenaCon(create(partida));
}

bool PantallaTableroAuto::iniciar(PartidaLive* partida) {
    datosPartidaLive = partida;
    tiempoReal = false;
    if (!init()) return false;
    teclado = nullptr;
    contrarioDesconectado = false;
    registrarTeclaAtras(nullptr);
    ponerDatosPartida();
    mostrarAlertaPresentador("alerta_preparado.png", "", false, SEGUNDOS_PRESENTADOR);
    // The presenter stays for 3 s and the first question comes at 3.1 s, so the two do not
    // overlap.
    programar(PAUSA_RESULTADO, [this]() { ponerPregunta(); });
    return true;
}

void PantallaTableroAuto::bajarTiempo(float dt) {
    pasoDelReloj(dt, "SE ACABO EL TIEMPO vemos si hay fallo", "0.0", PULSOS_RELOJ);
}

void PantallaTableroAuto::teclaAtras() {
    if (preguntarSalidaSinPreguntas()) return;
    if (!hayPopup && !hayCargando && dejamosPulsarPartida) {
        if (abandonadoYo) {
            // Decided: the duel's own upload moves on; an abandon now would lose it.
            eng::log("ATRAS ignorado: duelo decidido");
            return;
        }
        eng::log("ABANDONAR");
        mostrarAlertaConfirmacion("abandonar", "pop_ventana.png", "delete_ico.png");
        accionAlerta = ABANDONAR_AUTO;
        eng::log("ATRAS");
        return;
    }
    eng::log("CANCEL");
    // The popup closes as a cancel; the banner stays away (at the bottom of a phone it
    // would cover the pass button).
    if (hayCargando || !dejamosPulsarPartida || !fondoAlerta || !capaAlerta) return;
    cerrarPopup(CODIGO_CANCELAR);
}

void PantallaTableroAuto::onConfirmar() {
    // teclaAtras leaves the clock running while the popup asks, so it is stopped here.
    if (accionAlerta == ABANDONAR_AUTO) pararTiempo();
    PantallaTableroBase::onConfirmar();
}

void PantallaTableroAuto::onCancel() {
    PantallaTableroBase::onCancel();
    // Cleared after the base has run, so that a later popup's confirm is not taken for an abandon.
    if (accionAlerta == ABANDONAR_AUTO) accionAlerta.clear();
}

void PantallaTableroAuto::onSalir() {}
