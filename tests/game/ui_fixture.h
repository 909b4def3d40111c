#pragma once
// A screen made only of the shared conventions, and the fixture that shows it.
//
// PantallaPrueba has one button of its own (bt_azul.png at (240, 650), counted in
// pulsados), the back key leading to PantallaAtras, and records every hook the popups
// reach, in order, in `hooks`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "eng/engine.h"
#include "model/Constantes.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/Chistes.h"
#include "services/Utilidades.h"
#include "support/game_test.h"
#include "support/popup_kit.h"
#include "ui/Alertas.h"

class PantallaAtras : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAtras)
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
};

class PantallaPrueba : public Alertas {
public:
    FABRICA_PANTALLA(PantallaPrueba)

    bool init() override {
        if (!Alertas::init()) return false;
        tamanoVisible = eng::Director::instance().getVisibleSize();
        ponerElementos(this, {
            Elemento::imagen("bt_azul.png", 240, 650).boton([this] { ++pulsados; }).en(&btPropio),
            Elemento::literal("Jugar", 240, 655, 32).sombra(),
        });
        registrarTeclaAtras([] { return PantallaAtras::createScene(); });
        return true;
    }

    void onCancel() override {
        anota();
        hooks.push_back("onCancel");
        hacerPendiente();
    }
    void onConfirmar() override {
        anota();
        hooks.push_back("onConfirmar");
    }
    void onSalir() override {
        anota();
        hooks.push_back("onSalir");
    }
    void onCancelPartidaTR() override {
        anota();
        hooks.push_back("onCancelPartidaTR");
    }
    void trampas() override { hooks.push_back("trampas"); }
    void foreGround(eng::Scene*) override { hooks.push_back("foreGround"); }
    void mostrarAlertaBuscarUsuariosAmigosEnemigos() override { registra("buscarAmigosEnemigos"); }
    void mostrarAlertaAmigosNuevaPartida() override { registra("amigos"); }
    void mostrarAlertaAmigosFBNuevaPartida() override { registra("amigosFB"); }
    void mostrarAlertaBuscarUsuariosNuevaPartida() override { registra("buscarOponente"); }
    void mostrarAlertaAmigosBrenquidosNuevaPartida() override { registra("amigosRed"); }
    void mostrarAlertaMenuPrincipalEstadis(eng::HttpClient* c, eng::HttpResponse* r) override {
        registra("estadis");
        Alertas::mostrarAlertaMenuPrincipalEstadis(c, r);
    }

    void registra(const char* hook) {
        anota();
        hooks.push_back(hook);
    }
    // Whether some hook ran while the popup that led to it was still on show.
    void anota() { popupEnHook = popupEnHook || hayPopup || fondoAlerta.get() != nullptr; }

    int pulsados = 0;
    bool popupEnHook = false;
    eng::Sprite* btPropio = nullptr;
    std::vector<std::string> hooks;
};

class UiTest : public GameTest, public PopupKit {
protected:
    UiTest() : PopupKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        pantalla = PantallaPrueba::create();
        ASSERT_NE(pantalla, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(pantalla));
        frame();
    }

    // A fresh test screen in place of the one on show.
    PantallaPrueba* reiniciarPantalla() {
        pantalla = PantallaPrueba::create();
        eng::Director::instance().replaceScene(Alertas::escenaCon(pantalla));
        frame();
        return pantalla;
    }

    // The hooks recorded so far, then forgotten.
    std::vector<std::string> takeHooks() {
        std::vector<std::string> h;
        h.swap(pantalla->hooks);
        return h;
    }

    PantallaPrueba* pantalla = nullptr;
};
