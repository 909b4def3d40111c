#include "eng/scheduler.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/node.h"

namespace eng {

namespace {
Micros nonNegative(float seconds) {
    Micros m = toMicros(seconds);
    return m < 0 ? 0 : m;
}
}  // namespace

Scheduler::Entry* Scheduler::find(const std::string& key, const Node* target) const {
    for (const auto& e : entries_)
        if (!e->removed && e->target == target && e->key == key) return e.get();
    return nullptr;
}

void Scheduler::schedule(Fn fn, Node* target, float interval, unsigned repeat, float delay, const std::string& key) {
    if (!fn) return;
    if (Entry* e = find(key, target)) {
        e->interval = nonNegative(interval);
        return;
    }
    auto e = std::make_unique<Entry>();
    e->fn = std::move(fn);
    e->target = target;
    e->key = key;
    e->interval = nonNegative(interval);
    e->delay = nonNegative(delay);
    e->repeat = repeat;
    e->addedInFrame = Director::instance().frameInProgress();
    entries_.push_back(std::move(e));
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    if (Entry* e = find(key, target)) {
        e->removed = true;
        compactNeeded_ = true;
        if (!updating_) compact();
    }
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    bool any = false;
    for (auto& e : entries_) {
        if (!e->removed && e->target == target) {
            e->removed = true;
            any = true;
        }
    }
    if (any) {
        compactNeeded_ = true;
        if (!updating_) compact();
    }
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const { return find(key, target) != nullptr; }

float Scheduler::intervalOf(const std::string& key, const Node* target) const {
    const Entry* e = find(key, target);
    return e ? static_cast<float>(toSeconds(e->interval)) : -1.0f;
}

void Scheduler::unscheduleAll() {
    for (auto& e : entries_) e->removed = true;
    compactNeeded_ = true;
    if (!updating_) compact();
}

std::size_t Scheduler::size() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!e->removed) ++n;
    return n;
}

void Scheduler::compact() {
    if (!compactNeeded_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
    compactNeeded_ = false;
}

void Scheduler::update(Micros dt) {
    if (dt < 0) dt = 0;
    const unsigned long frame = Director::instance().frameInProgress();
    updating_ = true;
    // Entries added while this runs are left for the next frame; the vector may grow, so
    // index it afresh each time.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i].get();
        if (e->removed || (frame != 0 && e->addedInFrame == frame)) continue;
        Node* t = e->target;
        if (t && (!t->isRunning() || t->isPaused())) continue;
        e->elapsed += dt;
        e->sinceRun += dt;
        const Micros due = e->firstDone ? e->interval : (e->delay > 0 ? e->delay : e->interval);
        if (e->elapsed < due) continue;
        // The time since the previous run: the part of an interval carried over decides
        // when the next run comes, not how much time it is told has passed, so the times
        // given add up to the time that went by.
        const float arg = static_cast<float>(toSeconds(e->sinceRun));
        e->sinceRun = 0;
        // One run per frame: whole intervals missed in a long frame are dropped, the part
        // of an interval left over counts towards the next run.
        Micros over = e->elapsed - due;
        e->elapsed = e->interval > 0 ? over % e->interval : 0;
        e->firstDone = true;
        const bool last = e->repeat != kRepeatForever && e->runs >= e->repeat;
        ++e->runs;
        if (last) {
            e->removed = true;
            compactNeeded_ = true;
        }
        // The node may be released by its own function; keep it until the call returns.
        if (t) t->retain();
        // Entries are never freed while the scheduler runs, so the function stays valid
        // even if it unschedules itself.
        e->fn(arg);
        if (t) t->release();
    }
    updating_ = false;
    compact();
}

}  // namespace eng
