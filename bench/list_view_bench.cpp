// The list view at the size of the longest list a popup shows (500 rows): building it
// row by row, and one step of a finger dragging it (each move lays the rows out and
// hides those out of view).
#include <benchmark/benchmark.h>

#include <string>

#include "eng/engine.h"
#include "eng/list_view.h"

namespace {

constexpr int kFilas = 500;

// A row as the friends list makes one: a 480 x 76 button holding a name, an avatar and
// two icons.
eng::Node* fila(int i) {
    eng::Node* row = eng::Node::create();
    row->setContentSize(eng::Size(480, 76));
    row->setAnchorPoint(eng::Vec2::ANCHOR_MIDDLE);
    row->addChild(eng::Label::createWithSystemFont("amigo " + std::to_string(i), "Arial", 28, eng::Size(300, 60)));
    for (int k = 0; k < 3; ++k) {
        eng::Sprite* s = eng::Sprite::create();
        s->setContentSize(eng::Size(40, 40));
        row->addChild(s);
    }
    return row;
}

eng::ListView* lista(eng::Scene* scene) {
    eng::ListView* l = eng::ListView::create();
    l->setContentSize(eng::Size(480, 350));
    l->setPosition(0, 200);
    scene->addChild(l);
    return l;
}

eng::Scene* escena() {
    eng::Log::setSink([](const std::string&) {});
    eng::Director::instance().reset();
    eng::Scene* scene = eng::Scene::create();
    eng::Director::instance().runWithScene(scene);
    eng::Director::instance().mainLoop(0);
    return scene;
}

void BM_ListViewBuild500Rows(benchmark::State& state) {
    eng::Scene* scene = escena();
    for (auto _ : state) {
        eng::ListView* l = lista(scene);
        for (int i = 0; i < kFilas; ++i) l->pushBackCustomItem(fila(i));
        state.PauseTiming();
        l->removeFromParent();
        eng::Director::instance().mainLoop(0);
        state.ResumeTiming();
    }
    eng::Director::instance().reset();
}
BENCHMARK(BM_ListViewBuild500Rows)->Unit(benchmark::kMicrosecond);

void BM_ListViewDragStep500Rows(benchmark::State& state) {
    eng::Scene* scene = escena();
    eng::ListView* l = lista(scene);
    for (int i = 0; i < kFilas; ++i) l->pushBackCustomItem(fila(i));
    eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
    d->touchBegan(1, eng::Vec2(20, 300));
    float y = 300;
    float paso = 7;
    for (auto _ : state) {
        // Back and forth over the list, so every step moves the rows.
        y += paso;
        if (y > 540 || y < 210) paso = -paso;
        d->touchMoved(1, eng::Vec2(20, y));
    }
    d->touchEnded(1, eng::Vec2(20, y));
    eng::Director::instance().reset();
}
BENCHMARK(BM_ListViewDragStep500Rows);

}  // namespace
