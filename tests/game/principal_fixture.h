#pragma once
// The main screen opened against the scripted game server and, for invitations, a Rival on
// the realtime service; the screens it leads to are stand-ins (juego_fixture.h) plus the
// menu and the achievements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eng/audio.h"
#include "eng/device.h"
#include "juego_fixture.h"
#include "match/PantallaPrincipal.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/PantallasCuenta.h"
#include "services/Sonidos.h"

class MenuPrueba : public DestinoPrueba {
public:
    FABRICA_PANTALLA(MenuPrueba)
};
class LogrosPrueba : public DestinoPrueba {
public:
    FABRICA_PANTALLA(LogrosPrueba)
};
class EntradaPrueba : public DestinoPrueba {
public:
    FABRICA_PANTALLA(EntradaPrueba)
};

class PrincipalTest : public JuegoTest {
protected:
    static constexpr const char* kOrden = "orden_publicidad";

    void SetUp() override {
        JuegoTest::SetUp();
        server->on(kOrden, R"({"correcto":"true","ordenPublicidad":"2,1","automata":true})");
        server->on("dame_pregunta", respuestaPreguntas());
        Pantallas::sustituirMenu([] { return MenuPrueba::createScene(); });
        PantallasCuenta::sustituir(PantallasCuenta::Ruta::LOGROS, [] { return LogrosPrueba::createScene(); });
        Pantallas::sustituirEntrada([] { return EntradaPrueba::createScene(); });
    }
    void TearDown() override {
        app = nullptr;
        JuegoTest::TearDown();
        delegado.reset();
    }
    // The application, for the background hooks (not started: the test opens its screens).
    void conAplicacion() {
        if (!delegado) delegado = std::make_unique<AppDelegate>();
        app = delegado.get();
    }

    static std::string respuestaPreguntas() {
        return R"({"correcto":"true","idPartida":900,"idUsuario":42,"nombre":"rival","vidas1":3,"idioma":"es",)"
               R"("preguntas":[{"pregunta":"capital de francia","respuesta":"paris","respuestaMedia":"p___s"}]})";
    }

    // The hub on show, its realtime connection made and its invitation search done.
    PantallaPrincipal* abrirPrincipal() {
        eng::Director& d = eng::Director::instance();
        eng::Scene* escena = PantallaPrincipal::createScene();
        if (d.getRunningScene())
            d.replaceScene(escena);
        else
            d.runWithScene(escena);
        frame();
        principal = showing<PantallaPrincipal>();
        // The connection and the invitation search run under the spinner.
        advance(0.5);
        EXPECT_NE(principal, nullptr);
        return principal;
    }

    // The friend pickers' challenge, as they send it.
    void retar(const std::string& nombre, const std::string& idioma) {
        auto* datos = new Usuario();
        datos->setString("nombre", nombre);
        datos->setString("idFB", "");
        datos->setString("idioma", idioma);
        datos->autorelease();
        eng::Director::instance().getEventDispatcher()->dispatchCustomEvent(Alertas::EVENTO_PARTIDA_REAL_AMIGO,
                                                                            static_cast<void*>(datos));
    }

    bool enSala() const { return ObjPhoton::getInstance() && cliente().state() == platform::rt::Joined; }

    std::unique_ptr<AppDelegate> delegado;
    PantallaPrincipal* principal = nullptr;
};
