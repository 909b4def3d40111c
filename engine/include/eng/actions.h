#pragma once
// Actions: timed changes run on a node (node->runAction(action)), stepped by the
// director once per frame in virtual time, after the scheduled functions.
//
// Time is exact: an action's elapsed time is a whole number of microseconds, an action
// ends in the frame in which the frames since it started add up to its duration, and
// the time that frame has left over goes on to what follows it (the next action of a
// sequence, the next round of a repeat) in the same frame. Instant actions (calls,
// show, hide...) take no time, so a delay followed by a call runs the call in the frame
// in which the delay ends. An action run during a frame starts counting at the next one.
//
// Every create() answers an autoreleased action; running it retains it until it ends or
// is stopped. An action runs on one node at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "eng/node.h"
#include "eng/types.h"

namespace eng {

class Sprite;
class SpriteFrame;

class Action : public Ref {
public:
    // A fresh copy that has not started (autoreleased); nullptr for actions that cannot
    // be copied.
    virtual Action* clone() const;
    // The opposite action where one exists (autoreleased), else nullptr.
    virtual Action* reverse() const;

    virtual void startWithTarget(Node* target);
    // Ends the action where it is; safe to call twice. After stop() the target is null.
    virtual void stop();
    virtual bool isDone() const;

    // t = progress from 0 (start) to 1 (end); eased progress may leave that range.
    virtual void update(float t);

    // Advances by dt seconds.
    void step(float dt) { advance(toMicros(dt)); }
    // Advances by dt microseconds. Answers the part of dt left over once the action is
    // done (0 while it is still running).
    virtual Micros advance(Micros dt);
    // Brings the action to `elapsed` microseconds since its start (engine use: the
    // container actions drive their parts with it).
    virtual void progressTo(Micros elapsed);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // The node whose action list holds this action (engine bookkeeping).
    Node* runningOn() const { return runningOn_; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = -1;

private:
    friend class ActionManager;
    Node* runningOn_ = nullptr;
    unsigned long addedInFrame_ = 0;
};

// An action with a known length.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return static_cast<float>(toSeconds(duration_)); }
    void setDuration(float seconds);
    Micros durationMicros() const { return duration_; }

    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

protected:
    Micros duration_ = 0;
};

// An action that takes time: its update(t) sees the progress.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float seconds);
    float getElapsed() const { return static_cast<float>(toSeconds(elapsed_)); }
    Micros elapsedMicros() const { return elapsed_; }

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    Micros advance(Micros dt) override;
    void progressTo(Micros elapsed) override;

    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;

protected:
    Micros elapsed_ = 0;
    bool reachedEnd_ = false;
};

// An action that takes no time.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return fired_; }
    Micros advance(Micros dt) override;
    void progressTo(Micros elapsed) override;

    ActionInstant* clone() const override;
    ActionInstant* reverse() const override;

protected:
    bool fired_ = false;
};

// ---------------------------------------------------------------- instant actions

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void update(float t) override;
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }

private:
    std::function<void()> fn_;
};

// A call given the action's target.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    void update(float t) override;
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override { return clone(); }

private:
    std::function<void(Node*)> fn_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    Show* clone() const override;
    ActionInstant* reverse() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override { return clone(); }
};

// Removes the target from its parent (with clean-up by default).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override { return clone(); }

private:
    bool cleanup_ = true;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float t) override;
    Place* clone() const override;

private:
    Vec2 position_;
};

// ---------------------------------------------------------------- containers

class Sequence : public ActionInterval {
public:
    // Sequence::create(a, b, c) or with a trailing nullptr, as callers like; null
    // entries are skipped.
    template <class... A>
    static Sequence* create(A&&... actions) {
        std::vector<FiniteTimeAction*> list;
        (collect(list, std::forward<A>(actions)), ...);
        return createWithVector(list);
    }
    static Sequence* createWithVector(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void progressTo(Micros elapsed) override;
    Sequence* clone() const override;
    Sequence* reverse() const override;

    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }
    ~Sequence() override;

private:
    static void collect(std::vector<FiniteTimeAction*>& list, FiniteTimeAction* a) {
        if (a) list.push_back(a);
    }
    static void collect(std::vector<FiniteTimeAction*>&, std::nullptr_t) {}

    std::vector<FiniteTimeAction*> actions_;
    std::vector<Micros> starts_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs its actions together; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    template <class... A>
    static Spawn* create(A&&... actions) {
        std::vector<FiniteTimeAction*> list;
        (collect(list, std::forward<A>(actions)), ...);
        return createWithVector(list);
    }
    static Spawn* createWithVector(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void progressTo(Micros elapsed) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;
    ~Spawn() override;

private:
    static void collect(std::vector<FiniteTimeAction*>& list, FiniteTimeAction* a) {
        if (a) list.push_back(a);
    }
    static void collect(std::vector<FiniteTimeAction*>&, std::nullptr_t) {}

    std::vector<FiniteTimeAction*> actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void progressTo(Micros elapsed) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return inner_; }
    ~Repeat() override;

private:
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 0;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// Runs an action again and again until stopped; never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    Micros advance(Micros dt) override;
    void progressTo(Micros elapsed) override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return inner_; }
    // Completed rounds since the start.
    std::uint64_t rounds() const { return rounds_; }
    ~RepeatForever() override;

private:
    ActionInterval* inner_ = nullptr;
    Micros local_ = 0;
    std::uint64_t rounds_ = 0;
};

// ---------------------------------------------------------------- interval actions

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    void update(float t) override {}
    DelayTime* clone() const override;
    DelayTime* reverse() const override { return clone(); }
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float seconds, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    Vec2 delta_;
    Vec2 start_;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float seconds, const Vec2& position);
    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }

private:
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }

protected:
    float endX_ = 1, endY_ = 1;
    float startX_ = 1, startY_ = 1;
    float deltaX_ = 0, deltaY_ = 0;
};

class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float seconds, float scale);
    static ScaleBy* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
};

// Degrees, clockwise; turns the short way round.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }

private:
    float end_ = 0, start_ = 0, delta_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    float delta_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float seconds, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }

protected:
    std::uint8_t to_ = 255;
    std::uint8_t from_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float seconds);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float seconds, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static TintTo* create(float seconds, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }

private:
    Color3B to_;
    Color3B from_;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float seconds, std::int16_t dr, std::int16_t dg, std::int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

private:
    std::int16_t dr_ = 0, dg_ = 0, db_ = 0;
    std::int16_t fromR_ = 0, fromG_ = 0, fromB_ = 0;
};

// Shows and hides the target `times` times; leaves its visibility as it found it.
class Blink : public ActionInterval {
public:
    static Blink* create(float seconds, int times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Blink* clone() const override;
    Blink* reverse() const override { return clone(); }

private:
    int times_ = 1;
    bool originalVisible_ = true;
};

// ---------------------------------------------------------------- easing

// Runs an inner action with its progress reshaped.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void progressTo(Micros elapsed) override;
    ActionInterval* getInnerAction() const { return inner_; }
    // The reshaped progress.
    virtual float ease(float t) const = 0;
    ~ActionEase() override;

protected:
    bool initWithAction(ActionInterval* inner);
    ActionInterval* inner_ = nullptr;
};

#define ENG_DECLARE_EASE(Name)                                   \
    class Name : public ActionEase {                             \
    public:                                                      \
        static Name* create(ActionInterval* action);             \
        float ease(float t) const override;                      \
        Name* clone() const override;                            \
        ActionEase* reverse() const override;                    \
    };

ENG_DECLARE_EASE(EaseBackIn)
ENG_DECLARE_EASE(EaseBackOut)
ENG_DECLARE_EASE(EaseBackInOut)
ENG_DECLARE_EASE(EaseQuarticActionIn)
ENG_DECLARE_EASE(EaseQuarticActionOut)
ENG_DECLARE_EASE(EaseQuarticActionInOut)
ENG_DECLARE_EASE(EaseSineIn)
ENG_DECLARE_EASE(EaseSineOut)
ENG_DECLARE_EASE(EaseSineInOut)
ENG_DECLARE_EASE(EaseExponentialIn)
ENG_DECLARE_EASE(EaseExponentialOut)
ENG_DECLARE_EASE(EaseBounceOut)
#undef ENG_DECLARE_EASE

// t^rate, and its mirror images.
class EaseRate : public ActionEase {
public:
    float getRate() const { return rate_; }

protected:
    float rate_ = 2;
};

#define ENG_DECLARE_RATE_EASE(Name)                              \
    class Name : public EaseRate {                               \
    public:                                                      \
        static Name* create(ActionInterval* action, float rate); \
        float ease(float t) const override;                      \
        Name* clone() const override;                            \
        ActionEase* reverse() const override;                    \
    };

ENG_DECLARE_RATE_EASE(EaseIn)
ENG_DECLARE_RATE_EASE(EaseOut)
ENG_DECLARE_RATE_EASE(EaseInOut)
#undef ENG_DECLARE_RATE_EASE

class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;

private:
    float period_ = 0.3f;
};

// ---------------------------------------------------------------- frame animation

// Frames of a sprite sheet shown one after the other.
class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit = 0,
                                             unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    // A frame of a whole image file (found through the file search order).
    void addSpriteFrameWithFile(const std::string& file);
    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }

    void setDelayPerUnit(float seconds) { delay_ = seconds; }
    float getDelayPerUnit() const { return delay_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    // Whether the sprite goes back to what it showed before once the animation ends.
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    bool getRestoreOriginalFrame() const { return restore_; }
    // One loop.
    float getDuration() const { return delay_ * static_cast<float>(frames_.size()); }

    Animation* clone() const;
    ~Animation() override;

private:
    Animation() = default;
    std::vector<SpriteFrame*> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
    bool restore_ = false;
};

// Plays an animation on a sprite target: frame i shows from i x the delay on.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void progressTo(Micros elapsed) override;
    Animate* clone() const override;
    Animate* reverse() const override;
    Animation* getAnimation() const { return animation_; }
    // The index of the frame on show (-1 before the first).
    int currentFrameIndex() const { return shown_; }
    ~Animate() override;

private:
    Animation* animation_ = nullptr;
    Micros perFrame_ = 0;
    int shown_ = -1;
    // What the sprite showed before, for the restore.
    SpriteFrame* originalFrame_ = nullptr;
    std::string originalImage_;
};

// ---------------------------------------------------------------- the stepping

// Steps every running action once per frame, node by node in the order the nodes first
// got an action. Owned by the director.
class ActionManager {
public:
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Every action of every node (director reset).
    void removeAllActions();
    // Nodes that hold at least one action.
    std::size_t targetCount() const;

    // One frame: actions of running, unpaused nodes advance by dt.
    void update(Micros dt);

private:
    void detach(Node* target, std::size_t index);
    void compact();
    std::vector<Node*> targets_;
    bool updating_ = false;
    bool compactNeeded_ = false;
};

}  // namespace eng
