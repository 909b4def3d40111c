#pragma once
// The director: runs the scenes, owns the scheduler, the action stepping and the event
// dispatcher, and keeps the virtual clock and the design canvas.
//
// One frame (mainLoop(dt)), the same in the host and in tests:
//   1. MainQueue::runPending(): what other threads and the platform stand-ins posted;
//   2. unless paused: the scheduler's functions, then the actions, dt later in virtual
//      time;
//   3. the scene replacement asked for during the frame (deferred to here, so a screen
//      may replace itself from its own handler);
//   4. AutoreleasePool::drain().
// While the animation is stopped (the application is in the background) mainLoop does
// nothing at all, as a device draws no frames then.
//
// Replacing scenes. Plain: the old scene gets onExitTransitionDidStart and onExit, is
// cleaned up and released; then the new one gets onEnter and onEnterTransitionDidFinish.
// Through a transition (a scene itself): the transition enters, the old scene gets
// onExitTransitionDidStart and the new one onEnter; both run and tick while it lasts;
// when it ends, the old scene gets onExit (then clean-up and release) and the new one
// onEnterTransitionDidFinish, and the new scene becomes the running scene.
#include <functional>
#include <string>
#include <vector>

#include "eng/ref.h"
#include "eng/types.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;
class TextureCache;

enum class ResolutionPolicy {
    // The design canvas is stretched to the frame separately in x and y.
    EXACT_FIT,
    NO_BORDER,
    SHOW_ALL,
    FIXED_HEIGHT,
    FIXED_WIDTH,
};

// What the application asks of the drawing context.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

// The window the game draws into (headless: a frame size and a name).
class View : public Ref {
public:
    static View* create(const std::string& name);
    static View* createWithRect(const std::string& name, const Rect& rect);
    const std::string& getName() const { return name_; }
    void setFrameSize(float width, float height) { frame_ = Size(width, height); }
    const Size& getFrameSize() const { return frame_; }
    // The same as the director's.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Frame pixels per design point on each axis.
    float getScaleX() const;
    float getScaleY() const;

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

private:
    View() = default;
    std::string name_;
    Size frame_{480, 800};
};

class Director {
public:
    static Director& instance();
    static Director* getInstance() { return &instance(); }

    // --- scenes ---
    // The first scene: it enters at once (there is nothing to replace). With a scene
    // already running this is replaceScene.
    void runWithScene(Scene* scene);
    // Takes effect at the end of the current frame; the last one asked for in a frame
    // wins. A transition scene (TransitionFade...) is passed here too.
    void replaceScene(Scene* scene);
    // The scene on show: during a transition, the transition scene.
    Scene* getRunningScene() const { return running_; }
    // The scene asked for and not yet on show (nullptr when none).
    Scene* getNextScene() const { return next_; }
    // The running scene, or the scene a running transition leads to.
    Scene* getSceneInFront() const;
    bool isInTransition() const;

    // --- time ---
    void mainLoop(double dt);
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    // Virtual seconds the scheduler has advanced since the start (or the last reset).
    double totalTime() const { return toSeconds(totalTime_); }
    Micros totalTimeMicros() const { return totalTime_; }
    // Virtual time of the device itself: every mainLoop's dt counts, paused or in the
    // background too, as the world goes on while a phone's game sleeps (what services
    // outside the game run on).
    double deviceTime() const { return toSeconds(deviceTime_); }
    Micros deviceTimeMicros() const { return deviceTime_; }
    unsigned long getTotalFrames() const { return frames_; }
    float getDeltaTime() const { return static_cast<float>(toSeconds(lastDt_)); }
    // The number of the frame mainLoop is running, 0 between frames. What is scheduled
    // or run during a frame starts counting at the next one.
    unsigned long frameInProgress() const { return inFrame_ ? frames_ : 0; }

    // --- canvas ---
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // EXACT_FIT: the whole design canvas is visible.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const { return design_; }
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }

    // --- the view ---
    View* getView() const { return view_; }
    View* getOpenGLView() const { return view_; }
    void setView(View* view);
    void setOpenGLView(View* view) { setView(view); }
    bool hasView() const { return view_ != nullptr; }

    // The caches of image sizes; a screen may drop them all when it is laid out.
    TextureCache* getTextureCache() const;
    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actions_; }
    EventDispatcher* getEventDispatcher() const { return dispatcher_; }

    // Runs fn once at the end of the current frame, after the scene replacement and before
    // the autorelease drain, when the frame's tree is final (what a screen capture needs).
    // Between frames it waits for the end of the next frame.
    void runAtEndOfFrame(std::function<void()> fn);

    // Ends the application: asks the host to stop after this frame (Device::quit()).
    void end();

    // Tears everything down so the next test starts clean: the running, next and
    // transition scenes (exited, cleaned up, released), every scheduled function, action
    // and event listener, the sprite-frame and texture caches, what waits in the main
    // queue and the autorelease pool; the clock, pause, animation, canvas and view go back
    // to their start values.
    void reset();

private:
    Director();
    void applyNextScene();
    void enterPlain(Scene* s);
    void exitPlain(Scene* s);
    void finishTransitionNow();

    Scene* running_ = nullptr;
    Scene* next_ = nullptr;
    bool paused_ = false;
    bool animating_ = true;
    double animationInterval_ = 1.0 / 60;
    Micros totalTime_ = 0;
    Micros deviceTime_ = 0;
    Micros lastDt_ = 0;
    unsigned long frames_ = 0;
    bool inFrame_ = false;
    Size design_{480, 800};
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    float contentScale_ = 1;
    View* view_ = nullptr;
    std::vector<std::function<void()>> endOfFrame_;
    Scheduler* scheduler_;
    ActionManager* actions_;
    EventDispatcher* dispatcher_;
};

}  // namespace eng
