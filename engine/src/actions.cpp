// The bases of every action: how an action, an interval and an instant advance in time.
#include "eng/actions.h"

#include "actions_internal.h"

namespace eng {

using namespace detail;

// ---------------------------------------------------------------- Action

Action* Action::clone() const { return nullptr; }
// Null says that this kind of action cannot be reversed; the composites pass that null on to their
// own caller.
Action* Action::reverse() const { return nullptr; }

void Action::startWithTarget(Node* target) {
    // stop() clears target_ but leaves originalTarget_ as it was.
    target_ = target;
    originalTarget_ = target;
}

// A null target_ is also the sign by which the composites notice, in the middle of a step, that
// they have been stopped.
void Action::stop() { target_ = nullptr; }
bool Action::isDone() const { return true; }
void Action::update(float) {}

// The result is the part of dt that was not used. An action without duration uses none of it.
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

// Adds the time, caps it at the duration and returns the surplus. With a duration of 500000,
// 490000 elapsed and a dt of 16667, the action is shown at exactly 500000 and 6667 is returned.
Micros ActionInterval::advance(Micros dt) {
    if (reachedEnd_) return dt;
    if (dt < 0) dt = 0;
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        const Micros left = elapsed_ - duration_;
        elapsed_ = duration_;
        // Set before the last progress call, so isDone() is already true for code which that call
        // runs.
        reachedEnd_ = true;
        progressTo(duration_);
        return left;
    }
    progressTo(elapsed_);
    return 0;
}

void ActionInterval::progressTo(Micros elapsed) {
    // A duration of zero goes straight to the end state, avoiding a division by zero.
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
    // Rearmed at each start, so an instant inside a repeat fires once in every round.
    fired_ = false;
}

Micros ActionInstant::advance(Micros dt) {
    if (!fired_) {
        fired_ = true;
        update(1);
    }
    return dt < 0 ? 0 : dt;
}

// A composite may call this several times in one run; fired_ lets the first call through and
// ignores the others.
void ActionInstant::progressTo(Micros) {
    if (!fired_) {
        fired_ = true;
        update(1);
    }
}

ActionInstant* ActionInstant::clone() const { return nullptr; }
ActionInstant* ActionInstant::reverse() const { return nullptr; }

}  // namespace eng
