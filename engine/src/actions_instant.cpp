// Instant actions: calls, visibility, removal, placing.
#include "eng/actions.h"

#include "actions_internal.h"

namespace eng {

using namespace detail;

// ---------------------------------------------------------------- instants

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
void CallFunc::update(float) {
    // Calling an empty std::function throws, so an empty one makes the action do nothing.
    if (fn_) fn_();
}
// The copy gets its own function object, but pointers and references captured in it still lead to
// the same objects.
CallFunc* CallFunc::clone() const { return create(fn_); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}
void CallFuncN::update(float) {
    // Unlike the other instants here, this one does not test target_, so fn must allow for a null
    // node.
    if (fn_) fn_(target_);
}
CallFuncN* CallFuncN::clone() const { return create(fn_); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Show* Show::clone() const { return create(); }
// The reverse ignores what the node was before: reversing Show on a node that was already visible
// still hides it.
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    // The state is read when the action runs, not when it is created, so two runs in a row cancel
    // out.
    if (target_) target_->setVisible(!target_->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return autoreleased(a);
}
void RemoveSelf::update(float) {
    // Removal can end the node's life, so nothing here uses target_ afterwards.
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

}  // namespace eng
