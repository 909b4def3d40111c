// Actions and the scheduler under the virtual clock: things happen in exactly the frame
// in which their time is reached, time left over in a frame carries on, counts are exact,
// and nothing moves while the node or the director is held.
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/engine_test.h"

using namespace eng;

namespace {

// Shared fixture for this suite. Each test gets its own running scene with one plain node in it,
// so an action or scheduled function put on that node is stepped from the next frame on. Tests
// move the clock through the director's main loop, either directly with a chosen frame length or
// through the base fixture's helpers, where frames(1) is one frame of 1/60 s.
class TimingTest : public EngineTest {
protected:
    // The base set-up has to come first. The scene is already running when the node is added, so
    // the node counts as running at once; a node outside a running tree would not be stepped at
    // all.
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }

    // Runs frames of `frameSeconds` until `done` holds (at most `limit` frames); answers
    // the number of the frame in which it first held (0 when it never did).
    template <class Pred>
    int framesUntil(double frameSeconds, Pred done, int limit = 10000) {
        // The predicate is checked after each frame, so the answer counts the frame that made it
        // true. A result of 0 cannot be mistaken for success, because expectedFrame gives at least
        // 1 for a positive delay. The longest case here, 30 s at 1/60 s, needs about 1800 frames,
        // well under the default limit.
        for (int i = 1; i <= limit; ++i) {
            Director::instance().mainLoop(frameSeconds);
            if (done()) return i;
        }
        return 0;
    }

    // Plain pointers that the fixture neither retains nor releases. The node is held by being a
    // child of the scene, so a test that takes a node out of the tree and still needs it must
    // retain it, as one below does.
    Scene* scene = nullptr;
    Node* node = nullptr;
};

// The frame (1-based) in which frames of `frame` seconds first add up to `duration`
// seconds, counted in whole microseconds as the engine does.
int expectedFrame(double duration, double frame) {
    // Integer division rounded up: 0.3 s in frames of 0.1 s gives (300000 + 99999) / 100000 = 3,
    // and 0.01 s in frames of 0.5 s gives 1. Working in whole microseconds keeps floating-point
    // error from moving the answer by a frame.
    const Micros d = toMicros(duration), f = toMicros(frame);
    return static_cast<int>((d + f - 1) / f);
}

// One pairing of a delay with a frame length. The pairs cover delays that are a whole number of
// frames, such as 1.0 s in 0.25 s frames, and one far shorter than its single frame.
struct DelayCase {
    float delay;
    double frame;
};
// GoogleTest finds this overload by the argument's type and uses it to print the parameter, so it
// must stay in the same namespace as DelayCase.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.delay << " s in frames of " << c.frame << " s"; }

class DelayThenCall : public TimingTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayThenCall, FiresInTheFrameInWhichTheDelayIsReached) {
    const DelayCase c = GetParam();
    bool fired = false;
    // The lambda writes to a local of this test, so the sequence must not be stepped after the
    // test body has returned.
    node->runAction(Sequence::create(DelayTime::create(c.delay), CallFunc::create([&] { fired = true; })));
    const int at = framesUntil(c.frame, [&] { return fired; });
    EXPECT_EQ(at, expectedFrame(c.delay, c.frame)) << "delay " << c.delay << " in frames of " << c.frame;
}

INSTANTIATE_TEST_SUITE_P(Frames, DelayThenCall,
                         ::testing::Values(DelayCase{0.5f, 1.0 / 60}, DelayCase{0.2f, 1.0 / 60},
                                           DelayCase{0.3f, 0.1}, DelayCase{1.0f, 0.25}, DelayCase{0.05f, 1.0 / 30},
                                           DelayCase{30.0f, 1.0 / 60}, DelayCase{0.01f, 0.5}));

TEST_F(TimingTest, AdvanceOfExactlyTheDelayFiresTheCallAndOneMicrosecondLessDoesNot) {
    int calls = 0;
    // This call ends its list with nullptr while the others leave it out, so both ways of calling
    // Sequence::create are exercised.
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), nullptr));
    // 499999 microseconds have passed here, and the next advance adds the one that is missing. The
    // 5 s after that show that a finished sequence is not run again and has been taken off the
    // node.
    advance(0.499999);
    EXPECT_EQ(calls, 0);
    advance(0.000001);
    EXPECT_EQ(calls, 1);
    advance(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimingTest, ASequenceCarriesTheTimeLeftOverIntoItsNextPart) {
    // In frames of 0.1 s the first call comes at 0.3 s (0.05 s late); the second delay
    // started at 0.25 s, so the second call is due at 0.5 s, not 0.55 s or 0.6 s.
    std::vector<double> calls;
    // now() gives the time of the frame, not the moment the delay ran out, which is why the first
    // entry is 0.3 and not 0.25. The 0.05 s left over in frame 3 plus the 0.2 s of frames 4 and 5
    // make up the second delay.
    node->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { calls.push_back(now()); }),
                                     DelayTime::create(0.25f), CallFunc::create([&] { calls.push_back(now()); })));
    for (int i = 0; i < 8; ++i) Director::instance().mainLoop(0.1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(calls[0], 0.3, 1e-9);
    EXPECT_NEAR(calls[1], 0.5, 1e-9);
}

// The fourth frame runs from 0.9 s to 1.2 s. Its first 0.1 s completes the move along x, and the
// remaining 0.2 s goes to the move along y, which therefore stands at 20 of 100.
TEST_F(TimingTest, MovesInASequenceShareOneFrameAtTheirBoundary) {
    node->setPosition(0, 0);
    node->runAction(Sequence::create(MoveBy::create(1.0f, Vec2(100, 0)), MoveBy::create(1.0f, Vec2(0, 100))));
    for (int i = 0; i < 4; ++i) Director::instance().mainLoop(0.3);  // 1.2 s
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
    advance(0.8);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

TEST_F(TimingTest, RepeatRunsItsActionTheGivenNumberOfTimesAndEnds) {
    struct Case {
        unsigned times;
        float each;
    };
    // Every case uses a new node, so the count of running actions at the end belongs to that case
    // alone. The zero-length case checks that rounds which take no time still stop at the given
    // number.
    for (Case c : {Case{1, 0.1f}, Case{3, 0.1f}, Case{10, 0.05f}, Case{4, 0.0f}}) {
        int calls = 0;
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(Repeat::create(Sequence::create(DelayTime::create(c.each), CallFunc::create([&] { ++calls; })),
                                    c.times));
        advance(c.each * static_cast<float>(c.times));
        if (c.each == 0) frame();  // a repeat of instant rounds runs at the next frame
        EXPECT_EQ(calls, static_cast<int>(c.times)) << c.times << " x " << c.each;
        advance(1);
        EXPECT_EQ(calls, static_cast<int>(c.times)) << "ran again after its end";
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        n->removeFromParent();
    }
}

// After 10.0 s exactly 100 rounds of 0.1 s are due, at 10.05 s still 100, and at 10.1 s the next
// one. If each round dropped the bit of time by which its last frame ran over, the count would
// fall behind.
TEST_F(TimingTest, RepeatForeverKeepsExactCountOverManyFrames) {
    int calls = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }))));
    advance(10.0);
    EXPECT_EQ(calls, 100);
    advance(0.05);
    EXPECT_EQ(calls, 100);
    advance(0.05);
    EXPECT_EQ(calls, 101);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(TimingTest, ARoundOfRepeatForeverShorterThanAFrameRunsAsOftenAsTimeAllows) {
    // Three rounds of 0.1 s fit in a frame of 0.3 s: a long frame does not lose rounds.
    int calls = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }))));
    Director::instance().mainLoop(0.3);
    EXPECT_EQ(calls, 3);
}

// The spawn lasts 1.0 s because of the scaling, so the call after it must not come at 0.5 s when
// the move is done. At that point the scale is half-way from 1 to 3, which is 2.
TEST_F(TimingTest, SpawnRunsItsPartsTogetherAndLastsAsLongAsTheLongest) {
    int ended = 0;
    node->setPosition(0, 0);
    node->runAction(Sequence::create(Spawn::create(MoveTo::create(0.5f, Vec2(50, 0)), ScaleTo::create(1.0f, 3.0f)),
                                     CallFunc::create([&] { ++ended; })));
    advance(0.5);
    EXPECT_EQ(node->getPosition(), Vec2(50, 0));
    EXPECT_NEAR(node->getScale(), 2.0f, 1e-4);
    EXPECT_EQ(ended, 0);
    advance(0.5);
    EXPECT_FLOAT_EQ(node->getScale(), 3.0f);
    EXPECT_EQ(ended, 1);
}

TEST_F(TimingTest, ToAndByActionsReachTheirEndValuesExactly) {
    node->setPosition(10, 10);
    node->setScale(1.5f);
    node->setRotation(350);
    node->setOpacity(200);
    node->setColor(Color3B(10, 20, 30));
    // All five parts share one duration, so one advance to 0.15 s catches each of them half-way.
    // The expected ends are 10+5 and 10-5 for the position, 1.5 x 2 for the scale, and 110, 0 and
    // 330 for the colour before clamping.
    node->runAction(Spawn::create(MoveBy::create(0.3f, Vec2(5, -5)), ScaleBy::create(0.3f, 2.0f),
                                  RotateTo::create(0.3f, 10), FadeTo::create(0.3f, 50),
                                  TintBy::create(0.3f, 100, -20, 300)));
    advance(0.15);
    // Half-way: the short way round from 350 to 10 passes 0, not 180.
    EXPECT_NEAR(node->getRotation(), 360, 1e-3);
    // Half-way from 200 to 50 is 125.
    EXPECT_EQ(node->getOpacity(), 125);
    advance(0.15);
    EXPECT_EQ(node->getPosition(), Vec2(15, 5));
    EXPECT_FLOAT_EQ(node->getScale(), 3.0f);
    // The remainder accepts a node that ends at 370 as well as one that ends at 10, since both are
    // the same angle.
    EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 10, 1e-3);
    EXPECT_EQ(node->getOpacity(), 50);
    EXPECT_EQ(node->getColor(), Color3B(110, 0, 255));  // clamped to the byte range
}

TEST_F(TimingTest, FadeAndTintToTheirTargets) {
    Sprite* s = Sprite::create();
    scene->addChild(s);
    s->setOpacity(0);
    // Each advance below stops exactly where one part ends and the next begins, so the checks also
    // show that a part starting with no time left over does not disturb the final value of the one
    // before.
    s->runAction(Sequence::create(FadeIn::create(0.2f), TintTo::create(0.25f, 51, 255, 51), FadeOut::create(0.2f)));
    advance(0.2);
    EXPECT_EQ(s->getOpacity(), 255);
    advance(0.25);
    EXPECT_EQ(s->getColor(), Color3B(51, 255, 51));
    advance(0.2);
    EXPECT_EQ(s->getOpacity(), 0);
}

TEST_F(TimingTest, ShowHideAndPlaceActAtTheirMomentInASequence) {
    // The instant actions take no time. The first frame hides the node and already spends 1/60 s
    // on the delay, so each later advance of 0.1 s goes past the next boundary with a little to
    // spare.
    node->runAction(Sequence::create(Hide::create(), DelayTime::create(0.1f), Show::create(),
                                     Place::create(Vec2(7, 8)), DelayTime::create(0.1f), ToggleVisibility::create()));
    frames(1);
    EXPECT_FALSE(node->isVisible());
    advance(0.1);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    advance(0.1);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Two blinks in 0.4 s last 0.2 s each, hidden for the first 0.1 s and shown for the second.
// Samples at 0.05, 0.15, 0.25 and 0.35 s fall in the middle of these halves, so rounding at a
// boundary cannot change them.
TEST_F(TimingTest, BlinkHidesInTheFirstHalfOfEachBlinkAndLeavesVisibilityAsItFoundIt) {
    for (bool visibleBefore : {true, false}) {
        node->setVisible(visibleBefore);
        node->runAction(Blink::create(0.4f, 2));
        std::vector<bool> seen;
        for (int i = 0; i < 4; ++i) {
            Director::instance().mainLoop(0.05);
            seen.push_back(node->isVisible());
            Director::instance().mainLoop(0.05);
        }
        EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true}));
        // The last frame has brought the time to 0.4 s, so the blink has ended. A node that was
        // hidden before must be hidden again although the blink showed it in between.
        EXPECT_EQ(node->isVisible(), visibleBefore);
    }
}

// One easing curve under test. The name also becomes part of the test's name, and overshoots tells
// whether the value is expected to leave the range between start and target on the way.
struct EaseCase {
    const char* name;
    ActionInterval* (*make)(ActionInterval*);
    bool overshoots;
};
void PrintTo(const EaseCase& c, std::ostream* os) { *os << c.name; }

// These wrappers give the different create functions the single signature that EaseCase::make can
// point to. For the curves that take a rate, they also fix it.
ActionInterval* backOut(ActionInterval* a) { return EaseBackOut::create(a); }
ActionInterval* backIn(ActionInterval* a) { return EaseBackIn::create(a); }
ActionInterval* backInOut(ActionInterval* a) { return EaseBackInOut::create(a); }
ActionInterval* quartOut(ActionInterval* a) { return EaseQuarticActionOut::create(a); }
ActionInterval* quartIn(ActionInterval* a) { return EaseQuarticActionIn::create(a); }
ActionInterval* quartInOut(ActionInterval* a) { return EaseQuarticActionInOut::create(a); }
ActionInterval* sineOut(ActionInterval* a) { return EaseSineOut::create(a); }
ActionInterval* sineIn(ActionInterval* a) { return EaseSineIn::create(a); }
ActionInterval* expOut(ActionInterval* a) { return EaseExponentialOut::create(a); }
ActionInterval* easeIn(ActionInterval* a) { return EaseIn::create(a, 2.0f); }
ActionInterval* easeOut(ActionInterval* a) { return EaseOut::create(a, 2.0f); }
ActionInterval* easeInOut(ActionInterval* a) { return EaseInOut::create(a, 3.0f); }
ActionInterval* elasticOut(ActionInterval* a) { return EaseElasticOut::create(a); }
ActionInterval* bounceOut(ActionInterval* a) { return EaseBounceOut::create(a); }

class Easing : public TimingTest, public ::testing::WithParamInterface<EaseCase> {};

// The inner move lasts 0.3 s, which is 18 frames. After 17 the sequence must still be running, and
// the last 1/60 s must end it, so a wrapper that changed the duration in either direction would
// fail.
TEST_P(Easing, StartsAndEndsExactlyAndKeepsTheDuration) {
    const EaseCase c = GetParam();
    node->setPosition(0, 0);
    bool ended = false;
    node->runAction(Sequence::create(c.make(MoveTo::create(0.3f, Vec2(0, 100))), CallFunc::create([&] { ended = true; })));
    // The move starts at y = 0, so both extremes can start there. An overshoot may show at either
    // end: above 100 for the curves that pass the target, below 0 for those that first draw back.
    float highest = 0, lowest = 0;
    for (int i = 0; i < 17; ++i) {
        frames(1);
        highest = std::max(highest, node->getPositionY());
        lowest = std::min(lowest, node->getPositionY());
    }
    EXPECT_FALSE(ended) << c.name << " ended early";
    advance(0.3 - 17.0 / 60);
    EXPECT_TRUE(ended) << c.name;
    // Compared for equality, so the curve has to deliver the end value itself and not something
    // close to it.
    EXPECT_EQ(node->getPosition(), Vec2(0, 100)) << c.name;
    if (c.overshoots)
        EXPECT_TRUE(highest > 100.5f || lowest < -0.5f) << c.name << " should overshoot";
    else
        EXPECT_LE(highest, 100.0f + 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, Easing,
    ::testing::Values(EaseCase{"back out", backOut, true}, EaseCase{"back in", backIn, true},
                      EaseCase{"back in-out", backInOut, true}, EaseCase{"quartic out", quartOut, false},
                      EaseCase{"quartic in", quartIn, false}, EaseCase{"quartic in-out", quartInOut, false},
                      EaseCase{"sine out", sineOut, false}, EaseCase{"sine in", sineIn, false},
                      EaseCase{"exponential out", expOut, false}, EaseCase{"in", easeIn, false},
                      EaseCase{"out", easeOut, false}, EaseCase{"in-out", easeInOut, false},
                      EaseCase{"elastic out", elasticOut, true}, EaseCase{"bounce out", bounceOut, false}),
    [](const ::testing::TestParamInfo<EaseCase>& p) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique within the suite. "back in-out" becomes "back_in_out".
        std::string n = p.param.name;
        for (char& ch : n)
            if (ch == ' ' || ch == '-') ch = '_';
        return n;
    });

TEST_F(TimingTest, QuarticOutIsFastFirstAndBackOutPassesItsTargetBeforeSettling) {
    Node* q = Node::create();
    Node* b = Node::create();
    scene->addChild(q);
    scene->addChild(b);
    q->setPosition(0, 850);
    b->setPosition(0, 800);
    q->runAction(EaseQuarticActionOut::create(MoveTo::create(0.4f, Vec2(0, 450))));
    b->runAction(EaseBackOut::create(MoveTo::create(0.3f, Vec2(0, 0))));
    // At a quarter of its 0.4 s a quartic ease-out has covered 1 - 0.75^4, about 0.68 of the way,
    // which leaves it just beyond the 0.66 tested below.
    advance(0.1);
    // A quarter of the time has moved it more than two thirds of the way.
    EXPECT_LT(q->getPositionY(), 850 - 0.66f * 400);
    // Now 0.25 s of the 0.3 s have passed, late enough for the back curve to be past its target
    // and early enough for it not to have returned.
    advance(0.15);
    EXPECT_LT(b->getPositionY(), 0.0f) << "back-out overshoots below its target";
    advance(0.05);
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
}

// The outer call adds the second sequence in the middle of a frame. If that frame's time were also
// credited to the new sequence, its 0.1 s delay would end up to a frame early and the check one
// microsecond before the end would fail.
TEST_F(TimingTest, AnActionRunDuringAFrameStartsCountingAtTheNextFrame) {
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
        node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })));
    })));
    advance(0.1);
    EXPECT_EQ(calls, 0);
    advance(0.1 - 1e-6);
    EXPECT_EQ(calls, 0);
    advance(1e-6);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimingTest, ActionsWaitUntilTheirNodeRunsAndPauseWhileItIsOutOfTheTree) {
    Node* loose = Node::create();
    // The node spends part of the test without a parent, so the test holds its own reference and
    // gives it back on the last line.
    loose->retain();
    int calls = 0;
    loose->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })));
    // A repeat count of 0 means a single run, here after 0.3 s. The second call can therefore only
    // come from the 0.5 s delay.
    loose->schedule([&](float) { ++calls; }, 0.3f, 0, 0, "once");
    advance(2);
    EXPECT_EQ(calls, 0) << "a node outside the running tree is not stepped";
    scene->addChild(loose);
    advance(0.3);
    EXPECT_EQ(calls, 1);  // the scheduled function
    // Passing false keeps the node's actions and scheduled functions. The delay has used 0.3 s of
    // its 0.5 s, so 0.2 s remain once the node is back, whatever time passes in between.
    loose->removeFromParentAndCleanup(false);
    advance(5);
    EXPECT_EQ(calls, 1) << "held while out of the tree";
    scene->addChild(loose);
    advance(0.2 - 1e-6);
    EXPECT_EQ(calls, 1);
    advance(1e-6);
    EXPECT_EQ(calls, 2) << "the delay goes on where it stopped";
    loose->release();
}

TEST_F(TimingTest, APausedDirectorHoldsTimeButStillDeliversQueuedWork) {
    int calls = 0, delivered = 0;
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })));
    node->schedule([&](float) { ++calls; }, 0.5f, 0, 0, "tick");
    // Both the action and the scheduled function have 0.1 s left when the pause begins. After it,
    // exactly 0.1 s makes both fire, which shows that neither counted the 3 s.
    advance(0.4);
    Director::instance().pause();
    // Frames still run during a pause and empty the main queue; only the clock and whatever
    // depends on it stand still.
    MainQueue::post([&] { ++delivered; });
    advance(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(delivered, 1);
    EXPECT_NEAR(now(), 0.4, 1e-9);
    Director::instance().resume();
    advance(0.1);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(now(), 0.5, 1e-9);
}

// Stronger than a pause: the posted function is held back too, and the frame counter stays at 0.
// The first frame after the restart delivers the post and runs the scheduled function.
TEST_F(TimingTest, WithTheAnimationStoppedNoFrameRunsAtAll) {
    int calls = 0, delivered = 0;
    node->schedule([&](float) { ++calls; }, "every frame");
    Director::instance().stopAnimation();
    MainQueue::post([&] { ++delivered; });
    advance(1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(Director::instance().getTotalFrames(), 0u);
    Director::instance().startAnimation();
    frame();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- scheduler

class Ticker : public Node {
public:
    // The new object is handed to the autorelease pool, so a caller keeps it alive by adding it to
    // a parent.
    static Ticker* create() {
        auto* t = new Ticker();
        t->init();
        t->autorelease();
        return t;
    }
    // Records both the time step it was given and the clock at the moment of the run, so tests can
    // check the two separately.
    void tick(float dt) {
        ++ticks;
        dts.push_back(dt);
        times.push_back(Director::instance().totalTime());
    }
    void other(float) { ++others; }
    void update(float) override { ++updates; }
    int ticks = 0, others = 0, updates = 0;
    std::vector<float> dts;
    std::vector<double> times;
};

// The clock times must be nearly exact, while a single step may differ by up to 0.02 s, a little
// more than one frame, because a run can only happen on a frame.
TEST_F(TimingTest, AMemberFunctionRunsOnItsIntervalWithTheTimeSinceItsLastRun) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.25f);
    advance(1.0);
    ASSERT_EQ(t->ticks, 4);
    EXPECT_NEAR(t->times[0], 0.25, 1e-4);
    EXPECT_NEAR(t->times[3], 1.0, 1e-4);
    for (float dt : t->dts) EXPECT_NEAR(dt, 0.25, 0.02);
}

TEST_F(TimingTest, SchedulingTwiceDoesNotRunTwiceButTakesTheNewInterval) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.5f);
    // A second registration next to the first would give 4 runs in the first second instead of 2.
    // The new interval then adds 9 or 10 runs in the next second, depending on where the change
    // falls between frames.
    t->schedule(&Ticker::tick, 0.5f);
    advance(1.0);
    EXPECT_EQ(t->ticks, 2);
    t->schedule(&Ticker::tick, 0.1f);
    advance(1.0);
    EXPECT_GE(t->ticks, 11);
    EXPECT_LE(t->ticks, 12);
    EXPECT_TRUE(t->isScheduled(&Ticker::tick));
    EXPECT_FALSE(t->isScheduled(&Ticker::other));
}

TEST_F(TimingTest, UnscheduleStopsOnlyThatFunction) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.1f);
    t->schedule(&Ticker::other, 0.1f);
    advance(0.3);
    // Both functions have run 3 times by now. They belong to the same node and have the same
    // interval, so only the function pointer tells them apart.
    t->unschedule(&Ticker::tick);
    advance(0.3);
    EXPECT_EQ(t->ticks, 3);
    EXPECT_EQ(t->others, 6);
    EXPECT_FALSE(t->isScheduled(&Ticker::tick));
}

TEST_F(TimingTest, ARunsAtMostOncePerFrameWhateverTheInterval) {
    // A 0.01 s tick in frames of 1/60 s runs once a frame: 60 times in a second, not 100,
    // and a long frame does not cause a burst afterwards.
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::tick, 0.01f);
    advance(1.0);
    EXPECT_EQ(t->ticks, 60);
    // This frame spans 200 intervals and still gives one run, the 61st.
    Director::instance().mainLoop(2.0);
    EXPECT_EQ(t->ticks, 61);
    frame();
    EXPECT_EQ(t->ticks, 61) << "no catching up on an empty frame";
}

TEST_F(TimingTest, TheTimesGivenToAShortTickAddUpToTheTimeThatPassed) {
    // A 0.01 s tick in frames that are no whole number of intervals: each run is told the
    // time since the previous one, so a countdown made of them keeps to the clock.
    for (double frameSeconds : {1.0 / 60, 1.0 / 30, 0.004, 0.025}) {
        SCOPED_TRACE(frameSeconds);
        Ticker* t = Ticker::create();
        scene->addChild(t);
        t->schedule(&Ticker::tick, 0.01f);
        // Adding 0.5 rounds to the nearest count, such as 600 for 1/60 s; plain truncation could
        // lose a frame when the quotient falls just below a whole number.
        for (int i = 0; i < static_cast<int>(10.0 / frameSeconds + 0.5); ++i) Director::instance().mainLoop(frameSeconds);
        double suma = 0;
        for (float dt : t->dts) suma += dt;
        // The time since the last run has not been reported to the ticker yet, so the sum may lack
        // up to one frame or one interval, whichever is longer.
        EXPECT_NEAR(suma, 10.0, std::max(frameSeconds, 0.01) + 1e-3);
        t->removeFromParent();
    }
}

TEST_F(TimingTest, RepeatAndDelayCountTheRuns) {
    struct Case {
        float interval;
        unsigned repeat;
        float delay;
        std::vector<double> at;
    };
    // The repeat count gives the runs after the first, so 2 means three runs. A delay takes the
    // place of the first interval: 0.1 s with a delay of 0.5 s first runs at 0.5 s, not 0.6 s.
    // Without a delay the first run comes one interval in.
    const std::vector<Case> cases = {
        {0.1f, 2, 0.5f, {0.5, 0.6, 0.7}},
        {0.2f, 0, 0.0f, {0.2}},
        {0.25f, 1, 0.0f, {0.25, 0.5}},
        {0.0f, 0, 0.3f, {0.3}},
    };
    for (const Case& c : cases) {
        // The expected times are absolute, so each case needs a fresh clock and a new scene. The
        // fixture's own scene and node must not be used after this.
        Director::instance().reset();
        Scene* s = Scene::create();
        Director::instance().runWithScene(s);
        std::vector<double> at;
        s->schedule([&](float) { at.push_back(now()); }, c.interval, c.repeat, c.delay, "k");
        advance(3);
        ASSERT_EQ(at.size(), c.at.size()) << "interval " << c.interval << " repeat " << c.repeat;
        for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], c.at[i], 1.0 / 60 + 1e-9);
        EXPECT_FALSE(s->isScheduled("k"));
    }
}

TEST_F(TimingTest, ScheduleOnceAndUpdateAndAFunctionThatUnschedulesItself) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    int once = 0, self = 0;
    t->scheduleOnce([&](float) { ++once; }, 0.2f, "once");
    t->schedule(
        [&](float) {
            // The function removes itself while the scheduler is running it, and must not be
            // called in the fourth frame.
            if (++self == 3) t->unschedule("self");
        },
        "self");
    t->scheduleUpdate();
    // Ten frames are about 0.167 s, still short of 0.2 s. The advance after them adds 6 more
    // frames, which passes 0.2 s and brings the updates to 16.
    frames(10);
    EXPECT_EQ(once, 0);
    advance(0.1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(self, 3);
    EXPECT_EQ(t->updates, 16);
    t->unscheduleUpdate();
    frames(2);
    EXPECT_EQ(t->updates, 16);
}

TEST_F(TimingTest, FunctionsWithoutANodeRunWheneverTheDirectorRuns) {
    int calls = 0;
    // With no node as target, no removal from the tree would end this function. It has to be
    // unscheduled by the same name and null target, and before the counter it refers to goes out
    // of scope.
    Director::instance().getScheduler()->schedule([&](float) { ++calls; }, nullptr, 0.5f, kRepeatForever, 0, "global");
    advance(1.0);
    EXPECT_EQ(calls, 2);
    Director::instance().getScheduler()->unschedule("global", nullptr);
    advance(1.0);
    EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------- frame animation

TEST_F(TimingTest, AnimateShowsEachFrameForItsDelayAndCanRestoreTheFirstImage) {
    // This local hides the fixture's frames() helper, so the test moves time with advance() alone.
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(SpriteFrame::create("f" + std::to_string(i), "", Rect(i * 10.0f, 0, 10, 10)));
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create("rest", "", Rect(0, 0, 20, 20)));
    scene->addChild(s);
    // Four images of 0.1 s shown twice make 0.8 s, which is the length of the loop below. Each
    // sample is taken 0.05 s into an image, away from the moment of change.
    Animation* anim = Animation::createWithSpriteFrames(frames, 0.1f, 2);
    anim->setRestoreOriginalFrame(true);
    bool ended = false;
    s->runAction(Sequence::create(Animate::create(anim), CallFunc::create([&] { ended = true; })));
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        advance(0.05);
        seen.push_back(s->getFrameName());
        advance(0.05);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f0", "f1", "f2", "f3"}));
    EXPECT_TRUE(ended);
    EXPECT_EQ(s->getFrameName(), "rest");
    // The animation's images are 10 by 10, so a size of 20 by 20 shows that the content size was
    // restored together with the image.
    EXPECT_EQ(s->getContentSize(), Size(20, 20));
}

TEST_F(TimingTest, AnimateForeverLoopsAndStopsWithItsNode) {
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(SpriteFrame::create("c" + std::to_string(i), "", Rect(0, 0, 5, 5)));
    Sprite* s = Sprite::create();
    scene->addChild(s);
    s->runAction(RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(frames, 0.1f))));
    // Two full loops take 0.6 s, and 0.15 s into the third lies in the middle of the second
    // image's turn.
    advance(0.75);
    EXPECT_EQ(s->getFrameName(), "c1");  // 0.7 s into a 0.3 s loop: 0.1 s in
    s->removeFromParent();  // with clean-up: nothing is left running for it
    // This counts targets in the whole action manager, and the sprite is the only node given an
    // action here, so zero means that its removal also ended the endless action.
    EXPECT_EQ(Director::instance().getActionManager()->targetCount(), 0u);
}

}  // namespace
