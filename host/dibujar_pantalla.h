#pragma once
// The host's --render option: a PNG of the screen on show, so a person can look at what
// a screen draws without a phone. With --alert, an alert of that text key is opened on
// the screen first (on a bare screen when the one on show has no popups).
#include <string>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/render.h"
#include "eng/scene.h"
#include "ui/Alertas.h"

namespace dibujar {

// A screen with nothing of its own, to hold a popup. The back key closes the popup, as on
// every screen, and leads nowhere else.
class PantallaVacia : public Alertas {
public:
    FABRICA_PANTALLA(PantallaVacia)
    bool init() override {
        if (!Alertas::init()) return false;
        registrarTeclaAtras(nullptr);
        return true;
    }
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
};

inline Alertas* pantallaConPopups(eng::Director& director) {
    if (eng::Scene* escena = director.getRunningScene()) {
        for (eng::Node* hijo : escena->getChildren())
            if (auto* a = dynamic_cast<Alertas*>(hijo)) return a;
    }
    return nullptr;
}

// Opens the alert of text key `alerta` on the screen on show (on a bare screen when that
// one has no popups), and lets it slide into place.
inline void abrirAlerta(eng::Director& director, const std::string& alerta) {
    Alertas* pantalla = pantallaConPopups(director);
    if (!pantalla) {
        director.replaceScene(PantallaVacia::createScene());
        director.mainLoop(0);
        pantalla = pantallaConPopups(director);
    }
    if (pantalla) {
        pantalla->mostrarAlerta(alerta);
        for (double t = 0; t < Alertas::TIEMPO_DESLIZAR_POPUP + 0.05; t += 1.0 / 60) director.mainLoop(1.0 / 60);
    }
}

// Draws the running scene into `fichero` at the view's size; false when it could not.
inline bool dibujarPantalla(eng::Director& director, const std::string& fichero, const std::string& alerta) {
    if (!alerta.empty()) abrirAlerta(director, alerta);
    int ancho = 0, alto = 0;
    if (director.hasView()) {
        ancho = static_cast<int>(director.getView()->getFrameSize().width);
        alto = static_cast<int>(director.getView()->getFrameSize().height);
    }
    if (!eng::renderToPng(director.getRunningScene(), fichero, ancho, alto)) {
        eng::log("host: the screen could not be drawn into %s", fichero.c_str());
        return false;
    }
    eng::log("host: the screen is drawn in %s", fichero.c_str());
    return true;
}

}  // namespace dibujar
