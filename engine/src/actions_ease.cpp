// Easing: an interval action run along a curve of its own time.
#include "eng/actions.h"

#include <cmath>

#include "eng/log.h"
#include "actions_internal.h"

namespace eng {

using namespace detail;

// ---------------------------------------------------------------- easing

bool ActionEase::initWithAction(ActionInterval* inner) {
    // Null is the only input refused; create() then deletes the new wrapper and returns null.
    if (!inner) return false;
    // The wrapper holds its own reference, given back in the destructor. Actions made by the
    // factories are autoreleased, so without it the inner one could be gone before the wrapper
    // runs.
    inner->retain();
    inner_ = inner;
    // Taking over the inner duration makes both actions share one time span, which progressTo()
    // divides by.
    duration_ = inner->durationMicros();
    return true;
}

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action reads its starting values here, as MoveBy does with the node's position.
    // inner_ is not tested, so initWithAction() must have succeeded first.
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action needs its own stop: an inner Blink puts the node's visibility back there.
    inner_->stop();
    ActionInterval::stop();
}

// The inner action sees only eased time, which may leave 0..1 on curves that overshoot, so its
// update must cope with such values.
void ActionEase::update(float t) { inner_->update(ease(t)); }

void ActionEase::progressTo(Micros elapsed) {
    // A zero duration counts as finished, which also avoids dividing by zero. The division is done
    // in double because large microsecond counts do not fit a float exactly; 500000 of 2000000
    // gives 0.25.
    const float t = duration_ <= 0 ? 1.0f
                                   : static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(duration_));
    // The ends are exact whatever the curve's rounding.
    const float e = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : ease(t));
    // This goes straight to the inner action, since passing e through update() would ease it a
    // second time.
    inner_->update(e);
}

namespace {

// The bracket is negative until t is about 0.63, so the motion first pulls back: t = 0.5 gives
// 0.25 * (1.35079 - 1.70158), about -0.088. The ends are still 0 and 1.
float backIn(float t) {
    const float o = 1.70158f;
    return t * t * ((o + 1) * t - o);
}
// This is 1 - backIn(1 - t), so it overshoots near the end instead: t = 0.5 gives about 1.088.
float backOut(float t) {
    const float o = 1.70158f;
    t -= 1;
    return t * t * ((o + 1) * t + o) + 1;
}
// Four parabolas share the factor 7.5625, which is 2.75 squared, so the first reaches 1 exactly at
// t = 1 / 2.75. Each later arc shifts t to its own centre and dips less, to 0.75, 0.9375 and
// 0.984375. For t = 0.5 the second arc gives 0.015625 + 0.75 = 0.765625.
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

// Expr is pasted into ease(), so it can use t and the members. clone() and reverse() ask the inner
// action for a copy or its reverse and wrap that anew; a null from it is passed on, so callers
// must expect null. A failed create() can delete directly because the object has not been
// autoreleased yet.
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

// Reverse names the class that reverse() builds. Motion played backwards follows 1 - f(1 - t),
// which is why the back, quartic, sine and exponential In curves pair with their Out curves and
// the symmetric InOut curves with themselves. The exponential curves pin one end because 2^-10,
// about 0.001, would otherwise remain there.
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
    // ease() divides by the period, so zero, negative and NaN values fall back to 0.3.
    a->period_ = period > 0 ? period : 0.3f;
    return autoreleased(a);
}
float EaseElasticOut::ease(float t) const {
    // The formula misses the end slightly, giving about 1.0005 at t = 1 with period 0.3, so the
    // ends are returned as they are.
    if (t <= 0 || t >= 1) return t;
    // A quarter-period shift starts the sine at -1, so the curve leaves from 0 and then swings
    // around 1 with shrinking size. With period 0.3, t = 0.15 gives 2^-1.5 + 1, about 1.35.
    const double s = period_ / 4.0;
    return static_cast<float>(std::pow(2.0, -10.0 * t) * std::sin((t - s) * 2 * kPi / period_) + 1);
}
EaseElasticOut* EaseElasticOut::clone() const {
    ActionInterval* c = inner_->clone();
    return c ? create(c, period_) : nullptr;
}
// There is no reverse for this curve, so callers must handle null.
ActionEase* EaseElasticOut::reverse() const { return nullptr; }

}  // namespace eng
