// The members of Alertas that the friend lists, the user search and the statistics popup
// fill in (the Facebook log-in and the screenshot share live in AlertasFacebook.cpp).
// Until those popups exist each one logs that it was asked for and leaves the screen as
// it is, so every close code already has its place.
#include "eng/log.h"
#include "eng/value.h"
#include "ui/Alertas.h"

void Alertas::mostrarAlertaBuscarUsuariosAmigosEnemigos() {
    eng::log("Alertas::mostrarAlertaBuscarUsuariosAmigosEnemigos (no disponible)");
}

void Alertas::mostrarAlertaAmigosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaAmigosNuevaPartida (no disponible)");
}

void Alertas::mostrarAlertaAmigosFBNuevaPartida() {
    eng::log("Alertas::mostrarAlertaAmigosFBNuevaPartida (no disponible)");
}

void Alertas::mostrarAlertaBuscarUsuariosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaBuscarUsuariosNuevaPartida (no disponible)");
}

void Alertas::mostrarAlertaAmigosBrenquidosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaAmigosBrenquidosNuevaPartida (no disponible)");
}

void Alertas::mostrarAlertaMenuPrincipalEstadis(eng::HttpClient*, eng::HttpResponse*) {
    // The request showed the spinner; without the popup there is nothing to show, but the
    // screen must not stay blocked.
    ocultarCargando();
    eng::log("Alertas::mostrarAlertaMenuPrincipalEstadis (no disponible)");
}

void Alertas::buscarUsuarios() { eng::log("Alertas::buscarUsuarios (no disponible)"); }
