#pragma once
// The scheduler: functions run on an interval in virtual time, stepped by the director
// once per frame before the actions. Owned by the director; nodes schedule through
// Node::schedule().
//
// Rules: a function runs at most once per frame; a frame longer than several intervals
// runs it once and keeps only the part of an interval that is left over, so a slow
// frame does not cause a burst. The first run comes after `delay` (or after `interval`
// when there is no delay). dt given to the function is the time since its previous run
// (or since it was scheduled). A function scheduled during a frame starts counting at
// the next one. Functions of a node run only while the node is running and not paused.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/types.h"

namespace eng {

class Node;

class Scheduler {
public:
    using Fn = std::function<void(float)>;

    // `target` may be nullptr for a function that belongs to no node (it runs whenever
    // the director is not paused). A (target, key) pair that is already scheduled only
    // gets the new interval.
    void schedule(Fn fn, Node* target, float interval, unsigned repeat, float delay, const std::string& key);
    void unschedule(const std::string& key, const Node* target);
    void unscheduleAllForTarget(const Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;
    // Everything (director reset).
    void unscheduleAll();
    std::size_t size() const;

    // One frame.
    void update(Micros dt);

    // Seconds between runs of a scheduled key; -1 when not scheduled.
    float intervalOf(const std::string& key, const Node* target) const;

private:
    struct Entry {
        Fn fn;
        Node* target = nullptr;
        std::string key;
        Micros interval = 0;
        Micros delay = 0;
        unsigned repeat = 0;     // runs after the first; kRepeatForever = without end
        unsigned runs = 0;
        Micros elapsed = 0;      // towards the next run (with what a long frame left over)
        Micros sinceRun = 0;     // since the previous run (or the scheduling)
        bool firstDone = false;  // the delay (or first interval) is over
        bool removed = false;
        unsigned long addedInFrame = 0;
    };
    Entry* find(const std::string& key, const Node* target) const;
    void compact();
    std::vector<std::unique_ptr<Entry>> entries_;
    bool updating_ = false;
    bool compactNeeded_ = false;
};

}  // namespace eng
