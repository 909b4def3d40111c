#pragma once
// A screen with the friend lists, user search and statistics popups of its base, against
// the scripted game server, the Java-layer double and the in-process realtime service.
//
// PantallaAmigos records the hooks its popups reach and every "partida_real_amigo" event
// (in `hooks`, in order, as "onCancel" or "reto <nombre> <idFB> <idioma>").
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "eng/engine.h"
#include "eng/list_view.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "platform/java_bridge.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/MensajesJava.h"
#include "services/Utilidades.h"
#include "support/http_settle.h"
#include "support/game_test.h"
#include "support/list_kit.h"
#include "support/popup_kit.h"
#include "support/realtime_kit.h"
#include "support/scripted_server.h"
#include "ui/Alertas.h"

class PantallaAmigos : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAmigos)

    bool init() override {
        if (!Alertas::init()) return false;
        registrarTeclaAtras(nullptr);
        auto* l = eng::EventListenerCustom::create(EVENTO_PARTIDA_REAL_AMIGO, [this](eng::EventCustom* e) {
            auto* datos = static_cast<Usuario*>(e->getUserData());
            hooks.push_back(std::string("reto ") + datos->getString("nombre") + " " + datos->getString("idFB") + " " +
                            datos->getString("idioma"));
            // A listener that keeps the bean retains it; this one keeps one to see that it may.
            datos->retain();
            guardados.push_back(datos);
        });
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
        return true;
    }
    ~PantallaAmigos() override {
        for (Usuario* u : guardados) u->release();
    }

    void onCancel() override { hooks.push_back("onCancel"); }
    void onConfirmar() override { hooks.push_back("onConfirmar"); }
    void onSalir() override { hooks.push_back("onSalir"); }

    std::vector<std::string> hooks;
    std::vector<Usuario*> guardados;
};

class AmigosTest : public GameTest, public PopupKit, public ListKit, public RealtimeKit {
protected:
    using Textos = std::vector<std::string>;
    static constexpr int kMiId = 7;

    AmigosTest() : PopupKit(*this), ListKit(*this), RealtimeKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        server = std::make_unique<ScriptedServer>();
        // Profile pictures come from the scripted server too (none is served: they stay hidden).
        Despliegue::fijar(Despliegue::SERVIDOR_FOTOS, server->url("/"));
        BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, kMiId);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
        BDLocal::setStringForKey(BDLocal::IDIOMA_PANEL, "es");
        pantalla = PantallaAmigos::create();
        ASSERT_NE(pantalla, nullptr);
        eng::Director::instance().runWithScene(Alertas::escenaCon(pantalla));
        frame();
    }

    void TearDown() override {
        settleHttp();
        server.reset();
        GameTest::TearDown();
    }

    // ---- answers of the game server
    // {"idUsuario", "nombre", "idFB"} rows.
    struct Fila {
        int id;
        std::string nombre;
        std::string idFB;
    };
    static std::string listaAmigos(const std::vector<Fila>& filas, const char* clave = "listaAmigosEncontrados") {
        std::string out = std::string(R"({"correcto":"true",")") + clave + R"(":[)";
        for (std::size_t i = 0; i < filas.size(); ++i) {
            const Fila& f = filas[i];
            out += (i ? "," : "") + std::string(R"({"idUsuario":)") + std::to_string(f.id) + R"(,"nombre":")" +
                   f.nombre + R"(","idFB":")" + f.idFB + R"("})";
        }
        return out + "]}";
    }
    static std::vector<Fila> amigosNumerados(int n) {
        std::vector<Fila> filas;
        for (int i = 1; i <= n; ++i) filas.push_back({100 + i, "amigo" + std::to_string(i), ""});
        return filas;
    }

    // ---- the popups
    // The friends list built from `respuesta`, on show.
    void abrirListaAmigos(const std::string& respuesta) {
        server->on("listar_amigos", respuesta);
        pantalla->mostrarAlertaAmigosNuevaPartida();
        ASSERT_TRUE(settleHttp());
    }

    eng::ListView* lista() const { return pantalla->listaPopup; }

    // The icon of a row (a sprite of that image among the row's children).
    eng::Sprite* iconoDe(long fila, const std::string& imagen) const {
        eng::Node* row = lista() ? lista()->getItem(fila) : nullptr;
        if (!row) return nullptr;
        for (eng::Node* c : row->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(c))
                if (s->getImageName() == imagen) return s;
        return nullptr;
    }

    // The hooks recorded so far, then forgotten.
    Textos takeHooks() {
        Textos h;
        h.swap(pantalla->hooks);
        return h;
    }

    static rapidjson::Document parse(const std::string& body) {
        rapidjson::Document d;
        d.Parse(body.c_str());
        return d;
    }

    std::unique_ptr<ScriptedServer> server;
    PantallaAmigos* pantalla = nullptr;
};
