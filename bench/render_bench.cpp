// Drawing a full 480 x 800 screen offscreen. Two screens:
//   - a game screen: a background image, 60 buttons and icons of the package at various
//     scales, translucent and on fractional places (as slides and the press animation
//     leave them), a translucent popup backdrop and 20 labels with shadows;
//   - the same kind of screen with 40 sprites turned at every angle (the game turns
//     nothing, so this is the worst case rather than a real one).
// Each drawn the way drawing worked before images and text were kept (every picture
// decoding and laying out afresh), as a screenshot draws it now, and as the window draws
// it: a full frame, a frame where one label changed, a frame where every image changed
// its size, and a frame where nothing changed.
// Also into a PNG file, what a capture costs the frame it runs in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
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

enum Pantalla : int { kJuego = 0, kGirada = 1 };

struct Escena {
    ScratchDir dir;
    eng::Scene* escena = nullptr;
    eng::Label* reloj = nullptr;  // the label a changing frame changes

    explicit Escena(int tipo) {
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
        if (tipo == kJuego) {
            const char* imagenes[] = {"bt_verde.png",     "bt_rojo.png",   "ico_amigos.png",
                                      "sec_listados.png", "bt_menus.png",  "ico_volver.png"};
            for (int i = 0; i < 60; ++i) {
                eng::Sprite* s = eng::Sprite::create(imagenes[i % 6]);
                s->setPosition(40.3f + static_cast<float>(i % 6) * 80.0f, 30.7f + static_cast<float>(i / 6) * 76.0f);
                s->setScale(0.5f + 0.1f * static_cast<float>(i % 8));
                s->setOpacity(200);
                escena->addChild(s);
            }
        } else {
            for (int i = 0; i < 40; ++i) {
                eng::Sprite* s = eng::Sprite::create("bt_verde.png");
                s->setPosition(60.0f + static_cast<float>(i % 4) * 120.0f, 60.0f + static_cast<float>(i / 4) * 70.0f);
                s->setScale(0.5f);
                s->setRotation(static_cast<float>(i * 9));
                escena->addChild(s);
            }
        }
        escena->addChild(eng::LayerColor::create(eng::Color4B(0, 0, 0, 155), 480, 800));
        for (int i = 0; i < 20; ++i) {
            eng::Label* l = eng::Label::createWithSystemFont("Pregunta número " + std::to_string(i),
                                                             "RobotoCondensed-Regular.ttf", 28, eng::Size(300, 50),
                                                             eng::TextHAlignment::CENTER);
            l->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
            l->setPosition(240, 30.0f + static_cast<float>(i) * 38.0f);
            escena->addChild(l);
            reloj = l;
        }
    }
    ~Escena() { escena->release(); }
};

Escena& escena(int tipo) {
    static std::unique_ptr<Escena> escenas[2];
    if (!escenas[tipo]) escenas[tipo] = std::make_unique<Escena>(tipo);
    return *escenas[tipo];
}

const char* nombre(int tipo) { return tipo == kJuego ? "juego" : "girada"; }

// As drawing worked before: every picture decodes its images and lays out its text.
void BM_DibujarComoAntes(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::setRenderReuse(false);
    eng::Picture pic;
    for (auto _ : state) benchmark::DoNotOptimize(eng::renderToPicture(e.escena, 480, 800, pic));
    eng::setRenderReuse(true);
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DibujarComoAntes)->Arg(kJuego)->Arg(kGirada)->Unit(benchmark::kMillisecond);

// A screenshot now: exact, with images and text kept.
void BM_DibujarCaptura(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::Picture pic;
    for (auto _ : state) benchmark::DoNotOptimize(eng::renderToPicture(e.escena, 480, 800, pic));
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DibujarCaptura)->Arg(kJuego)->Arg(kGirada)->Unit(benchmark::kMillisecond);

// The window's full frame: everything painted again.
void BM_VentanaFrameCompleto(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::Renderer r(480, 800);
    r.draw(e.escena);
    for (auto _ : state) {
        r.invalidate();
        benchmark::DoNotOptimize(r.draw(e.escena));
    }
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_VentanaFrameCompleto)->Arg(kJuego)->Arg(kGirada)->Unit(benchmark::kMillisecond);

// The window's frame when one label changed (a clock ticking).
void BM_VentanaFrameUnCambio(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::Renderer r(480, 800);
    r.draw(e.escena);
    int n = 0;
    for (auto _ : state) {
        e.reloj->setString(std::to_string(++n % 30));
        benchmark::DoNotOptimize(r.draw(e.escena));
    }
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_VentanaFrameUnCambio)->Arg(kJuego)->Unit(benchmark::kMillisecond);

// The window's frame when every image changed its size (the whole screen zooming): no
// copy kept serves, each is made anew.
void BM_VentanaFrameTodoEscalado(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::Renderer r(480, 800);
    r.draw(e.escena);
    int n = 0;
    for (auto _ : state) {
        e.escena->setScale(1.0f + 0.001f * static_cast<float>(++n % 200));
        benchmark::DoNotOptimize(r.draw(e.escena));
    }
    e.escena->setScale(1.0f);
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_VentanaFrameTodoEscalado)->Arg(kJuego)->Unit(benchmark::kMillisecond);

// The window's frame when nothing changed.
void BM_VentanaFrameSinCambios(benchmark::State& state) {
    Escena& e = escena(static_cast<int>(state.range(0)));
    eng::Renderer r(480, 800);
    r.draw(e.escena);
    for (auto _ : state) benchmark::DoNotOptimize(r.draw(e.escena));
    state.SetLabel(nombre(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_VentanaFrameSinCambios)->Arg(kJuego)->Arg(kGirada)->Unit(benchmark::kMicrosecond);

void BM_DibujarPantallaEnPng(benchmark::State& state) {
    Escena& e = escena(kJuego);
    const std::string fichero = e.dir.file("captura.png");
    for (auto _ : state) benchmark::DoNotOptimize(eng::renderToPng(e.escena, fichero));
}
BENCHMARK(BM_DibujarPantallaEnPng)->Unit(benchmark::kMillisecond);

}  // namespace
