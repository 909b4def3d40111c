#pragma once
// Transitions between two scenes. A transition is a scene that the director runs in
// place of the new one while it lasts: Director::replaceScene(TransitionFade::create(
// 0.5f, next, Color3B::BLACK)). Both scenes run meanwhile; touches and keys reach nobody.
// When it ends, the new scene becomes the running one.
#include "eng/scene.h"

namespace eng {

class LayerColor;

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_; }
    Scene* getOutScene() const { return out_; }
    float getDuration() const { return duration_; }
    // 0 at the start, 1 at the end.
    float getProgress() const { return progress_; }
    bool isFinished() const { return finished_; }

    void onEnter() override;
    void onExit() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visitInDrawOrder(const std::function<void(Node*)>& fn) override;

    // Drives the transition (engine use).
    virtual void setProgress(float t);
    ~TransitionScene() override;

protected:
    TransitionScene() = default;
    bool initWithDuration(float seconds, Scene* in);
    // Whether the new scene is drawn above the old one.
    virtual bool inSceneOnTop() const { return true; }
    virtual void placeScenes() {}
    void finish();

private:
    friend class Director;
    // The director gives the outgoing scene when the transition goes on show.
    void setOutScene(Scene* out);
    // Both scenes leave at once (director reset).
    void abandon();
    Scene* in_ = nullptr;
    Scene* out_ = nullptr;
    float duration_ = 0;
    float progress_ = 0;
    bool finished_ = false;
    bool finishAsked_ = false;
};

// The old scene fades into a colour, then the new one out of it.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float seconds, Scene* scene, const Color3B& color = Color3B::BLACK);
    const Color3B& getFadeColor() const { return color_; }
    // The colour cover's opacity now: 0 -> 255 in the first half, 255 -> 0 in the second.
    std::uint8_t getCoverOpacity() const { return coverOpacity_; }
    void setProgress(float t) override;
    void visitInDrawOrder(const std::function<void(Node*)>& fn) override;
    ~TransitionFade() override;

private:
    TransitionFade() = default;
    Color3B color_;
    std::uint8_t coverOpacity_ = 0;
    LayerColor* cover_ = nullptr;
};

// The new scene slides in from the left edge, pushing the old one out to the right.
class TransitionSlideInL : public TransitionScene {
public:
    static TransitionSlideInL* create(float seconds, Scene* scene);
    void setProgress(float t) override;

protected:
    TransitionSlideInL() = default;
    void placeScenes() override;
    // -1: from the left, +1: from the right.
    virtual float side() const { return -1; }
};

// The new scene slides in from the right edge, pushing the old one out to the left.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float seconds, Scene* scene);

private:
    TransitionSlideInR() = default;
    float side() const override { return 1; }
};

}  // namespace eng
