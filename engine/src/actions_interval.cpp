// Interval actions on a node's properties: delay, move, scale, rotate, fade, tint, blink.
#include "eng/actions.h"

#include <cmath>

#include "actions_internal.h"

namespace eng {

using namespace detail;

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
    // The start is taken when the action begins, not when it is created, so one action can run
    // again from wherever the node is by then.
    if (target) start_ = target->getPosition();
}
void MoveBy::update(float t) {
    // Working from the fixed start each time keeps rounding errors from adding up, but overwrites
    // position changes made by others during the run. From x = 10 with a delta of 100, t = 0.25
    // gives 35; an eased t above 1 carries the node past the end.
    if (target_) target_->setPosition(start_ + delta_ * t);
}
// Clones are built from the settings alone, so a copy of a running action has no start point until
// it is started itself.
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
    // Once the delta is known the inherited update does the rest: going to x = 100 from x = 30
    // sets a delta of 70. It must be worked out anew at each start, as the node may have moved.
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
    // The stored end scales stay untouched, so the action can be started again or cloned after a
    // run.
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
    // In this class endX_ and endY_ hold factors, not final scales.
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}
void ScaleBy::startWithTarget(Node* target) {
    // The start as ScaleTo takes it; the factors then give the change.
    ScaleTo::startWithTarget(target);
    if (!target) return;
    // These replace the deltas ScaleTo has just computed by reading the factors as final scales.
    // From scale 2 with factor 1.5 the delta is 3 - 2 = 1, where ScaleTo would have left -0.5.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}
ScaleBy* ScaleBy::clone() const { return create(getDuration(), endX_, endY_); }
ScaleBy* ScaleBy::reverse() const {
    // A factor of zero has no inverse, so there is no reverse, and the easing wrappers pass this
    // null on to their callers.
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
    // Whole turns are dropped, so 725 degrees starts from 5. fmod keeps the sign, which leaves
    // negative rotations between -360 and 0.
    start_ = std::fmod(target->getRotation(), 360.0f);
    delta_ = end_ - start_;
    // A full turn is taken off or added to go the shorter way round: from 350 to 10 the delta of
    // -340 becomes 20, and the node ends at 370, which looks the same as 10. A delta of exactly
    // 180 either way keeps its direction.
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
    // The angle is kept unwrapped and the delta is not shortened, so 720 degrees really makes two
    // turns.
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
    // clampByte rounds and holds the result in 0..255, which matters when an eased t overshoots:
    // fading 0 to 255 at t = 1.1 gives 280.5 and is set as 255. In range, 200 to 100 at t = 0.25
    // gives 175.
    if (target_) target_->setOpacity(clampByte(lerp(from_, to_, t)));
}
FadeTo* FadeTo::clone() const { return create(getDuration(), to_); }

FadeIn* FadeIn::create(float seconds) {
    auto* a = new FadeIn();
    a->initWithDuration(seconds);
    // Only the end is fixed. The fade starts from the node's current opacity, so a node already at
    // 255 shows no change.
    a->to_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(getDuration()); }
// The reverse fades down to 0, not back to the opacity the node had before the fade in.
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
    // Each channel moves on its own between the colour read at the start and the goal; red from
    // 100 to 200 is 150 at t = 0.5.
    target_->setColor(Color3B(clampByte(lerp(from_.r, to_.r, t)), clampByte(lerp(from_.g, to_.g, t)),
                              clampByte(lerp(from_.b, to_.b, t))));
}
TintTo* TintTo::clone() const { return create(getDuration(), to_); }

// The changes are signed and wider than a byte, so a channel can go down as well as up, across its
// full range.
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
    // Only the result is clamped, so a channel at 200 with a change of 100 reaches 255 at t = 0.55
    // and stays there.
    target_->setColor(Color3B(clampByte(fromR_ + dr_ * t), clampByte(fromG_ + dg_ * t), clampByte(fromB_ + db_ * t)));
}
TintBy* TintBy::clone() const { return create(getDuration(), dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
    // Negation promotes to int, hence the casts back. After a tint that hit a limit the reverse
    // does not return to the first colour: 200 + 100 stops at 255, and 255 - 100 is 155.
    return create(getDuration(), static_cast<std::int16_t>(-dr_), static_cast<std::int16_t>(-dg_),
                  static_cast<std::int16_t>(-db_));
}

Blink* Blink::create(float seconds, int times) {
    auto* a = new Blink();
    a->initWithDuration(seconds);
    // At least one blink is needed because update() divides by this count.
    a->times_ = times < 1 ? 1 : times;
    return autoreleased(a);
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Kept so that stop() can undo whatever phase the blinking is in.
    if (target) originalVisible_ = target->isVisible();
}
void Blink::stop() {
    // This comes before the base stop, while target_ still holds the node. Without it, an action
    // cut short in a hidden phase would leave the node invisible.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
void Blink::update(float t) {
    if (!target_ || reachedEnd_) return;
    // Each blink gets an equal slice of the time, hidden in its first half and visible in its
    // second. With two blinks the slice is 0.5: t = 0.6 leaves 0.1 and hides the node, t = 0.8
    // leaves 0.3 and shows it.
    const double slice = 1.0 / times_;
    const double m = std::fmod(static_cast<double>(t), slice);
    target_->setVisible(m > slice / 2);
}
Blink* Blink::clone() const { return create(getDuration(), times_); }

}  // namespace eng
