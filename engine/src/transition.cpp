/*
 * Shows the change from one scene to another as a scene of its own, which holds both and finally
 * asks the director to put the new one in its place. The new scene and any old one must be set
 * before onEnter, which starts a driver action that feeds setProgress; finish then requests the
 * handover, and onExit completes it. Event dispatch is off from onEnter until onExit or abandon.
 * The fade and the slides differ only in how they turn progress into opacity or positions.
 */
#include "eng/transition.h"

#include <cmath>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/layer.h"
#include "eng/log.h"

namespace eng {

namespace {

// Drives a transition's progress from 0 to 1 over its duration.
class TransitionDriver : public ActionInterval {
public:
    static TransitionDriver* create(TransitionScene* t, float seconds) {
        auto* d = new TransitionDriver();
        d->initWithDuration(seconds);
        d->transition_ = t;
        d->autorelease();
        return d;
    }
    void update(float t) override {
        if (t < 0) t = 0;
        if (t > 1) t = 1;
        transition_->setProgress(t);
    }
    TransitionDriver* clone() const override { return create(transition_, getDuration()); }

private:
    // Not retained, so the driver must not be updated once the transition is gone.
    TransitionScene* transition_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- TransitionScene

bool TransitionScene::initWithDuration(float seconds, Scene* in) {
    // After success in_ is not null and is used unchecked below, while out_ may be null and is
    // tested before use.
    if (!in) {
        log("Transition: no scene to show");
        return false;
    }
    if (!Scene::init()) return false;
    duration_ = seconds < 0 ? 0 : seconds;
    in->retain();
    in_ = in;
    return true;
}

TransitionScene::~TransitionScene() {
    if (in_) in_->release();
    if (out_) out_->release();
}

void TransitionScene::setOutScene(Scene* out) {
    // Retained first, so passing the scene already held is harmless.
    if (out) out->retain();
    if (out_) out_->release();
    out_ = out;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::instance().getEventDispatcher()->setEnabled(false);
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
    // Places the scenes and sets progress to 0 before the action runs, so nothing is drawn from
    // stale positions.
    placeScenes();
    setProgress(0);
    runAction(Sequence::create(TransitionDriver::create(this, duration_), CallFunc::create([this] { finish(); })));
}

void TransitionScene::finish() {
    if (finishAsked_) return;
    finishAsked_ = true;
    // Forces the end state, then moves both scenes back to the origin, because a slide leaves the
    // old one a window width aside.
    setProgress(1);
    in_->setPosition(Vec2::ZERO);
    if (out_) out_->setPosition(Vec2::ZERO);
    // The director hands over at the end of this frame, unless another scene was asked
    // for meanwhile (that one then follows at once).
    Director& d = Director::instance();
    if (!d.getNextScene()) d.replaceScene(in_);
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::instance().getEventDispatcher()->setEnabled(true);
    finished_ = true;
    // The old scene leaves only now. The new one was entered in onEnter, so here it just learns
    // that the transition is over.
    if (out_) out_->onExit();
    in_->onEnterTransitionDidFinish();
}

void TransitionScene::onEnterTransitionDidFinish() { Scene::onEnterTransitionDidFinish(); }
void TransitionScene::onExitTransitionDidStart() { Scene::onExitTransitionDidStart(); }

// The new scene is left out because it goes on running after the handover.
void TransitionScene::cleanup() {
    Scene::cleanup();
    if (out_) out_->cleanup();
}

// Ends the transition without a handover: both scenes are exited if running and both are cleaned
// up, since neither stays. The old one was already told in onEnter that its exit began.
void TransitionScene::abandon() {
    Scene::onExit();
    Director::instance().getEventDispatcher()->setEnabled(true);
    if (out_ && out_->isRunning()) {
        out_->onExit();
    }
    if (in_->isRunning()) {
        in_->onExitTransitionDidStart();
        in_->onExit();
    }
    Scene::cleanup();
    if (out_) out_->cleanup();
    in_->cleanup();
}

void TransitionScene::setProgress(float t) { progress_ = t; }

void TransitionScene::visitInDrawOrder(const std::function<void(Node*)>& fn) {
    // What is visited later lies on top, so the order of the two calls decides which scene covers
    // the other.
    if (inSceneOnTop()) {
        if (out_) out_->visitInDrawOrder(fn);
        in_->visitInDrawOrder(fn);
    } else {
        in_->visitInDrawOrder(fn);
        if (out_) out_->visitInDrawOrder(fn);
    }
    Scene::visitInDrawOrder(fn);
}

// ---------------------------------------------------------------- TransitionFade

TransitionFade* TransitionFade::create(float seconds, Scene* scene, const Color3B& color) {
    auto* t = new TransitionFade();
    if (!t->initWithDuration(seconds, scene)) {
        delete t;
        return nullptr;
    }
    t->color_ = color;
    t->cover_ = LayerColor::create(Color4B(color, 0));
    // setProgress and the drawing use the cover unchecked, so it is created here and held until
    // the destructor.
    t->cover_->retain();
    t->autorelease();
    return t;
}

TransitionFade::~TransitionFade() {
    if (cover_) cover_->release();
}

void TransitionFade::setProgress(float t) {
    TransitionScene::setProgress(t);
    // Opacity climbs to 255 at the midpoint and falls again: 0.25 and 0.75 both give 127.5,
    // rounded to 128. The scenes are swapped at 0.5, when the cover is at its fullest.
    const double o = t < 0.5f ? 255.0 * t * 2 : 255.0 * (1.0 - t) * 2;
    coverOpacity_ = static_cast<std::uint8_t>(std::lround(o < 0 ? 0 : (o > 255 ? 255 : o)));
    cover_->setOpacity(coverOpacity_);
}

void TransitionFade::visitInDrawOrder(const std::function<void(Node*)>& fn) {
    // The old scene shows through the first half, the new one through the second; the
    // colour lies over both.
    Scene* shown = getProgress() < 0.5f ? getOutScene() : getInScene();
    if (shown) shown->visitInDrawOrder(fn);
    Scene::visitInDrawOrder(fn);
    cover_->visitInDrawOrder(fn);
}

// ---------------------------------------------------------------- slides

TransitionSlideInL* TransitionSlideInL::create(float seconds, Scene* scene) {
    auto* t = new TransitionSlideInL();
    if (!t->initWithDuration(seconds, scene)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

TransitionSlideInR* TransitionSlideInR::create(float seconds, Scene* scene) {
    auto* t = new TransitionSlideInR();
    if (!t->initWithDuration(seconds, scene)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

void TransitionSlideInL::placeScenes() {
    const float w = Director::instance().getWinSize().width;
    getInScene()->setPosition(Vec2(side() * w, 0));
    if (getOutScene()) getOutScene()->setPosition(Vec2::ZERO);
}

void TransitionSlideInL::setProgress(float t) {
    TransitionScene::setProgress(t);
    const float w = Director::instance().getWinSize().width;
    // Fast at first, settling at the end.
    const float e = std::sqrt(t < 0 ? 0.0f : (t > 1 ? 1.0f : t));
    // Both scenes move together, one window width apart. With width 800, side() of 1 and t of
    // 0.25, e is 0.5, so the new scene is at 400 and the old one at -400.
    getInScene()->setPosition(Vec2(side() * w * (1 - e), 0));
    if (getOutScene()) getOutScene()->setPosition(Vec2(-side() * w * e, 0));
}

}  // namespace eng
