/*
 * A node given the director's visible size once, in init(), and handed out autoreleased by
 * create(), so keeping it needs a retain.
 */
#include "eng/scene.h"

#include "eng/director.h"

namespace eng {

Scene::Scene() { setIgnoreAnchorPointForPosition(true); }

Scene* Scene::create() {
    auto* s = new Scene();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setContentSize(Director::instance().getVisibleSize());
    return true;
}

}  // namespace eng
