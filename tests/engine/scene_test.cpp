// Replacing the running scene: plainly or through each transition, the old and the new
// scene see enter and exit in the order a screen relies on, the old one is released,
// replacement waits for the end of the frame, and the last request of a frame wins.
#include <string>
#include <vector>

#include "support/engine_test.h"

using namespace eng;

namespace {

// Null outside a test body, so a scene that is still being destroyed once TearDown has finished
// records nothing instead of writing into a list that no longer exists.
std::vector<std::string>* g_events = nullptr;

void record(const std::string& e) {
    if (g_events) g_events->push_back(e);
}

// A scene whose enter/exit hooks and destruction are recorded as "<name>:<hook>".
class RecordingScene : public Scene {
public:
    // The name is set before init() so that whatever init() triggers can already record under it.
    // The caller gets an autoreleased pointer it does not own: the scene lives on only if the
    // director or a parent holds it.
    static RecordingScene* create(const std::string& name) {
        auto* s = new RecordingScene();
        s->name_ = name;
        s->init();
        s->autorelease();
        return s;
    }
    // Entering is recorded after the base class has done its work, leaving and exit before it. A
    // recorded event therefore always falls while the base class still counts the scene as
    // entered.
    void onEnter() override {
        Scene::onEnter();
        record(name_ + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        record(name_ + ":entered");
    }
    void onExitTransitionDidStart() override {
        record(name_ + ":leaving");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        record(name_ + ":exit");
        Scene::onExit();
    }
    // Recorded when the last reference goes, which is how the tests tell a released scene from one
    // that has merely left the screen.
    ~RecordingScene() override { record(name_ + ":gone"); }

private:
    std::string name_;
};

class SceneTest : public EngineTest {
protected:
    // The base fixture is set up first, with recording still off, so nothing it does can appear at
    // the front of a test's list.
    void SetUp() override {
        EngineTest::SetUp();
        g_events = &events;
    }
    // The base fixture is torn down while the list is still attached. The pointer has to be
    // cleared before the fixture, and the list inside it, is destroyed.
    void TearDown() override {
        EngineTest::TearDown();
        g_events = nullptr;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// No frame() is run here: the first scene enters within the call itself, whereas replaceScene()
// waits for the frame to end.
TEST_F(SceneTest, TheFirstSceneEntersAtOnce) {
    Director::instance().runWithScene(RecordingScene::create("A"));
    EXPECT_EQ(events, (Events{"A:enter", "A:entered"}));
    EXPECT_TRUE(runningScene()->isRunning());
}

// The duration must equal the one the wrap function passes to its transition, because the test
// advances the clock by this value and expects the hand-over exactly then.
struct TransitionCase {
    const char* name;
    Scene* (*wrap)(Scene* next);  // nullptr: plain replacement
    float duration;
};
// GoogleTest finds this overload by the argument's type and prints the case's name with a failure
// instead of the raw bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

Scene* fade(Scene* s) { return TransitionFade::create(0.5f, s, Color3B::BLACK); }
Scene* slideL(Scene* s) { return TransitionSlideInL::create(0.2f, s); }
Scene* slideR(Scene* s) { return TransitionSlideInR::create(0.2f, s); }

class ReplaceWith : public SceneTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(ReplaceWith, RunsEnterAndExitInOrderAndReleasesTheOldScene) {
    const TransitionCase c = GetParam();
    auto* a = RecordingScene::create("A");
    Director::instance().runWithScene(a);
    frame();
    auto* b = RecordingScene::create("B");
    Director::instance().replaceScene(c.wrap ? c.wrap(b) : b);
    // Drops A's own entry events. Clearing after the request cannot hide a scene that was swapped
    // too early, since the next check still wants A running.
    events.clear();

    EXPECT_EQ(runningScene(), a) << "nothing changes before the end of the frame";
    frame();

    // Without a transition the scenes never overlap: A has left and is destroyed before B enters.
    // From here on the pointer a must not be used.
    if (!c.wrap) {
        EXPECT_EQ(events, (Events{"A:leaving", "A:exit", "A:gone", "B:enter", "B:entered"}));
        EXPECT_EQ(runningScene(), b);
        return;
    }
    // While the transition runs both scenes run; the new one has entered, the old one is
    // leaving; the running scene is the transition itself.
    EXPECT_EQ(events, (Events{"A:leaving", "B:enter"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(Director::instance().isInTransition());
    // The director tells the two apart: the running scene is the transition, while the scene in
    // front is already the one being entered.
    EXPECT_EQ(Director::instance().getSceneInFront(), b);
    EXPECT_EQ(showing<Scene>(), nullptr);

    events.clear();
    // Stops one millisecond short of the end, for the fade at 0.499 s of 0.5 s, where nothing may
    // have been recorded yet. The remaining 0.001 s must then complete the hand-over.
    advance(c.duration - 0.001);
    EXPECT_TRUE(events.empty()) << c.name << " ended early";
    advance(0.001);
    // Unlike in the plain case, A is released only after B has been told that its entry is
    // finished, so A outlives the whole transition.
    EXPECT_EQ(events, (Events{"A:exit", "B:entered", "A:gone"})) << c.name;
    EXPECT_EQ(runningScene(), b);
    EXPECT_FALSE(Director::instance().isInTransition());
    EXPECT_EQ(b->getPosition(), Vec2(0, 0)) << "the new scene ends in place";
}

// The last argument turns each case's name into part of the test's name. GoogleTest accepts only
// letters, digits and underscores there, hence slide_left and not a name with a blank or a hyphen.
INSTANTIATE_TEST_SUITE_P(Each, ReplaceWith,
                         ::testing::Values(TransitionCase{"plain", nullptr, 0}, TransitionCase{"fade", fade, 0.5f},
                                           TransitionCase{"slide_left", slideL, 0.2f},
                                           TransitionCase{"slide_right", slideR, 0.2f}),
                         [](const ::testing::TestParamInfo<TransitionCase>& p) { return std::string(p.param.name); });

TEST_F(SceneTest, BothScenesTickDuringATransition) {
    auto* a = RecordingScene::create("A");
    Director::instance().runWithScene(a);
    auto* b = RecordingScene::create("B");
    int ticksA = 0, ticksB = 0;
    // Exact counts of ten need the 0.01 s interval to be due in each frame and to fire once in it.
    // All ten frames must also fit within the 0.5 s fade, as A is gone after it.
    a->schedule([&](float) { ++ticksA; }, 0.01f, "tick");
    b->schedule([&](float) { ++ticksB; }, 0.01f, "tick");
    Director::instance().replaceScene(TransitionFade::create(0.5f, b, Color3B::BLACK));
    frame();
    // The frame that starts the transition may already have ticked either scene, so counting
    // begins after it.
    ticksA = ticksB = 0;
    frames(10);
    EXPECT_EQ(ticksA, 10);
    EXPECT_EQ(ticksB, 10);
}

TEST_F(SceneTest, SlidesMoveTheNewSceneInFromTheirSide) {
    struct Case {
        Scene* (*wrap)(Scene*);
        float sign;  // where the new scene starts: -1 left, +1 right
    };
    for (Case c : {Case{slideL, -1}, Case{slideR, 1}}) {
        // Each round starts from an empty director, so the second slide does not begin from the
        // scene the first one left running.
        Director::instance().reset();
        Director::instance().runWithScene(Scene::create());
        Scene* b = Scene::create();
        Director::instance().replaceScene(c.wrap(b));
        frame();
        // 480 is the width of the canvas, so the new scene starts exactly one screen away: at -480
        // for the left slide, at +480 for the right one.
        EXPECT_FLOAT_EQ(b->getPositionX(), c.sign * 480);
        advance(0.1);
        // Multiplying by the sign makes one pair of checks serve both sides: a left slide at -200
        // gives 200. Halfway through the 0.2 s only a place strictly between start and end is
        // required, so the easing is left open.
        EXPECT_GT(b->getPositionX() * c.sign, 0) << "still on its way in";
        EXPECT_LT(b->getPositionX() * c.sign, 480);
        advance(0.1);
        EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    }
}

TEST_F(SceneTest, AFadeGoesThroughItsColour) {
    Director::instance().runWithScene(Scene::create());
    Scene* b = Scene::create();
    auto* t = TransitionFade::create(0.5f, b, Color3B::BLACK);
    Director::instance().replaceScene(t);
    frame();
    // The cover rises from 0 to 255 in the first half of the 0.5 s, then falls again. At 0.375 s
    // half of the fall is done, 255 / 2 = 127.5, hence 128 with a tolerance of 1.
    EXPECT_EQ(t->getCoverOpacity(), 0);
    advance(0.25);
    EXPECT_EQ(t->getCoverOpacity(), 255);
    EXPECT_EQ(t->getFadeColor(), Color3B::BLACK);
    advance(0.125);
    EXPECT_NEAR(t->getCoverOpacity(), 128, 1);
}

// A layer that replaces the scene from inside its own handler.
class SelfReplacing : public Layer {
public:
    static SelfReplacing* create() {
        auto* l = new SelfReplacing();
        l->init();
        l->autorelease();
        return l;
    }
    void go() {
        Director::instance().replaceScene(RecordingScene::create("next"));
        // Still on screen and alive for the rest of this handler.
        stillRunning = isRunning();
        // Writes to the object after the request. Had replaceScene() released the scene at once,
        // this would touch freed memory; the test reads the 42 back to see that the write held.
        setTag(42);
    }
    bool stillRunning = false;
};

TEST_F(SceneTest, AScreenMayReplaceItselfFromItsOwnHandler) {
    Scene* s = Scene::create();
    SelfReplacing* layer = SelfReplacing::create();
    s->addChild(layer);
    Director::instance().runWithScene(s);
    // The outcome is copied into a local inside the callback, because the layer belongs to the
    // replaced scene and may be destroyed by the time advance() returns.
    bool ok = false;
    layer->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
        layer->go();
        ok = layer->stillRunning && layer->getTag() == 42;
    })));
    advance(0.1);
    EXPECT_TRUE(ok);
    // Only the new scene shows up here, since the old one is a plain Scene that records nothing.
    EXPECT_EQ(events, (Events{"next:enter", "next:entered"}));
}

TEST_F(SceneTest, TheLastReplacementAskedForInAFrameWins) {
    Director::instance().runWithScene(RecordingScene::create("A"));
    frame();
    Director::instance().replaceScene(RecordingScene::create("B"));
    auto* c = RecordingScene::create("C");
    Director::instance().replaceScene(c);
    // Cleared after both requests: a B destroyed as early as the second call would be missing from
    // the list below and fail the check.
    events.clear();
    frame();
    EXPECT_EQ(runningScene(), c);
    // B never showed: it only goes away.
    EXPECT_EQ(events, (Events{"A:leaving", "A:exit", "A:gone", "C:enter", "C:entered", "B:gone"}));
}

TEST_F(SceneTest, AReplacementDuringATransitionEndsItFirst) {
    Director::instance().runWithScene(RecordingScene::create("A"));
    frame();
    Director::instance().replaceScene(TransitionFade::create(0.5f, RecordingScene::create("B"), Color3B::BLACK));
    frame();
    // The fade is at about 0.2 s of its 0.5 s, so it cannot have ended by itself when the second
    // request comes.
    advance(0.2);
    events.clear();
    auto* c = RecordingScene::create("C");
    Director::instance().replaceScene(TransitionSlideInR::create(0.2f, c));
    frame();
    // The first three events are the interrupted fade completing in full, the last two the slide
    // starting. B is thus told it has entered before it is told to leave.
    EXPECT_EQ(events, (Events{"A:exit", "B:entered", "A:gone", "B:leaving", "C:enter"}));
    advance(0.2);
    EXPECT_EQ(runningScene(), c);
    EXPECT_EQ(events.back(), "B:gone");
}

TEST_F(SceneTest, AScreenReplacedDuringItsOwnEntryStillGetsToTheNewOne) {
    // The new scene asks for another one while the transition into it runs: that request
    // is honoured, not overwritten by the transition's own hand-over.
    Director::instance().runWithScene(RecordingScene::create("A"));
    auto* b = RecordingScene::create("B");
    Director::instance().replaceScene(TransitionFade::create(0.3f, b, Color3B::BLACK));
    frame();
    // Stops one frame before the fade ends, so that the action below runs in the very frame in
    // which the transition hands over to B and both claims on the next scene meet.
    advance(0.3 - 1.0 / 60);
    auto* c = RecordingScene::create("C");
    b->runAction(CallFunc::create([c] { Director::instance().replaceScene(c); }));
    advance(1.0 / 60);
    EXPECT_EQ(runningScene(), c);
}

TEST_F(SceneTest, TouchesAndKeysReachNobodyWhileATransitionRuns) {
    Scene* a = Scene::create();
    Director::instance().runWithScene(a);
    Scene* b = Scene::create();
    Sprite* button = Sprite::create();
    button->setContentSize(Size(480, 800));
    button->setAnchorPoint(Vec2(0, 0));
    b->addChild(button);
    int touches = 0, keys = 0;
    auto* tl = EventListenerTouchOneByOne::create();
    // Counts the touch and claims it in one expression. There is no hit test, so a zero count
    // during the slide means the touch was withheld, not that it missed a button still off to the
    // side.
    tl->onTouchBegan = [&](Touch*, Event*) { return ++touches > 0; };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(tl, button);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyReleased = [&](KeyCode, Event*) { ++keys; };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(kl, b);
    Director::instance().replaceScene(TransitionSlideInR::create(0.2f, b));
    frame();
    tap(240, 400);
    pressBack();
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(keys, 0);
    // The same tap and key must arrive once the slide is over, which proves that the listeners
    // were working and that the zeros above came from the transition.
    advance(0.2);
    tap(240, 400);
    pressBack();
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(keys, 1);
}

TEST_F(SceneTest, ResetTearsEverythingDown) {
    auto* a = RecordingScene::create("A");
    Director::instance().runWithScene(a);
    Director::instance().replaceScene(TransitionFade::create(0.5f, RecordingScene::create("B"), Color3B::BLACK));
    frame();
    // Leaves a request pending on top of a running transition, so reset() finds A leaving, B
    // entering and C not yet shown, and has to let go of all three.
    Director::instance().replaceScene(RecordingScene::create("C"));
    Node* n = Node::create();
    a->addChild(n);
    // From here to the change of resolution one thing of each kind is left behind: an action, a
    // timer, a listener tied to a node, a free listener, a queued job, a pause and another canvas
    // size. Each is checked after the reset.
    n->runAction(RepeatForever::create(DelayTime::create(1)));
    n->schedule([](float) {}, "k");
    auto* l = EventListenerCustom::create("e", [](EventCustom*) {});
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    Director::instance().getEventDispatcher()->addCustomEventListener("free", [](EventCustom*) {});
    MainQueue::post([] {});
    Director::instance().pause();
    Director::instance().setDesignResolutionSize(100, 100, ResolutionPolicy::SHOW_ALL);
    events.clear();

    Director::instance().reset();

    // Only the presence of the three is checked; the order in which reset() destroys them is left
    // open.
    for (const char* gone : {"A:gone", "B:gone", "C:gone"})
        EXPECT_NE(std::find(events.begin(), events.end(), gone), events.end()) << gone;
    EXPECT_EQ(runningScene(), nullptr);
    EXPECT_EQ(Director::instance().getNextScene(), nullptr);
    EXPECT_EQ(Director::instance().getScheduler()->size(), 0u);
    EXPECT_EQ(Director::instance().getActionManager()->targetCount(), 0u);
    EXPECT_EQ(Director::instance().getEventDispatcher()->listenerCount(), 0u);
    // The reset came in the middle of a transition, when input reaches nobody, and that state must
    // not carry over.
    EXPECT_TRUE(Director::instance().getEventDispatcher()->isEnabled());
    EXPECT_EQ(MainQueue::pending(), 0u);
    EXPECT_EQ(AutoreleasePool::pending(), 0u);
    EXPECT_FALSE(Director::instance().isPaused());
    EXPECT_EQ(Director::instance().getVisibleSize(), Size(480, 800));
    EXPECT_EQ(now(), 0);
}

// ---------------------------------------------------------------- the canvas

TEST_F(SceneTest, TheDesignCanvasFillsTheFrameExactly) {
    View* v = View::create("Vorlindo");
    v->setFrameSize(720, 1280);
    Director::instance().setView(v);
    Director::instance().setContentScaleFactor(1.0f);
    v->setDesignResolutionSize(480, 800, ResolutionPolicy::EXACT_FIT);
    EXPECT_TRUE(Director::instance().hasView());
    EXPECT_EQ(Director::instance().getView()->getName(), "Vorlindo");
    EXPECT_EQ(Director::instance().getVisibleSize(), Size(480, 800));
    EXPECT_EQ(Director::instance().getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(Director::instance().getWinSize(), Size(480, 800));
    // EXACT_FIT scales each axis by itself: 720 / 480 = 1.5 across and 1280 / 800 = 1.6 up. The
    // visible area therefore stays the full canvas, without bars or cropping.
    EXPECT_FLOAT_EQ(v->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(v->getScaleY(), 1.6f);
    EXPECT_FLOAT_EQ(Director::instance().getContentScaleFactor(), 1.0f);
    // A layer made now covers the whole canvas from the origin.
    Layer* l = Layer::create();
    EXPECT_EQ(l->getBoundingBox(), Rect(0, 0, 480, 800));
}

TEST_F(SceneTest, TheContextAttributesAreWhatTheApplicationAskedFor) {
    struct App : Application {
        void initGLContextAttrs() override {
            // Only two fields are changed. The check for 8 red bits further down shows that the
            // others keep their defaults.
            GLContextAttrs a;
            a.depthBits = 16;
            a.multisamplingCount = 4;
            View::setGLContextAttrs(a);
        }
        bool applicationDidFinishLaunching() override {
            Director::instance().runWithScene(Scene::create());
            return true;
        }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } theApp;
    // Constructing the application is enough to make it the instance; nothing registers it
    // explicitly.
    EXPECT_EQ(Application::getInstance(), &theApp);
    EXPECT_TRUE(theApp.launch());
    EXPECT_EQ(View::getGLContextAttrs().depthBits, 16);
    EXPECT_EQ(View::getGLContextAttrs().multisamplingCount, 4);
    EXPECT_EQ(View::getGLContextAttrs().redBits, 8);
    EXPECT_NE(runningScene(), nullptr);
}

TEST_F(SceneTest, EndAsksTheHostToQuit) {
    // Guards against a request left over from an earlier test, which would make the check after
    // end() pass for nothing.
    EXPECT_FALSE(Device::quitRequested());
    Director::instance().end();
    EXPECT_TRUE(Device::quitRequested());
}

}  // namespace
