#pragma once
// The fixture of the service tests (texts, UI helpers, sounds, pictures, jokes,
// advertising): the game fixture with the package's search order and a running scene
// with one layer to put nodes on.
#include <string>

#include "eng/audio.h"
#include "eng/engine.h"
#include "eng/http_client.h"
#include "services/BDLocal.h"
#include "services/Chistes.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"
#include "support/game_test.h"

class ServiciosTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The application's search order (Spanish device).
        eng::FileUtils::instance().setSearchPaths({"img", "img/logros", "fonts", "es"});
        // Made before the test makes any node: the frame that starts the scene drains the
        // autorelease pool.
        eng::Scene* escena = eng::Scene::create();
        capa_ = eng::Layer::create();
        escena->addChild(capa_);
        eng::Director::instance().runWithScene(escena);
        frame();
    }

    // A running scene with a plain layer at the origin; the nodes of a test go on it.
    eng::Layer* capa() const { return capa_; }

private:
    eng::Layer* capa_ = nullptr;
};
