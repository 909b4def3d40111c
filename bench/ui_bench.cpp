// The screen base: one frame of a screen whose tick services a connected realtime
// session, and the making and closing of an alert.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "eng/engine.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "support/scratch_dir.h"
#include "ui/Alertas.h"

namespace {

class PantallaBanco : public Alertas {
public:
    FABRICA_PANTALLA(PantallaBanco)
    void onCancel() override { ++cancelados; }
    void onConfirmar() override {}
    void onSalir() override {}
    int cancelados = 0;
};

// A screen on show with the realtime session connected. (No package here: the images are
// empty sprites and the texts their keys, which costs the same.)
struct Escenario {
    ScratchDir dir;
    std::shared_ptr<platform::rt::Service> servicio;
    PantallaBanco* pantalla = nullptr;

    Escenario() {
        eng::Log::setSink([](const std::string&) {});
        eng::Director::instance().reset();
        eng::FileUtils& fu = eng::FileUtils::instance();
        fu.setWritablePath(dir.path());
        eng::SettingsStore::instance().reload();
        servicio = std::make_shared<platform::rt::Service>(
            [] { return static_cast<std::int64_t>(eng::Director::instance().totalTime() * 1000.0); });
        platform::rt::Service::setShared(servicio);
        ObjPhoton::reset();
        ObjPhoton::crearSesion()->lbl->connect("banco");
        pantalla = PantallaBanco::create();
        eng::Director::instance().runWithScene(Alertas::escenaCon(pantalla));
        for (int i = 0; i < 10; ++i) eng::Director::instance().mainLoop(0.01);
    }
    ~Escenario() {
        eng::Director::instance().reset();
        ObjPhoton::reset();
        platform::rt::Service::setShared(nullptr);
        eng::Log::setSink(nullptr);
    }
};

void BM_FrameOfAScreenServicingTheSession(benchmark::State& state) {
    Escenario e;
    for (auto _ : state) eng::Director::instance().mainLoop(0.01);
}
BENCHMARK(BM_FrameOfAScreenServicingTheSession);

void BM_AlertShownAndClosed(benchmark::State& state) {
    Escenario e;
    for (auto _ : state) {
        e.pantalla->mostrarAlerta("ERROR_CONEXION", "", "");
        e.pantalla->ocultarAlerta(nullptr, Alertas::CODIGO_CANCELAR);
        eng::Director::instance().mainLoop(0);
    }
    benchmark::DoNotOptimize(e.pantalla->cancelados);
}
BENCHMARK(BM_AlertShownAndClosed);

}  // namespace
