/*
 * Asks the server for the player's statistics as soon as the screen is made and draws them when
 * the answer comes. init puts up the frame with its two buttons and then sends the request;
 * recibirEstadisticas later adds the figures or an alert.
 */
#include "screens/PantallaAjustesEstadisticas.h"

#include "eng/director.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Estadis.h"
#include "screens/PantallaMenu.h"
#include "ui/CifrasEstadis.h"

bool PantallaAjustesEstadisticas::init() {
    if (!Alertas::init()) return false;
    tamanoVisible = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaMenu::createScene(); });

    // ponerMarco makes both sprites and hands them back through these pointers, so it has to run
    // before either button is registered.
    eng::Sprite* volver = nullptr;
    eng::Sprite* compartir = nullptr;
    estadis::ponerMarco(*this, this, &volver, &compartir);
    registrarBoton(
        compartir, [this] { compartirPantalla(this, eng::Vec2(240, 100), 1); }, Rechazo::NUNCA, false);

    Estadis pide;
    enviarPeticion(pide, Constantes::ACCION_OBTENER_ESTADIS, {this, &PantallaAjustesEstadisticas::recibirEstadisticas});

    registrarBoton(volver, [] { volverA(PantallaMenu::createScene()); });
    return true;
}

void PantallaAjustesEstadisticas::teclaAtras() {
    // Returning here keeps the key from the base class, whose handling runs once neither an alert
    // nor the spinner is up.
    if (hayPopup || hayCargando) {
        eng::log("ESCAPE");
        eng::log("CANCEL");
        return;
    }
    Alertas::teclaAtras();
}

void PantallaAjustesEstadisticas::recibirEstadisticas(eng::HttpClient*, eng::HttpResponse* response) {
    Estadis bean;
    std::string error;
    if (!recibirRespuesta(response, bean, error)) {
        // The server's own message (or the connection error), not the text the check threw.
        mostrarAlerta(bean.getMensaje(), "pop_ventana.png", "caution_ico.png");
        return;
    }
    estadis::ponerCifras(this, bean);
}
