#pragma once
// The own statistics, ranking and achievements screens against the scripted game server
// and the Java-layer double, with an account stored and the screens plugged into the
// routes that the menu takes to them. The main screen is a stand-in (PantallaInicio), so
// a way back to it can be seen.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/engine.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "support/game_test.h"
#include "support/http_settle.h"
#include "support/list_kit.h"
#include "support/popup_kit.h"
#include "screens/PantallasEstadisticas.h"
#include "support/scripted_server.h"
#include "ui/Alertas.h"

// The main screen's stand-in.
class PantallaInicio : public Alertas {
public:
    FABRICA_PANTALLA(PantallaInicio)
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
};

class EstadisticasTest : public GameTest, public PopupKit, public ListKit {
protected:
    using Textos = std::vector<std::string>;
    static constexpr int kMiId = 7;

    EstadisticasTest() : PopupKit(*this), ListKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        server = std::make_unique<ScriptedServer>();
        storeAccount(kMiId);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_ID_FB, "fb-7");
        Pantallas::sustituirPrincipal([] { return PantallaInicio::createScene(); });
        ponerPantallasEstadisticas();
    }

    void TearDown() override {
        settleHttp();
        server.reset();
        GameTest::TearDown();
    }

    // Shows the scene (the first screen of the test, or in place of the one on show) and
    // answers its screen of type T, once the scene is on show.
    template <class T>
    T* abrir(eng::Scene* escena) {
        eng::Director& d = eng::Director::instance();
        if (d.getRunningScene()) {
            d.replaceScene(escena);
        } else {
            d.runWithScene(escena);
        }
        frame();
        T* pantalla = showing<T>();
        EXPECT_NE(pantalla, nullptr);
        return pantalla;
    }

    // The label of `padre` (or of any of its descendants) placed at (x, y) in its parent,
    // or null.
    static eng::Label* etiquetaEn(const eng::Node* padre, float x, float y) {
        if (!padre) return nullptr;
        for (eng::Node* n : padre->getChildren()) {
            if (auto* l = dynamic_cast<eng::Label*>(n); l && l->getPosition() == eng::Vec2(x, y)) return l;
            if (eng::Label* l = etiquetaEn(n, x, y)) return l;
        }
        return nullptr;
    }
    static std::string textoEn(const eng::Node* padre, float x, float y) {
        eng::Label* l = etiquetaEn(padre, x, y);
        return l ? l->getString() : "(none)";
    }

    static rapidjson::Document parse(const std::string& body) {
        rapidjson::Document d;
        d.Parse(body.c_str());
        return d;
    }
    // The last body of the action, or an empty object.
    rapidjson::Document ultimoCuerpo(const std::string& accion) const { return server->lastBody(accion); }

    // The ways a request fails, each with the key of the text a screen shows for it: the
    // server's own message, never the text the common check makes of it (an expired
    // session's included), or the connection error.
    struct Fallo {
        const char* nombre;
        std::function<void(ScriptedServer&, const std::string& accion)> guion;
        const char* clave;
        std::size_t llegan = 1;  // sends that reach the server
    };
    static std::vector<Fallo> fallos() {
        return {
            {"refused with a message",
             [](ScriptedServer& s, const std::string& a) {
                 s.on(a, R"({"correcto":"false","mensaje":"error_servidor"})");
             },
             "error_servidor"},
            {"an expired session",
             [](ScriptedServer& s, const std::string& a) { s.on(a, R"({"correcto":"false","mensaje":"old_token"})"); },
             "old_token"},
            {"refused without a message",
             [](ScriptedServer& s, const std::string& a) { s.on(a, R"({"correcto":"false"})"); }, "ERROR_CONEXION"},
            {"an answer that is not JSON", [](ScriptedServer& s, const std::string& a) { s.garbage(a); },
             "ERROR_CONEXION"},
            {"no server", [](ScriptedServer& s, const std::string&) { s.refuse(); }, "ERROR_CONEXION", 0},
        };
    }
    // A new server that fails the action that way (and a log that starts afresh).
    void conFallo(const Fallo& f, const std::string& accion) {
        server.reset();  // the old one gives the server address back when it goes
        server = std::make_unique<ScriptedServer>();
        f.guion(*server, accion);
        clearLog();
    }
    // The failure's action was sent once and reached the server as it could.
    void enviadoUnaVez(const Fallo& f, const std::string& accion) const {
        EXPECT_EQ(sendsOf(accion), 1u) << "nothing is sent again";
        EXPECT_EQ(server->count(accion), f.llegan);
    }

    std::unique_ptr<ScriptedServer> server;
};
