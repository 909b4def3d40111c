#pragma once
// The account screens (entry, log-in, new account, password recovery) as a player meets
// them: a scripted game server, a stand-in main screen behind Pantallas::principal(),
// and the edit boxes found by what their placeholders read.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Pantallas.h"
#include "eng/edit_box.h"
#include "eng/engine.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"
#include "support/game_test.h"
#include "support/http_settle.h"
#include "support/popup_kit.h"
#include "support/scripted_server.h"

// The main screen as far as these screens reach it: counted when made.
class PrincipalDePrueba : public eng::Layer {
public:
    static int creadas;
    static eng::Scene* createScene() {
        ++creadas;
        eng::Scene* s = eng::Scene::create();
        auto* p = new PrincipalDePrueba();
        p->init();
        p->autorelease();
        s->addChild(p);
        return s;
    }
};

class CuentasTest : public GameTest, public PopupKit {
protected:
    CuentasTest() : PopupKit(*this) {}

    void SetUp() override {
        GameTest::SetUp();
        AppDelegate::fijarRutasRecursos("es");
        server = std::make_unique<ScriptedServer>();
        PrincipalDePrueba::creadas = 0;
        Pantallas::sustituirPrincipal([] { return PrincipalDePrueba::createScene(); });
    }
    void TearDown() override {
        server.reset();
        GameTest::TearDown();
    }

    // Shows a new screen of that kind as the running scene.
    template <class P>
    P* abrir() {
        eng::Director::instance().runWithScene(P::createScene());
        frame();
        return this->template showing<P>();
    }

    // A new scripted server (the old one gives the server address back when it goes).
    void nuevoServidor() {
        server.reset();
        server = std::make_unique<ScriptedServer>();
    }

    // The answers to what was sent, the re-sends included.
    void esperarRespuestas() { ASSERT_TRUE(settleResends()); }

    // Answers of a script: one that never reaches the game (its connection is cut, as on
    // a lost network), and one with that body.
    static ScriptedServer::Answer perdida() {
        ScriptedServer::Answer a;
        a.cutOff = true;
        return a;
    }
    static ScriptedServer::Answer con(const std::string& cuerpo) {
        ScriptedServer::Answer a;
        a.body = cuerpo;
        return a;
    }
    // `perdidas` lost answers, then `cuerpo` for good.
    static std::vector<ScriptedServer::Answer> trasPerder(int perdidas, const std::string& cuerpo) {
        std::vector<ScriptedServer::Answer> v(static_cast<std::size_t>(perdidas), perdida());
        v.push_back(con(cuerpo));
        return v;
    }

    // The bodies the server received for an action, parsed.
    std::vector<rapidjson::Document> cuerpos(const std::string& accion) const {
        std::vector<rapidjson::Document> out;
        for (const std::string& b : server->bodies(accion)) {
            out.emplace_back();
            out.back().Parse(b.c_str());
        }
        return out;
    }
    // The member names of the only body of an action, in order (empty unless one came).
    std::vector<std::string> clavesDe(const std::string& accion) const {
        const auto b = server->bodies(accion);
        return b.size() == 1 ? ScriptedServer::keysOf(b.front()) : std::vector<std::string>{};
    }

    // The edit box whose placeholder reads the text of the key (hidden ones too), or null.
    eng::EditBox* campo(const std::string& clavePlaceholder) const { return findEditBox(texto(clavePlaceholder), true); }
    // The player types into the box whose placeholder reads the text of the key, then
    // closes the keyboard with its return key.
    void escribir(const std::string& clavePlaceholder, const std::string& t) {
        typeInto(texto(clavePlaceholder), t);
        pressReturnIn(texto(clavePlaceholder));
    }

    // The change of screen asked for takes place (at the end of a frame) and its slide ends.
    void pasarPantalla() {
        frame();
        advance(Alertas::TIEMPO_TRANSICION);
    }
    bool enPrincipal() const { return showing<PrincipalDePrueba>() != nullptr; }

    // The alert slides in; its text, or "" when none shows.
    std::string alertaMostrada() {
        advance(Alertas::TIEMPO_DESLIZAR_POPUP);
        return popupShowing() ? popup().text() : std::string();
    }

    // What a stored account reads.
    static int idGuardado() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }
    static std::string textoGuardado(const char* clave) { return BDLocal::getStringForKey(clave); }

    std::unique_ptr<ScriptedServer> server;
};

inline int PrincipalDePrueba::creadas = 0;
