// Drawing a full 480 x 800 screen offscreen, as the screenshot share does: a background
// image, a translucent popup backdrop, 40 sprites and 20 labels with shadows. Once into
// memory, and once into a PNG file (what a capture costs the frame it runs in).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "eng/engine.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/render.h"
#include "support/scratch_dir.h"

namespace {

// The package folder beside this program's folder (build/bench/benchmarks -> build/package).
std::string carpetaPaquete() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("build/package") : (exe.parent_path().parent_path() / "package").string();
}

struct Pantalla {
    ScratchDir dir;
    eng::Scene* escena = nullptr;

    Pantalla() {
        eng::Log::setSink([](const std::string&) {});
        eng::FileUtils& f = eng::FileUtils::instance();
        f.setResourceRoot(carpetaPaquete());
        f.setSearchPaths({"img", "fonts"});
        f.setWritablePath(dir.path());
        escena = eng::Scene::create();
        escena->retain();
        eng::Sprite* fondo = eng::Sprite::create("splash.jpg");
        fondo->setPosition(240, 400);
        escena->addChild(fondo);
        for (int i = 0; i < 40; ++i) {
            eng::Sprite* s = eng::Sprite::create("bt_verde.png");
            s->setPosition(60.0f + (i % 4) * 120.0f, 60.0f + (i / 4) * 70.0f);
            s->setScale(0.5f);
            s->setRotation(static_cast<float>(i * 9));
            escena->addChild(s);
        }
        escena->addChild(eng::LayerColor::create(eng::Color4B(0, 0, 0, 155), 480, 800));
        for (int i = 0; i < 20; ++i) {
            eng::Label* l = eng::Label::createWithSystemFont("Pregunta número " + std::to_string(i),
                                                             "RobotoCondensed-Regular.ttf", 28, eng::Size(300, 50),
                                                             eng::TextHAlignment::CENTER);
            l->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
            l->setPosition(240, 30.0f + i * 38.0f);
            escena->addChild(l);
        }
    }
    ~Pantalla() { escena->release(); }
};

Pantalla& pantalla() {
    static Pantalla p;
    return p;
}

void BM_DibujarPantallaEnMemoria(benchmark::State& state) {
    Pantalla& p = pantalla();
    eng::Picture pic;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::renderToPicture(p.escena, 480, 800, pic));
    }
}
BENCHMARK(BM_DibujarPantallaEnMemoria)->Unit(benchmark::kMillisecond);

void BM_DibujarPantallaEnPng(benchmark::State& state) {
    Pantalla& p = pantalla();
    const std::string fichero = p.dir.file("captura.png");
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::renderToPng(p.escena, fichero));
    }
}
BENCHMARK(BM_DibujarPantallaEnPng)->Unit(benchmark::kMillisecond);

}  // namespace
