#include "eng/actions.h"

#include <algorithm>
#include <cmath>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/sprite.h"

namespace eng {

namespace {

constexpr double kPi = 3.14159265358979323846;

template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

Micros nonNegative(float seconds) {
    Micros m = toMicros(seconds);
    return m < 0 ? 0 : m;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

std::uint8_t clampByte(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace

// ---------------------------------------------------------------- Action

Action* Action::clone() const { return nullptr; }
Action* Action::reverse() const { return nullptr; }

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }
bool Action::isDone() const { return true; }
void Action::update(float) {}

Micros Action::advance(Micros dt) {
    update(1);
    return dt;
}

void Action::progressTo(Micros) { update(1); }

// ---------------------------------------------------------------- FiniteTimeAction

void FiniteTimeAction::setDuration(float seconds) { duration_ = nonNegative(seconds); }
FiniteTimeAction* FiniteTimeAction::clone() const { return nullptr; }
FiniteTimeAction* FiniteTimeAction::reverse() const { return nullptr; }

// ---------------------------------------------------------------- ActionInterval

bool ActionInterval::initWithDuration(float seconds) {
    duration_ = nonNegative(seconds);
    elapsed_ = 0;
    reachedEnd_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    reachedEnd_ = false;
}

bool ActionInterval::isDone() const { return reachedEnd_; }

Micros ActionInterval::advance(Micros dt) {
    if (reachedEnd_) return dt;
    if (dt < 0) dt = 0;
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        const Micros left = elapsed_ - duration_;
        elapsed_ = duration_;
        reachedEnd_ = true;
        progressTo(duration_);
        return left;
    }
    progressTo(elapsed_);
    return 0;
}

void ActionInterval::progressTo(Micros elapsed) {
    if (duration_ <= 0) {
        update(1);
        return;
    }
    update(static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(duration_)));
}

ActionInterval* ActionInterval::clone() const { return nullptr; }
ActionInterval* ActionInterval::reverse() const { return nullptr; }

// ---------------------------------------------------------------- ActionInstant

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    fired_ = false;
}

Micros ActionInstant::advance(Micros dt) {
    if (!fired_) {
        fired_ = true;
        update(1);
    }
    return dt < 0 ? 0 : dt;
}

void ActionInstant::progressTo(Micros) {
    if (!fired_) {
        fired_ = true;
        update(1);
    }
}

ActionInstant* ActionInstant::clone() const { return nullptr; }
ActionInstant* ActionInstant::reverse() const { return nullptr; }

// ---------------------------------------------------------------- instants

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
void CallFunc::update(float) {
    if (fn_) fn_();
}
CallFunc* CallFunc::clone() const { return create(fn_); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
void CallFuncN::update(float) {
    if (fn_) fn_(target_);
}
CallFuncN* CallFuncN::clone() const { return create(fn_); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return autoreleased(a);
}
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}
RemoveSelf* RemoveSelf::clone() const { return create(cleanup_); }

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->position_ = position;
    return autoreleased(a);
}
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}
Place* Place::clone() const { return create(position_); }

// ---------------------------------------------------------------- Sequence

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    Micros total = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        s->starts_.push_back(total);
        total += a->durationMicros();
    }
    s->duration_ = total;
    return autoreleased(s);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

void Sequence::progressTo(Micros elapsed) {
    if (elapsed < 0) elapsed = 0;
    if (elapsed > duration_) elapsed = duration_;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        if (!currentStarted_) {
            currentStarted_ = true;
            a->startWithTarget(target_);
        }
        const Micros local = elapsed - starts_[current_];
        const Micros d = a->durationMicros();
        if (local < 0) return;  // eased progress that went back before this part
        if (local < d) {
            a->progressTo(local);
            return;
        }
        // This part is over: it sees its end, then the next part gets the rest of the time.
        a->progressTo(d);
        if (!target_) return;  // the part stopped the whole sequence (a call that stops actions)
        a->stop();
        ++current_;
        currentStarted_ = false;
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : actions_) {
        FiniteTimeAction* c = a->clone();
        if (!c) return nullptr;
        copies.push_back(c);
    }
    return createWithVector(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> rev;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) return nullptr;
        rev.push_back(r);
    }
    return createWithVector(rev);
}

// ---------------------------------------------------------------- Spawn

Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    Micros longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        longest = std::max(longest, a->durationMicros());
    }
    s->duration_ = longest;
    s->finished_.assign(s->actions_.size(), false);
    return autoreleased(s);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : actions_) a->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* a : actions_) {
        if (!target_) return;
        a->startWithTarget(target_);
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    std::fill(finished_.begin(), finished_.end(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

void Spawn::progressTo(Micros elapsed) {
    if (elapsed < 0) elapsed = 0;
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        const Micros d = a->durationMicros();
        a->progressTo(std::min(elapsed, d));
        if (!target_) return;
        if (elapsed >= d) {
            finished_[i] = true;
            a->stop();
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : actions_) {
        FiniteTimeAction* c = a->clone();
        if (!c) return nullptr;
        copies.push_back(c);
    }
    return createWithVector(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> rev;
    for (FiniteTimeAction* a : actions_) {
        FiniteTimeAction* r = a->reverse();
        if (!r) return nullptr;
        rev.push_back(r);
    }
    return createWithVector(rev);
}

// ---------------------------------------------------------------- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat::create: no action given");
        return nullptr;
    }
    auto* r = new Repeat();
    action->retain();
    r->inner_ = action;
    r->times_ = times;
    r->duration_ = action->durationMicros() * static_cast<Micros>(times);
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

void Repeat::progressTo(Micros elapsed) {
    const Micros d = inner_->durationMicros();
    if (elapsed < 0) elapsed = 0;
    if (elapsed > duration_) elapsed = duration_;
    while (target_ && completed_ < times_) {
        if (!innerRunning_) {
            innerRunning_ = true;
            inner_->startWithTarget(target_);
            if (!target_) return;
        }
        const Micros roundStart = d * static_cast<Micros>(completed_);
        const Micros local = elapsed - roundStart;
        if (d > 0 && local < d) {
            inner_->progressTo(local);
            return;
        }
        inner_->progressTo(d);
        if (!target_) return;
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
        if (d <= 0 && elapsed < duration_) return;
    }
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* c = inner_->clone();
    return c ? create(c, times_) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r, times_) : nullptr;
}

// ---------------------------------------------------------------- RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever::create: no action given");
        return nullptr;
    }
    auto* r = new RepeatForever();
    action->retain();
    r->inner_ = action;
    r->duration_ = action->durationMicros();
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    local_ = 0;
    rounds_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

Micros RepeatForever::advance(Micros dt) {
    if (dt < 0) dt = 0;
    const Micros d = inner_->durationMicros();
    if (d <= 0) {
        // A round that takes no time runs once per frame.
        inner_->progressTo(0);
        if (!target_) return 0;
        inner_->stop();
        ++rounds_;
        inner_->startWithTarget(target_);
        return 0;
    }
    local_ += dt;
    // A frame far longer than a round finishes the round in progress, then skips whole
    // rounds so a huge frame cannot stall the loop.
    bool skipped = false;
    while (local_ >= d) {
        inner_->progressTo(d);
        if (!target_) return 0;
        inner_->stop();
        ++rounds_;
        local_ -= d;
        if (!skipped && local_ >= d * 1000) {
            rounds_ += static_cast<std::uint64_t>(local_ / d);
            local_ %= d;
            skipped = true;
        }
        inner_->startWithTarget(target_);
        if (!target_) return 0;
    }
    inner_->progressTo(local_);
    return 0;
}

void RepeatForever::progressTo(Micros elapsed) {
    // Driven from outside (an ease around it): treat the progress as time passing.
    if (elapsed > elapsed_) advance(elapsed - elapsed_);
    elapsed_ = elapsed;
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* c = inner_->clone();
    return c ? create(c) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

// ---------------------------------------------------------------- intervals

DelayTime* DelayTime::create(float seconds) {
    auto* a = new DelayTime();
    a->initWithDuration(seconds);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(getDuration()); }

MoveBy* MoveBy::create(float seconds, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(seconds);
    a->delta_ = delta;
    return autoreleased(a);
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) start_ = target->getPosition();
}
void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}
MoveBy* MoveBy::clone() const { return create(getDuration(), delta_); }
MoveBy* MoveBy::reverse() const { return create(getDuration(), -delta_); }

MoveTo* MoveTo::create(float seconds, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(seconds);
    a->end_ = position;
    return autoreleased(a);
}
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target) delta_ = end_ - target->getPosition();
}
MoveTo* MoveTo::clone() const { return create(getDuration(), end_); }

ScaleTo* ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }
ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(seconds);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // The end values exactly at the end, whatever rounding the deltas had.
    if (t == 1.0f)
        target_->setScale(startX_ + deltaX_, startY_ + deltaY_);
    else
        target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}
ScaleTo* ScaleTo::clone() const { return create(getDuration(), endX_, endY_); }

ScaleBy* ScaleBy::create(float seconds, float scale) { return create(seconds, scale, scale); }
ScaleBy* ScaleBy::create(float seconds, float scaleX, float scaleY) {
    auto* a = new ScaleBy();
    a->initWithDuration(seconds);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}
void ScaleBy::startWithTarget(Node* target) {
    // The start as ScaleTo takes it; the factors then give the change.
    ScaleTo::startWithTarget(target);
    if (!target) return;
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}
ScaleBy* ScaleBy::clone() const { return create(getDuration(), endX_, endY_); }
ScaleBy* ScaleBy::reverse() const {
    if (endX_ == 0 || endY_ == 0) return nullptr;
    return create(getDuration(), 1 / endX_, 1 / endY_);
}

RotateTo* RotateTo::create(float seconds, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(seconds);
    a->end_ = degrees;
    return autoreleased(a);
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    start_ = std::fmod(target->getRotation(), 360.0f);
    delta_ = end_ - start_;
    if (delta_ > 180) delta_ -= 360;
    if (delta_ < -180) delta_ += 360;
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}
RotateTo* RotateTo::clone() const { return create(getDuration(), end_); }

RotateBy* RotateBy::create(float seconds, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(seconds);
    a->delta_ = degrees;
    return autoreleased(a);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) start_ = target->getRotation();
}
void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}
RotateBy* RotateBy::clone() const { return create(getDuration(), delta_); }
RotateBy* RotateBy::reverse() const { return create(getDuration(), -delta_); }

FadeTo* FadeTo::create(float seconds, std::uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(seconds);
    a->to_ = opacity;
    return autoreleased(a);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(clampByte(lerp(from_, to_, t)));
}
FadeTo* FadeTo::clone() const { return create(getDuration(), to_); }

FadeIn* FadeIn::create(float seconds) {
    auto* a = new FadeIn();
    a->initWithDuration(seconds);
    a->to_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(getDuration()); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(getDuration()); }

FadeOut* FadeOut::create(float seconds) {
    auto* a = new FadeOut();
    a->initWithDuration(seconds);
    a->to_ = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(getDuration()); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(getDuration()); }

TintTo* TintTo::create(float seconds, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return create(seconds, Color3B(r, g, b));
}
TintTo* TintTo::create(float seconds, const Color3B& color) {
    auto* a = new TintTo();
    a->initWithDuration(seconds);
    a->to_ = color;
    return autoreleased(a);
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(clampByte(lerp(from_.r, to_.r, t)), clampByte(lerp(from_.g, to_.g, t)),
                              clampByte(lerp(from_.b, to_.b, t))));
}
TintTo* TintTo::clone() const { return create(getDuration(), to_); }

TintBy* TintBy::create(float seconds, std::int16_t dr, std::int16_t dg, std::int16_t db) {
    auto* a = new TintBy();
    a->initWithDuration(seconds);
    a->dr_ = dr;
    a->dg_ = dg;
    a->db_ = db;
    return autoreleased(a);
}
void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Color3B c = target->getColor();
    fromR_ = c.r;
    fromG_ = c.g;
    fromB_ = c.b;
}
void TintBy::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(clampByte(fromR_ + dr_ * t), clampByte(fromG_ + dg_ * t), clampByte(fromB_ + db_ * t)));
}
TintBy* TintBy::clone() const { return create(getDuration(), dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
    return create(getDuration(), static_cast<std::int16_t>(-dr_), static_cast<std::int16_t>(-dg_),
                  static_cast<std::int16_t>(-db_));
}

Blink* Blink::create(float seconds, int times) {
    auto* a = new Blink();
    a->initWithDuration(seconds);
    a->times_ = times < 1 ? 1 : times;
    return autoreleased(a);
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) originalVisible_ = target->isVisible();
}
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
void Blink::update(float t) {
    if (!target_ || reachedEnd_) return;
    const double slice = 1.0 / times_;
    const double m = std::fmod(static_cast<double>(t), slice);
    target_->setVisible(m > slice / 2);
}
Blink* Blink::clone() const { return create(getDuration(), times_); }

// ---------------------------------------------------------------- easing

bool ActionEase::initWithAction(ActionInterval* inner) {
    if (!inner) return false;
    inner->retain();
    inner_ = inner;
    duration_ = inner->durationMicros();
    return true;
}

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

void ActionEase::progressTo(Micros elapsed) {
    const float t = duration_ <= 0 ? 1.0f
                                   : static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(duration_));
    // The ends are exact whatever the curve's rounding.
    const float e = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : ease(t));
    inner_->update(e);
}

namespace {

float backIn(float t) {
    const float o = 1.70158f;
    return t * t * ((o + 1) * t - o);
}
float backOut(float t) {
    const float o = 1.70158f;
    t -= 1;
    return t * t * ((o + 1) * t + o) + 1;
}
float bounceTime(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace

#define ENG_DEFINE_EASE(Name, Reverse, Expr)                 \
    Name* Name::create(ActionInterval* action) {             \
        auto* a = new Name();                                \
        if (!a->initWithAction(action)) {                    \
            delete a;                                        \
            log(#Name "::create: no action given");          \
            return nullptr;                                  \
        }                                                    \
        return autoreleased(a);                              \
    }                                                        \
    float Name::ease(float t) const { return (Expr); }       \
    Name* Name::clone() const {                              \
        ActionInterval* c = inner_->clone();                 \
        return c ? create(c) : nullptr;                      \
    }                                                        \
    ActionEase* Name::reverse() const {                      \
        ActionInterval* r = inner_->reverse();               \
        return r ? Reverse::create(r) : nullptr;             \
    }

ENG_DEFINE_EASE(EaseBackIn, EaseBackOut, backIn(t))
ENG_DEFINE_EASE(EaseBackOut, EaseBackIn, backOut(t))
ENG_DEFINE_EASE(EaseBackInOut, EaseBackInOut,
                t < 0.5f ? backIn(t * 2) / 2 : backOut(t * 2 - 1) / 2 + 0.5f)
ENG_DEFINE_EASE(EaseQuarticActionIn, EaseQuarticActionOut, t * t * t * t)
ENG_DEFINE_EASE(EaseQuarticActionOut, EaseQuarticActionIn, 1 - (t - 1) * (t - 1) * (t - 1) * (t - 1))
ENG_DEFINE_EASE(EaseQuarticActionInOut, EaseQuarticActionInOut,
                t < 0.5f ? 8 * t * t * t * t : 1 - 8 * (t - 1) * (t - 1) * (t - 1) * (t - 1))
ENG_DEFINE_EASE(EaseSineIn, EaseSineOut, static_cast<float>(1 - std::cos(t * kPi / 2)))
ENG_DEFINE_EASE(EaseSineOut, EaseSineIn, static_cast<float>(std::sin(t * kPi / 2)))
ENG_DEFINE_EASE(EaseSineInOut, EaseSineInOut, static_cast<float>(-0.5 * (std::cos(kPi * t) - 1)))
ENG_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut,
                t == 0 ? 0.0f : static_cast<float>(std::pow(2.0, 10.0 * (t - 1))))
ENG_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn,
                t == 1 ? 1.0f : static_cast<float>(1 - std::pow(2.0, -10.0 * t)))
ENG_DEFINE_EASE(EaseBounceOut, EaseBounceOut, bounceTime(t))
#undef ENG_DEFINE_EASE

#define ENG_DEFINE_RATE_EASE(Name, Reverse, Expr)                     \
    Name* Name::create(ActionInterval* action, float rate) {          \
        auto* a = new Name();                                         \
        if (!a->initWithAction(action)) {                             \
            delete a;                                                 \
            log(#Name "::create: no action given");                   \
            return nullptr;                                           \
        }                                                             \
        a->rate_ = rate;                                              \
        return autoreleased(a);                                       \
    }                                                                 \
    float Name::ease(float t) const { return (Expr); }                \
    Name* Name::clone() const {                                       \
        ActionInterval* c = inner_->clone();                          \
        return c ? create(c, rate_) : nullptr;                        \
    }                                                                 \
    ActionEase* Name::reverse() const {                               \
        ActionInterval* r = inner_->reverse();                        \
        return r ? Reverse::create(r, rate_) : nullptr;               \
    }

ENG_DEFINE_RATE_EASE(EaseIn, EaseOut, std::pow(t, rate_))
ENG_DEFINE_RATE_EASE(EaseOut, EaseIn, std::pow(t, 1 / rate_))
ENG_DEFINE_RATE_EASE(EaseInOut, EaseInOut,
                     t < 0.5f ? 0.5f * std::pow(t * 2, rate_) : 1 - 0.5f * std::pow((1 - t) * 2, rate_))
#undef ENG_DEFINE_RATE_EASE

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    auto* a = new EaseElasticOut();
    if (!a->initWithAction(action)) {
        delete a;
        log("EaseElasticOut::create: no action given");
        return nullptr;
    }
    a->period_ = period > 0 ? period : 0.3f;
    return autoreleased(a);
}
float EaseElasticOut::ease(float t) const {
    if (t <= 0 || t >= 1) return t;
    const double s = period_ / 4.0;
    return static_cast<float>(std::pow(2.0, -10.0 * t) * std::sin((t - s) * 2 * kPi / period_) + 1);
}
EaseElasticOut* EaseElasticOut::clone() const {
    ActionInterval* c = inner_->clone();
    return c ? create(c, period_) : nullptr;
}
ActionEase* EaseElasticOut::reverse() const { return nullptr; }

// ---------------------------------------------------------------- Animation

Animation* Animation::create() { return autoreleased(new Animation()); }

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->delay_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

Animation::~Animation() {
    for (SpriteFrame* f : frames_) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Animation: no sprite frame given");
        return;
    }
    frame->retain();
    frames_.push_back(frame);
}

void Animation::addSpriteFrameWithFile(const std::string& file) {
    const std::string path = FileUtils::instance().fullPathForFilename(file);
    Size size;
    if (path.empty() || !TextureCache::instance().sizeOf(path, size)) {
        log("Animation: image not found: %s", file.c_str());
        return;
    }
    addSpriteFrame(SpriteFrame::create(file, path, Rect(0, 0, size.width, size.height), false, Vec2(), size));
}

Animation* Animation::clone() const {
    Animation* a = createWithSpriteFrames(frames_, delay_, loops_);
    a->restore_ = restore_;
    return a;
}

// ---------------------------------------------------------------- Animate

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate::create: no animation given");
        return nullptr;
    }
    auto* a = new Animate();
    animation->retain();
    a->animation_ = animation;
    a->perFrame_ = nonNegative(animation->getDelayPerUnit());
    a->duration_ = a->perFrame_ * static_cast<Micros>(animation->getFrames().size()) *
                   static_cast<Micros>(animation->getLoops());
    return autoreleased(a);
}

Animate::~Animate() {
    if (originalFrame_) originalFrame_->release();
    animation_->release();
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    shown_ = -1;
    if (originalFrame_) originalFrame_->release();
    originalFrame_ = nullptr;
    originalImage_.clear();
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) {
        log("Animate: the target is not a sprite");
        return;
    }
    if (animation_->getRestoreOriginalFrame()) {
        originalFrame_ = sprite->getSpriteFrame();
        if (originalFrame_) originalFrame_->retain();
        originalImage_ = sprite->getImageName();
    }
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (sprite && animation_->getRestoreOriginalFrame()) {
        if (originalFrame_)
            sprite->setSpriteFrame(originalFrame_);
        else if (!originalImage_.empty())
            sprite->setTexture(originalImage_);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

void Animate::progressTo(Micros elapsed) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    const Micros total = static_cast<Micros>(frames.size()) * static_cast<Micros>(animation_->getLoops());
    Micros index = perFrame_ > 0 ? elapsed / perFrame_ : total - 1;
    if (index >= total) index = total - 1;
    if (index < 0) index = 0;
    const int frame = static_cast<int>(index % static_cast<Micros>(frames.size()));
    if (frame != shown_) {
        shown_ = frame;
        sprite->setSpriteFrame(frames[static_cast<std::size_t>(frame)]);
    }
}

Animate* Animate::clone() const { return create(animation_->clone()); }

Animate* Animate::reverse() const {
    std::vector<SpriteFrame*> rev(animation_->getFrames().rbegin(), animation_->getFrames().rend());
    Animation* a = Animation::createWithSpriteFrames(rev, animation_->getDelayPerUnit(), animation_->getLoops());
    a->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(a);
}

// ---------------------------------------------------------------- ActionManager

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    if (action->runningOn_) {
        log("ActionManager: the action already runs on a node; run a clone()");
        return;
    }
    action->retain();
    action->runningOn_ = target;
    action->addedInFrame_ = Director::instance().frameInProgress();
    target->actions_.push_back(action);
    if (target->actionSlot_ < 0) {
        target->actionSlot_ = static_cast<long>(targets_.size());
        targets_.push_back(target);
    }
    action->startWithTarget(target);
}

void ActionManager::detach(Node* target, std::size_t index) {
    Action* a = target->actions_[index];
    target->actions_.erase(target->actions_.begin() + static_cast<long>(index));
    a->runningOn_ = nullptr;
    if (target->actions_.empty() && target->actionSlot_ >= 0) {
        targets_[static_cast<std::size_t>(target->actionSlot_)] = nullptr;
        target->actionSlot_ = -1;
        compactNeeded_ = true;
    }
    a->stop();
    a->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->runningOn_) return;
    Node* target = action->runningOn_;
    auto& v = target->actions_;
    auto it = std::find(v.begin(), v.end(), action);
    if (it != v.end()) detach(target, static_cast<std::size_t>(it - v.begin()));
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    while (!target->actions_.empty()) detach(target, target->actions_.size() - 1);
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!target) return;
    auto& v = target->actions_;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i]->getTag() == tag) {
            detach(target, i);
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (!target) return;
    auto& v = target->actions_;
    for (std::size_t i = v.size(); i-- > 0;) {
        if (i < v.size() && v[i]->getTag() == tag) detach(target, i);
    }
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!target) return nullptr;
    for (Action* a : target->actions_)
        if (a->getTag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return target ? target->actions_.size() : 0;
}

void ActionManager::removeAllActions() {
    std::vector<Node*> all = targets_;
    for (Node* n : all)
        if (n) n->retain();
    for (Node* n : all)
        if (n) removeAllActionsFromTarget(n);
    for (Node* n : all)
        if (n) n->release();
    compact();
}

std::size_t ActionManager::targetCount() const {
    std::size_t n = 0;
    for (Node* t : targets_)
        if (t) ++n;
    return n;
}

void ActionManager::compact() {
    if (!compactNeeded_) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < targets_.size(); ++r) {
        Node* n = targets_[r];
        if (!n) continue;
        n->actionSlot_ = static_cast<long>(w);
        targets_[w++] = n;
    }
    targets_.resize(w);
    compactNeeded_ = false;
}

void ActionManager::update(Micros dt) {
    if (dt < 0) dt = 0;
    const unsigned long frame = Director::instance().frameInProgress();
    updating_ = true;
    // Everything touched is retained for the length of the step: an action may remove
    // its own node, stop other actions or release nodes that hold actions.
    std::vector<Node*> nodes;
    nodes.reserve(targets_.size());
    for (Node* n : targets_) {
        if (n && n->isRunning() && !n->isPaused()) {
            n->retain();
            nodes.push_back(n);
        }
    }
    std::vector<Action*> acts;
    for (Node* n : nodes) {
        if (n->actionSlot_ < 0 || !n->isRunning() || n->isPaused()) continue;
        acts.assign(n->actions_.begin(), n->actions_.end());
        for (Action* a : acts) a->retain();
        for (Action* a : acts) {
            if (a->runningOn_ != n || (frame != 0 && a->addedInFrame_ == frame)) continue;
            if (!n->isRunning() || n->isPaused()) break;
            a->advance(dt);
            if (a->runningOn_ == n && a->isDone()) removeAction(a);
        }
        for (Action* a : acts) a->release();
    }
    updating_ = false;
    for (Node* n : nodes) n->release();
    compact();
}

}  // namespace eng
