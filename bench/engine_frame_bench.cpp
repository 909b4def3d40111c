// One engine frame of a busy screen: a scene of 500 nodes (layers, sprites, labels) with
// 100 running actions and a screen tick, stepped as the host steps it. Also the cost of
// a touch dispatched through that tree.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "eng/engine.h"

namespace {

struct BusyScene {
    eng::Scene* scene = nullptr;
    std::size_t nodes = 0;
    std::size_t actions = 0;

    // 500 nodes: the scene, 9 layers, and 98 rows spread over the layers, each row a
    // sprite holding three labels and an icon (1 + 9 + 98 x 5 = 500). Every row has a
    // swallowing touch listener and every layer a 0.01 s tick, as screens have.
    BusyScene() {
        eng::Log::setSink([](const std::string&) {});
        eng::Director::instance().reset();
        scene = eng::Scene::create();
        eng::Director::instance().runWithScene(scene);
        nodes = 1;
        std::vector<eng::Layer*> layers;
        for (int l = 0; l < 9; ++l) {
            eng::Layer* layer = eng::Layer::create();
            scene->addChild(layer, l);
            layer->schedule([](float) {}, 0.01f, "tick");
            layers.push_back(layer);
            ++nodes;
        }
        for (int i = 0; i < 98; ++i) {
            eng::Sprite* row = eng::Sprite::create();
            row->setContentSize(eng::Size(400, 60));
            row->setPosition(240, 60.0f + 70 * static_cast<float>(i % 10));
            layers[static_cast<std::size_t>(i % 9)]->addChild(row, i);
            ++nodes;
            auto* listener = eng::EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(true);
            listener->onTouchBegan = [](eng::Touch* t, eng::Event* e) {
                eng::Node* n = e->getCurrentTarget();
                const eng::Vec2 p = n->convertToNodeSpace(t->getLocation());
                return eng::Rect(0, 0, n->getContentSize().width, n->getContentSize().height).containsPoint(p);
            };
            row->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, row);
            for (int k = 0; k < 3; ++k) {
                eng::Label* label = eng::Label::createWithSystemFont("texto " + std::to_string(k), "Arial", 20);
                label->setPosition(50.0f + 120 * static_cast<float>(k), 30);
                row->addChild(label);
                ++nodes;
            }
            eng::Sprite* icon = eng::Sprite::create();
            icon->setContentSize(eng::Size(40, 40));
            row->addChild(icon);
            ++nodes;
            // 100 actions of the kinds screens run most: 50 scale pulses on icons, 50
            // eased slides with a fade and a call on rows.
            if (i < 50) {
                icon->runAction(eng::RepeatForever::create(eng::Sequence::create(
                    eng::DelayTime::create(0.1f), eng::ScaleTo::create(0.1f, 1.3f), eng::ScaleTo::create(0.1f, 1.0f))));
                ++actions;
            }
            if (i >= 48) {
                row->runAction(eng::RepeatForever::create(eng::Sequence::create(
                    eng::EaseBackOut::create(eng::MoveBy::create(0.3f, eng::Vec2(0, 10))),
                    eng::Spawn::create(eng::MoveBy::create(0.3f, eng::Vec2(0, -10)), eng::FadeTo::create(0.3f, 128)),
                    eng::CallFunc::create([] {}))));
                ++actions;
            }
        }
        eng::Director::instance().mainLoop(0);
    }
    ~BusyScene() {
        eng::Director::instance().reset();
        eng::Log::setSink(nullptr);
    }
};

void BM_EngineFrame500Nodes100Actions(benchmark::State& state) {
    BusyScene busy;
    for (auto _ : state) eng::Director::instance().mainLoop(1.0 / 60);
    state.counters["nodes"] = static_cast<double>(busy.nodes);
    state.counters["actions"] = static_cast<double>(busy.actions);
}
BENCHMARK(BM_EngineFrame500Nodes100Actions);

void BM_TapThrough500Nodes(benchmark::State& state) {
    BusyScene busy;
    eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
    int id = 0;
    for (auto _ : state) {
        ++id;
        d->touchBegan(id, eng::Vec2(240, 410));
        d->touchEnded(id, eng::Vec2(240, 410));
    }
    eng::Director::instance().mainLoop(0);
}
BENCHMARK(BM_TapThrough500Nodes);

}  // namespace
