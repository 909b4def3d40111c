/*
 * Provides a node the size of the visible area, and a variant with a colour and, if wanted, a size
 * of its own. The create functions delete an object whose init fails and return null; otherwise
 * the result is autoreleased, so a caller that keeps it must retain it or add it to a parent.
 */
#include "eng/layer.h"

#include "eng/director.h"

namespace eng {

Layer::Layer() { setIgnoreAnchorPointForPosition(true); }

Layer* Layer::create() {
    auto* l = new Layer();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool Layer::init() {
    if (!Node::init()) return false;
    setContentSize(Director::instance().getVisibleSize());
    return true;
}

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create() {
    auto* l = new LayerColor();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* l = new LayerColor();
    if (!l->initWithColor(color)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (!l->initWithColor(color, width, height)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    const Size s = Director::instance().getVisibleSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Named in full because a plain init() would lead back here through LayerColor::init() without
    // end. It also sets the visible size, so the requested size has to be set afterwards.
    if (!Layer::init()) return false;
    setColor(Color3B(color));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

}  // namespace eng
