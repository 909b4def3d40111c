// Actions made of actions: sequences, spawns and repeats.
#include "eng/actions.h"

#include <algorithm>

#include "eng/log.h"
#include "actions_internal.h"

namespace eng {

using namespace detail;

namespace {

// Each action made anew by `make` (a copy or a reversal), in order; false when one cannot
// be (the composite then cannot be either).
template <typename It, typename Make>
bool remadeAll(It first, It last, Make make, std::vector<FiniteTimeAction*>& out) {
    // Stops at the first action that cannot be made; `out` then holds just the ones before it, and
    // the callers discard it.
    for (; first != last; ++first) {
        FiniteTimeAction* made = make(*first);
        if (!made) return false;
        out.push_back(made);
    }
    return true;
}

FiniteTimeAction* copyOf(FiniteTimeAction* a) { return a->clone(); }
FiniteTimeAction* reversalOf(FiniteTimeAction* a) { return a->reverse(); }

}  // namespace

// ---------------------------------------------------------------- Sequence

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    Micros total = 0;
    for (FiniteTimeAction* a : actions) {
        // Null entries are skipped, so actions_ and starts_ stay parallel and hold no nulls.
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        // The start of a part is the sum of the durations before it: parts of 200000, 0 and 300000
        // start at 0, 200000 and 200000, with a total of 500000.
        s->starts_.push_back(total);
        total += a->durationMicros();
    }
    s->duration_ = total;
    return autoreleased(s);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

// No part is started here. Each one starts in progressTo() when its turn comes, and so finds the
// node as the earlier parts left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Just the current part can be running: earlier ones were stopped as they ended, later ones
    // have not begun.
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // Turns a fraction, such as an ease hands over, back into microseconds, so that both ways of
    // driving the sequence share progressTo().
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

// One call may pass through several parts. With parts of 200000, 0 and 300000, a first call at
// 250000 runs part 0 to its end, fires part 1 and shows part 2 at 50000. current_ never moves
// back, so parts that are over are not replayed when progress goes backwards.
void Sequence::progressTo(Micros elapsed) {
    if (elapsed < 0) elapsed = 0;
    if (elapsed > duration_) elapsed = duration_;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        if (!currentStarted_) {
            // Set before the start, so that a stop() arriving from within it reaches this part
            // too.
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
        // The part is stopped before the next one starts, so the two are never active together.
        a->stop();
        ++current_;
        currentStarted_ = false;
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    return remadeAll(actions_.begin(), actions_.end(), copyOf, copies) ? createWithVector(copies) : nullptr;
}

Sequence* Sequence::reverse() const {
    // Each part is reversed and their order is too: A then B becomes reversed B, then reversed A.
    std::vector<FiniteTimeAction*> rev;  // the last part first
    return remadeAll(actions_.rbegin(), actions_.rend(), reversalOf, rev) ? createWithVector(rev) : nullptr;
}

// ---------------------------------------------------------------- Spawn

Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    Micros longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->actions_.push_back(a);
        // The spawn lasts as long as its longest part; shorter ones end earlier and wait.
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
        // Starting a part may stop the spawn itself, which clears target_; the remaining parts are
        // then left unstarted.
        if (!target_) return;
        a->startWithTarget(target_);
    }
}

// Parts that ended on their own were already stopped in progressTo(). Marking all as finished
// keeps a second call from stopping them again.
void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    std::fill(finished_.begin(), finished_.end(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    progressTo(static_cast<Micros>(std::llround(static_cast<double>(t) * static_cast<double>(duration_))));
}

// Gives every unfinished part the same time, capped at its own duration. For parts of 200000 and
// 500000, a call at 300000 ends the first at 200000 and shows the second at 300000.
void Spawn::progressTo(Micros elapsed) {
    if (elapsed < 0) elapsed = 0;
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        const Micros d = a->durationMicros();
        a->progressTo(std::min(elapsed, d));
        // The part stopped the whole spawn, and stop() has dealt with the remaining parts already.
        if (!target_) return;
        if (elapsed >= d) {
            // Marked before the call, so a stop() of the spawn triggered from inside it does not
            // stop this part twice.
            finished_[i] = true;
            a->stop();
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    return remadeAll(actions_.begin(), actions_.end(), copyOf, copies) ? createWithVector(copies) : nullptr;
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> rev;  // side by side, each reversed
    return remadeAll(actions_.begin(), actions_.end(), reversalOf, rev) ? createWithVector(rev) : nullptr;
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
    // The duration is fixed here: 3 rounds of 300000 make 900000. With times at 0 it is 0 and the
    // action is never started.
    r->duration_ = action->durationMicros() * static_cast<Micros>(times);
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action starts with the first progress call, not here.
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

// Plays all rounds that the time covers. With rounds of 300000 and 3 times, a first call at 700000
// completes rounds 0 and 1 and shows round 2 at 100000.
void Repeat::progressTo(Micros elapsed) {
    const Micros d = inner_->durationMicros();
    if (elapsed < 0) elapsed = 0;
    if (elapsed > duration_) elapsed = duration_;
    while (target_ && completed_ < times_) {
        if (!innerRunning_) {
            innerRunning_ = true;
            inner_->startWithTarget(target_);
            // The start may have stopped the repeat, in which case stop() has already ended the
            // inner action.
            if (!target_) return;
        }
        const Micros roundStart = d * static_cast<Micros>(completed_);
        const Micros local = elapsed - roundStart;
        // An inner action without duration never takes this branch, so its rounds are played one
        // after another within a single call.
        if (d > 0 && local < d) {
            inner_->progressTo(local);
            return;
        }
        inner_->progressTo(d);
        if (!target_) return;
        // Ending the round with stop() and clearing the flag makes the next pass start the inner
        // action afresh.
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
        if (d <= 0 && elapsed < duration_) return;
    }
}

Repeat* Repeat::clone() const {
    // The inner action is copied, not shared, since it carries the state of its run.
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
    // The duration of a single round. An enclosing sequence or spawn therefore reserves time for
    // one round, though advance() never reaches an end.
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
    // Unlike Repeat, the inner action starts at once; advance() relies on it already running.
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// Plays the rounds and always returns 0, as an endless action leaves no time over. It does not set
// reachedEnd_, so time alone does not finish it.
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
        // The end of a round may run code that stops this action; stop() has then ended the inner
        // one, and it must not be started again.
        if (!target_) return 0;
        inner_->stop();
        ++rounds_;
        // The surplus goes into the next round, so no time is lost: with rounds of 300000,
        // reaching 310000 starts the next round at 10000.
        local_ -= d;
        if (!skipped && local_ >= d * 1000) {
            // With rounds of 1000 and 5000400 left, 5000 rounds are counted without being played
            // and 400 remains for the next one.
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

// Here elapsed_ holds the last progress given from outside. Going from 300 back to 200 plays
// nothing and merely records 200; a later 250 then plays 50.
void RepeatForever::progressTo(Micros elapsed) {
    // Driven from outside (an ease around it): treat the progress as time passing.
    if (elapsed > elapsed_) advance(elapsed - elapsed_);
    elapsed_ = elapsed;
}

RepeatForever* RepeatForever::clone() const {
    // Null when the inner action cannot be copied, as there would be nothing to repeat.
    ActionInterval* c = inner_->clone();
    return c ? create(c) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

}  // namespace eng
