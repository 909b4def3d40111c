#pragma once
// The fixture of the service tests (texts, UI helpers, sounds, pictures, jokes,
// advertising): a clean engine with the package's search order, a running scene with one
// layer to put nodes on, and the services' own state forgotten before and after.
#include <string>

#include "eng/audio.h"
#include "eng/engine.h"
#include "eng/http_client.h"
#include "services/BDLocal.h"
#include "services/Chistes.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"
#include "support/engine_test.h"

class ServiciosTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The application's search order (Spanish device).
        eng::FileUtils::instance().setSearchPaths({"img", "img/logros", "fonts", "es"});
        olvidarServicios();
        Despliegue::recargar();
        // Made before the test makes any node: the frame that starts the scene drains the
        // autorelease pool.
        eng::Scene* escena = eng::Scene::create();
        capa_ = eng::Layer::create();
        escena->addChild(capa_);
        eng::Director::instance().runWithScene(escena);
        frame();
    }
    void TearDown() override {
        olvidarServicios();
        eng::HttpClient::destroyInstance();
        eng::FileUtils::instance().setResourceRoot(packageDir());
        Despliegue::recargar();
        EngineTest::TearDown();
    }

    // A running scene with a plain layer at the origin; the nodes of a test go on it.
    eng::Layer* capa() const { return capa_; }

private:
    static void olvidarServicios() {
        Utilidades::olvidarDiccionario();
        Chistes::destruirInstancia();
        eng::SpriteFrameCache::instance().removeSpriteFrames();
        eng::AudioEngine::reset();
    }

    eng::Layer* capa_ = nullptr;
};
