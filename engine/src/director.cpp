#include "eng/director.h"

#include "eng/actions.h"
#include "eng/device.h"
#include "eng/event.h"
#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/scene.h"
#include "eng/scheduler.h"
#include "eng/sprite.h"
#include "eng/transition.h"

namespace eng {

namespace {
GLContextAttrs& glAttrs() {
    static GLContextAttrs a;
    return a;
}
}  // namespace

// ---------------------------------------------------------------- View

View* View::create(const std::string& name) {
    auto* v = new View();
    v->name_ = name;
    v->autorelease();
    return v;
}

View* View::createWithRect(const std::string& name, const Rect& rect) {
    View* v = create(name);
    v->frame_ = rect.size;
    return v;
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    Director::instance().setDesignResolutionSize(width, height, policy);
}

Size View::getDesignResolutionSize() const { return Director::instance().getDesignResolutionSize(); }
Size View::getVisibleSize() const { return Director::instance().getVisibleSize(); }
Vec2 View::getVisibleOrigin() const { return Director::instance().getVisibleOrigin(); }

float View::getScaleX() const {
    const Size d = Director::instance().getDesignResolutionSize();
    return d.width > 0 ? frame_.width / d.width : 1;
}

float View::getScaleY() const {
    const Size d = Director::instance().getDesignResolutionSize();
    return d.height > 0 ? frame_.height / d.height : 1;
}

void View::setGLContextAttrs(const GLContextAttrs& attrs) { glAttrs() = attrs; }
GLContextAttrs View::getGLContextAttrs() { return glAttrs(); }

// ---------------------------------------------------------------- Director

Director& Director::instance() {
    // Never destroyed: nodes that outlive main() still find their director.
    static Director* d = new Director();
    return *d;
}

Director::Director()
    : scheduler_(new Scheduler()), actions_(new ActionManager()), dispatcher_(new EventDispatcher()) {}

TextureCache* Director::getTextureCache() const { return &TextureCache::instance(); }

void Director::setView(View* view) {
    if (view == view_) return;
    if (view) view->retain();
    if (view_) view_->release();
    view_ = view;
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) {
        log("Director: design resolution %gx%g ignored", static_cast<double>(width), static_cast<double>(height));
        return;
    }
    design_ = Size(width, height);
    policy_ = policy;
}

Size Director::getVisibleSize() const {
    if (!view_ || policy_ == ResolutionPolicy::EXACT_FIT || policy_ == ResolutionPolicy::SHOW_ALL) return design_;
    // The other policies crop the side the frame's shape cannot hold.
    const Size f = view_->getFrameSize();
    if (f.width <= 0 || f.height <= 0) return design_;
    const float sx = f.width / design_.width, sy = f.height / design_.height;
    float scale = 1;
    switch (policy_) {
    case ResolutionPolicy::NO_BORDER: scale = sx > sy ? sx : sy; break;
    case ResolutionPolicy::FIXED_HEIGHT: scale = sy; break;
    case ResolutionPolicy::FIXED_WIDTH: scale = sx; break;
    default: break;
    }
    Size v(f.width / scale, f.height / scale);
    if (v.width > design_.width) v.width = design_.width;
    if (v.height > design_.height) v.height = design_.height;
    return v;
}

Vec2 Director::getVisibleOrigin() const {
    const Size v = getVisibleSize();
    return Vec2((design_.width - v.width) / 2, (design_.height - v.height) / 2);
}

Scene* Director::getSceneInFront() const {
    if (auto* t = dynamic_cast<TransitionScene*>(running_)) return t->getInScene();
    return running_;
}

bool Director::isInTransition() const { return dynamic_cast<TransitionScene*>(running_) != nullptr; }

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: no scene given");
        return;
    }
    if (running_ || next_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    next_ = scene;
    applyNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: no scene given");
        return;
    }
    scene->retain();
    if (next_) {
        // A later request in the same frame wins; the earlier scene never showed.
        Scene* dropped = next_;
        next_ = nullptr;
        // (A scene that is on show, such as the new scene of a running transition, keeps
        // what it runs; it leaves through the normal hand-over.)
        if (!dropped->isRunning()) dropped->cleanup();
        dropped->release();
    }
    next_ = scene;
}

void Director::enterPlain(Scene* s) {
    s->onEnter();
    s->onEnterTransitionDidFinish();
}

void Director::exitPlain(Scene* s) {
    s->onExitTransitionDidStart();
    s->onExit();
    s->cleanup();
}

void Director::finishTransitionNow() {
    auto* t = dynamic_cast<TransitionScene*>(running_);
    if (!t) return;
    Scene* in = t->getInScene();
    in->retain();
    running_ = in;
    // The transition hands over: the old scene exits, the new one has entered.
    t->onExitTransitionDidStart();
    t->onExit();
    t->cleanup();
    t->release();
}

void Director::applyNextScene() {
    if (!next_) return;
    Scene* incoming = next_;  // holds the retain replaceScene took
    next_ = nullptr;
    if (incoming == running_) {
        incoming->release();
        return;
    }

    if (auto* t = dynamic_cast<TransitionScene*>(running_)) {
        if (t->getInScene() == incoming) {
            // The transition has ended: its new scene takes over.
            incoming->release();
            finishTransitionNow();
            return;
        }
        // Another scene while a transition runs: end the transition at once first.
        finishTransitionNow();
        if (incoming == running_) {
            incoming->release();
            return;
        }
    }

    if (auto* t = dynamic_cast<TransitionScene*>(incoming)) {
        if (t->getInScene() == running_) {
            // The scene it leads to is already on show: nothing to do.
            incoming->release();
            return;
        }
        Scene* out = running_;
        if (!out) {
            out = Scene::create();
            out->retain();
        }
        t->setOutScene(out);
        out->release();  // the transition holds it now
        running_ = t;
        t->onEnter();
        t->onEnterTransitionDidFinish();
        return;
    }

    Scene* old = running_;
    if (old) exitPlain(old);
    running_ = incoming;
    if (old) old->release();
    enterPlain(incoming);
}

void Director::mainLoop(double dt) {
    const Micros paso = toMicros(dt);
    if (paso > 0) deviceTime_ += paso;
    if (!animating_) return;
    ++frames_;
    inFrame_ = true;
    MainQueue::runPending();
    if (!paused_) {
        Micros d = toMicros(dt);
        if (d < 0) d = 0;
        lastDt_ = d;
        totalTime_ += d;
        scheduler_->update(d);
        actions_->update(d);
    } else {
        lastDt_ = 0;
    }
    applyNextScene();
    // Work asked for by this batch may ask for more: that waits for the next frame.
    std::vector<std::function<void()>> endOfFrame;
    endOfFrame.swap(endOfFrame_);
    for (auto& fn : endOfFrame) fn();
    inFrame_ = false;
    AutoreleasePool::drain();
}

void Director::runAtEndOfFrame(std::function<void()> fn) {
    if (fn) endOfFrame_.push_back(std::move(fn));
}

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }
void Director::stopAnimation() { animating_ = false; }
void Director::startAnimation() { animating_ = true; }

void Director::end() {
    log("Director: the application ends");
    Device::quit();
}

void Director::reset() {
    if (next_) {
        Scene* n = next_;
        next_ = nullptr;
        n->cleanup();
        n->release();
    }
    if (running_) {
        Scene* r = running_;
        running_ = nullptr;
        if (auto* t = dynamic_cast<TransitionScene*>(r)) {
            t->abandon();
        } else {
            exitPlain(r);
        }
        r->release();
    }
    actions_->removeAllActions();
    scheduler_->unscheduleAll();
    dispatcher_->reset();
    MainQueue::clear();
    endOfFrame_.clear();
    AutoreleasePool::drain();
    // Nodes freed by the drain let go of what they held; nothing should be left, but a
    // second sweep keeps the next test clean whatever a destructor did.
    actions_->removeAllActions();
    scheduler_->unscheduleAll();
    dispatcher_->reset();
    SpriteFrameCache::instance().removeSpriteFrames();
    TextureCache::instance().removeAllTextures();
    AutoreleasePool::drain();
    paused_ = false;
    animating_ = true;
    animationInterval_ = 1.0 / 60;
    totalTime_ = 0;
    deviceTime_ = 0;
    lastDt_ = 0;
    frames_ = 0;
    inFrame_ = false;
    design_ = Size(480, 800);
    policy_ = ResolutionPolicy::EXACT_FIT;
    contentScale_ = 1;
    setView(nullptr);
    glAttrs() = GLContextAttrs();
}

}  // namespace eng
