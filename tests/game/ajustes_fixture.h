#pragma once
// The menu, settings, game settings and account settings screens against the scripted
// game server, the Java-layer double and the in-process realtime service. Where a route
// leaves for a screen of another module (the entry screen, the main screen, the player's
// record screens) a stand-in stands there that knows the route's name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/edit_box.h"
#include "eng/engine.h"
#include "model/Constantes.h"
#include "screens/PantallaAjustes.h"
#include "screens/PantallaAjustesJuego.h"
#include "screens/PantallaAjustesUsuario.h"
#include "screens/PantallaMenu.h"
#include "screens/PantallasCuenta.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "support/game_test.h"
#include "support/http_settle.h"
#include "support/popup_kit.h"
#include "support/realtime_kit.h"
#include "support/scripted_server.h"
#include "ui/Alertas.h"

// The screen at the end of a route that leaves these screens.
class PantallaDestino : public Alertas {
public:
    static eng::Scene* escena(const std::string& nombre) {
        PantallaDestino* p = crearPantalla(new PantallaDestino());
        if (p) p->nombre = nombre;
        return escenaCon(p);
    }
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
    std::string nombre;
};

class AjustesTest : public GameTest, public PopupKit, public RealtimeKit {
protected:
    static constexpr int kMiId = 7;

    AjustesTest() : PopupKit(*this), RealtimeKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        server = std::make_unique<ScriptedServer>();
        storeAccount(kMiId, "ana", "token-ana");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, "ana@correo.es");
        Pantallas::sustituirEntrada([] { return PantallaDestino::escena("entrada"); });
        Pantallas::sustituirPrincipal([] { return PantallaDestino::escena("principal"); });
        PantallasCuenta::sustituir(PantallasCuenta::Ruta::ESTADISTICAS,
                                   [] { return PantallaDestino::escena("estadisticas"); });
        PantallasCuenta::sustituir(PantallasCuenta::Ruta::RANKING, [] { return PantallaDestino::escena("ranking"); });
    }

    void TearDown() override {
        settleHttp();
        server.reset();
        GameTest::TearDown();
    }

    // Shows a new screen of that class in place of whatever shows.
    template <class T>
    T* abrir() {
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene()) {
            d.replaceScene(T::createScene());
        } else {
            d.runWithScene(T::createScene());
        }
        frame();
        return showing<T>();
    }

    // The screen on show, by name: a stand-in's route, or one of these screens.
    std::string pantallaEnCurso() const {
        if (auto* d = showing<PantallaDestino>()) return d->nombre;
        if (showing<PantallaMenu>()) return "menu";
        if (showing<PantallaAjustes>()) return "ajustes";
        if (showing<PantallaAjustesJuego>()) return "juego";
        if (showing<PantallaAjustesUsuario>()) return "usuario";
        return "";
    }

    // The way the scene change under way slides in: "derecha" (going deeper), "izquierda"
    // (going back), "" when no change runs.
    std::string deslizamiento() const {
        eng::Scene* s = runningScene();
        if (dynamic_cast<eng::TransitionSlideInR*>(s)) return "derecha";
        if (dynamic_cast<eng::TransitionSlideInL*>(s)) return "izquierda";
        return "";
    }

    // Runs one step that moves to another screen, and answers how the move went:
    // "<slide> <screen>" once it has finished.
    template <class F>
    std::string moverCon(F paso) {
        paso();
        frame();
        const std::string como = deslizamiento();
        advance(Alertas::TIEMPO_TRANSICION);
        return como + " " + pantallaEnCurso();
    }

    std::unique_ptr<ScriptedServer> server;
};
