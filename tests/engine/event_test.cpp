// Touches reach the topmost visible listener first and stop there when it swallows; keys
// and named custom events reach their listeners; dispatch stays safe when handlers change
// the tree or the listeners meanwhile.
#include <string>
#include <vector>

#include "support/engine_test.h"

using namespace eng;

namespace {

// Fixture with a running scene and a record of who heard what. The handlers of button() append the
// button's name to heard, plus a colon and the phase for anything after the first contact, so
// comparing one list checks both the recipients and their order.
class EventTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        dispatcher = Director::instance().getEventDispatcher();
    }

    // A 100 x 100 square centred at (x, y) under `parent`, with a touch listener that
    // records its name, claims touches inside its own rectangle (tested in its node space,
    // as every button does) and swallows or not.
    Sprite* button(Node* parent, const std::string& name, float x, float y, int z = 0, bool swallow = true,
                   bool hitTest = true) {
        // Nodes are placed by their centre here, so a button at (240, 400) covers 190 to 290
        // across and 350 to 450 up.
        Sprite* s = Sprite::create();
        s->setContentSize(Size(100, 100));
        s->setPosition(x, y);
        s->setName(name);
        parent->addChild(s, z);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, hitTest](Touch* t, Event* e) {
            Node* target = e->getCurrentTarget();
            const Vec2 p = target->convertToNodeSpace(t->getLocation());
            const Size sz = target->getContentSize();
            // Refusing leaves the touch to the listeners further back and means no move or end
            // arrives for it. With hitTest off, the button claims a touch wherever it lands.
            if (hitTest && !Rect(0, 0, sz.width, sz.height).containsPoint(p)) return false;
            heard.push_back(name);
            return true;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { heard.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { heard.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { heard.push_back(name + ":cancelled"); };
        // Tying the listener to the sprite lets its place in the tree decide the order, and makes
        // the sprite the event's current target, which onTouchBegan relies on.
        dispatcher->addEventListenerWithSceneGraphPriority(l, s);
        return s;
    }

    Scene* scene = nullptr;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

// One arrangement of buttons and the names that must hear a tap on it. The builder is a plain
// function pointer, so its lambda cannot capture anything and receives the fixture and the scene
// as arguments.
struct OrderCase {
    const char* name;
    void (*build)(EventTest&, Scene*);
    Heard expected;  // who hears a tap at (240, 400), front to back
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// Makes button() public, since the builder lambdas stand outside the class and could not reach a
// protected member. Their cast from EventTest is valid because the object passed in is this
// fixture.
class TouchOrder : public EventTest, public ::testing::WithParamInterface<OrderCase> {
public:
    using EventTest::button;
};

TEST_P(TouchOrder, ATapReachesTheFrontmostVisibleListener) {
    const OrderCase& c = GetParam();
    c.build(*this, scene);
    tap(240, 400);
    // A tap also leaves entries such as "high:ended" in heard. Dropping names with a colon keeps
    // just the order in which the touch was claimed.
    Heard began;
    for (const auto& h : heard)
        if (h.find(':') == std::string::npos) began.push_back(h);
    EXPECT_EQ(began, c.expected) << c.name;
}

// In these cases the buttons overlap at the tapped point unless noted, so the order and the
// visibility rules alone decide who hears it. The last argument turns the case name into part of
// the test name, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchOrder,
    ::testing::Values(
        OrderCase{"higher_z_in_front",
                  [](EventTest& fx, Scene* root) {
                      // The front button is added first, so insertion order alone would give the
                      // wrong answer.
                      static_cast<TouchOrder&>(fx).button(root, "high", 240, 400, 5);
                      static_cast<TouchOrder&>(fx).button(root, "low", 240, 400, 1);
                  },
                  {"high"}},
        OrderCase{"later_sibling_in_front_at_equal_z",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "first", 240, 400);
                      static_cast<TouchOrder&>(fx).button(root, "second", 240, 400);
                  },
                  {"second"}},
        OrderCase{"child_in_front_of_parent",
                  [](EventTest& fx, Scene* root) {
                      // A child's position counts from its parent's lower left corner, so (50, 50)
                      // is the middle of the 100 x 100 parent and the two squares coincide at
                      // (240, 400).
                      Sprite* parent = static_cast<TouchOrder&>(fx).button(root, "parent", 240, 400, 3);
                      static_cast<TouchOrder&>(fx).button(parent, "child", 50, 50);
                  },
                  {"child"}},
        OrderCase{"negative_z_child_behind_parent",
                  [](EventTest& fx, Scene* root) {
                      Sprite* parent = static_cast<TouchOrder&>(fx).button(root, "parent", 240, 400);
                      // A z below zero puts the child behind its own parent, whatever the order in
                      // which they were added.
                      static_cast<TouchOrder&>(fx).button(parent, "under", 50, 50, -1);
                  },
                  {"parent"}},
        OrderCase{"hidden_node_skipped",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "back", 240, 400);
                      // Added last, this button would be in front if it were visible.
                      static_cast<TouchOrder&>(fx).button(root, "hidden", 240, 400)->setVisible(false);
                  },
                  {"back"}},
        OrderCase{"hidden_ancestor_skipped",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "back", 240, 400);
                      Layer* layer = Layer::create();
                      root->addChild(layer, 10);
                      static_cast<TouchOrder&>(fx).button(layer, "inHiddenLayer", 240, 400);
                      // The button itself stays visible and, through its layer's z of 10, would
                      // come first; hiding the ancestor is enough to silence it.
                      layer->setVisible(false);
                  },
                  {"back"}},
        OrderCase{"not_swallowing_passes_on",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "back", 240, 400);
                      // The front button claims the tap without swallowing it, so the one behind
                      // hears it too, and second.
                      static_cast<TouchOrder&>(fx).button(root, "front", 240, 400, 1, false);
                  },
                  {"front", "back"}},
        OrderCase{"refusing_passes_on",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "hit", 240, 400);
                      // This square covers 350 to 450 across and 650 to 750 up, so its handler
                      // returns false for (240, 400) and the tap goes on to the next listener.
                      static_cast<TouchOrder&>(fx).button(root, "missed", 400, 700, 1);  // the tap is outside it
                  },
                  {"hit"}},
        OrderCase{"node_outside_the_running_scene_skipped",
                  [](EventTest& fx, Scene* root) {
                      static_cast<TouchOrder&>(fx).button(root, "shown", 240, 400);
                      Node* loose = Node::create();
                      // No parent holds this node, so it is retained while the button is added.
                      // The autorelease gives that reference back without deleting the node on the
                      // spot. Its button has z 99 and would win if nodes outside the running scene
                      // counted.
                      loose->retain();
                      static_cast<TouchOrder&>(fx).button(loose, "loose", 240, 400, 99);
                      loose->autorelease();
                  },
                  {"shown"}}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

TEST_F(EventTest, TheListenerThatClaimedATouchGetsItsMovesAndItsEnd) {
    button(scene, "back", 240, 400);
    // The front button does not swallow, so both buttons claim the same touch, and both must then
    // get its move and its end, front first.
    button(scene, "front", 240, 400, 1, false);
    touchDown(240, 400);
    touchMove(250, 410);
    touchUp(250, 410);
    EXPECT_EQ(heard, (Heard{"front", "back", "front:moved", "back:moved", "front:ended", "back:ended"}));

    heard.clear();
    // This one swallows and lies in front of the two others, so they hear neither the new touch
    // nor its cancellation.
    button(scene, "top", 240, 400, 9);
    touchDown(240, 400);
    touchCancel(240, 400);
    EXPECT_EQ(heard, (Heard{"top", "top:cancelled"}));
}

TEST_F(EventTest, ATouchNobodyClaimedEndsUnheard) {
    button(scene, "far", 50, 50);
    touchDown(400, 700);
    // The finger moves onto the button, but claiming happens only at the first contact: a touch
    // that began elsewhere is not handed over later.
    touchMove(50, 50);
    touchUp(50, 50);
    EXPECT_TRUE(heard.empty());
}

TEST_F(EventTest, TouchLocationsAreInDesignCoordinates) {
    Vec2 start, previous, at;
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        at = t->getLocation();
    };
    // A fixed-priority listener has no node to be hit, and this one claims every touch, so the
    // move handler runs for the points below.
    dispatcher->addEventListenerWithFixedPriority(l, -1);
    touchDown(10, 20);
    touchMove(30, 40);
    // A second move is needed to tell the values apart: the start stays at (10, 20) while the
    // previous point advances to (30, 40).
    touchMove(35, 45);
    touchUp(35, 45);
    EXPECT_EQ(start, Vec2(10, 20));
    EXPECT_EQ(previous, Vec2(30, 40));
    EXPECT_EQ(at, Vec2(35, 45));
}

TEST_F(EventTest, ClonesOnSeveralButtonsEachTestTheirOwnNode) {
    // One listener made once and cloned onto three buttons, as screens do; each clone
    // knows its node through the event's current target.
    std::vector<std::string> hits;
    auto* proto = EventListenerTouchOneByOne::create();
    proto->setSwallowTouches(true);
    proto->onTouchBegan = [&](Touch* t, Event* e) {
        Node* b = e->getCurrentTarget();
        const Vec2 p = b->convertToNodeSpace(t->getLocation());
        if (!Rect(0, 0, b->getContentSize().width, b->getContentSize().height).containsPoint(p)) return false;
        hits.push_back(b->getName());
        return true;
    };
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::create();
        s->setContentSize(Size(80, 40));
        // The centres fall at 100, 220 and 340. With a size of 80 x 40, a covers 60 to 140 across,
        // b covers 180 to 260, c covers 300 to 380, and all three cover 280 to 320 up.
        s->setPosition(100.0f + 120 * i, 300);
        s->setName(names[i]);
        scene->addChild(s);
        // A listener can be registered once, so the first button takes the prototype and the
        // others take copies. A copy made after the prototype was registered is still free to be
        // registered itself.
        dispatcher->addEventListenerWithSceneGraphPriority(i == 0 ? proto : proto->clone(), s);
    }
    tap(340, 300);
    tap(100, 319);  // inside a, near its top edge
    tap(100, 321);  // just above a
    tap(160, 300);  // between a and b
    EXPECT_EQ(hits, (std::vector<std::string>{"c", "a"}));
}

TEST_F(EventTest, ARegisteredListenerCannotBeRegisteredAgain) {
    Sprite* a = button(scene, "a", 240, 400);
    auto listeners = dispatcher->listenersForTarget(a);
    ASSERT_EQ(listeners.size(), 1u);
    Sprite* b = Sprite::create();
    scene->addChild(b);
    // The second registration is refused with a log line, and the listener stays with its first
    // node; b ends up with none.
    dispatcher->addEventListenerWithSceneGraphPriority(listeners[0], b);
    EXPECT_TRUE(logged("registered already"));
    EXPECT_TRUE(dispatcher->listenersForTarget(b).empty());
}

TEST_F(EventTest, FixedPrioritiesComeBeforeAndAfterTheSceneGraph) {
    std::vector<std::string> order;
    auto make = [&](const std::string& name) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&order, name](Touch*, Event*) {
            order.push_back(name);
            // Refusing the touch keeps it moving, so the single tap passes through the five
            // listeners and records their whole order.
            return false;
        };
        return l;
    };
    Node* n = Node::create();
    scene->addChild(n);
    // Registered out of order on purpose, so the result shows sorting by priority: negative
    // numbers first, lowest in front, then the scene graph, then the positive ones.
    dispatcher->addEventListenerWithFixedPriority(make("+5"), 5);
    dispatcher->addEventListenerWithSceneGraphPriority(make("graph"), n);
    dispatcher->addEventListenerWithFixedPriority(make("-1"), -1);
    dispatcher->addEventListenerWithFixedPriority(make("-7"), -7);
    dispatcher->addEventListenerWithFixedPriority(make("+1"), 1);
    tap(1, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"-7", "-1", "graph", "+1", "+5"}));
}

TEST_F(EventTest, AHandlerMayRemoveNodesAndListenersMidDispatch) {
    // The front button removes itself and the one behind it (with clean-up) and claims
    // nothing: nobody else hears the touch, nothing is called on freed memory.
    Sprite* back = button(scene, "back", 240, 400);
    Sprite* front = Sprite::create();
    front->setContentSize(Size(100, 100));
    front->setPosition(240, 400);
    scene->addChild(front, 1);
    int frontCalls = 0;
    auto* l = EventListenerTouchOneByOne::create();
    // The pointers are captured by value and used just once: after the first tap both nodes are
    // out of the tree and the handler must not run again. That is what the second tap checks
    // through frontCalls.
    l->onTouchBegan = [&, back, front](Touch*, Event*) {
        ++frontCalls;
        back->removeFromParent();
        front->removeFromParent();
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(l, front);
    tap(240, 400);
    EXPECT_EQ(frontCalls, 1);
    EXPECT_TRUE(heard.empty());
    // Removing the nodes must also drop their listeners, even though one of them was running at
    // that moment.
    EXPECT_EQ(dispatcher->listenerCount(), 0u);
    tap(240, 400);
    EXPECT_EQ(frontCalls, 1);
}

TEST_F(EventTest, AListenerAddedDuringDispatchHearsOnlyTheNextTouch) {
    int late = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        auto* added = EventListenerTouchOneByOne::create();
        added->onTouchBegan = [&](Touch*, Event*) { return ++late > 0; };
        // Priority 10 comes after the -10 of the running listener, so the new one would still be
        // reached by this same touch if additions took effect at once.
        dispatcher->addEventListenerWithFixedPriority(added, 10);
        // Removes itself while it runs, so that the second tap does not add yet another listener.
        dispatcher->removeEventListener(l);
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(l, -10);
    tap(0, 0);
    EXPECT_EQ(late, 0);
    tap(0, 0);
    EXPECT_EQ(late, 1);
}

TEST_F(EventTest, AClaimedTouchWhoseNodeGoesAwayEndsQuietly) {
    Sprite* b = button(scene, "b", 240, 400);
    touchDown(240, 400);
    // The node leaves between the first contact and the release. Its listener goes with it, so no
    // "b:ended" follows and the release must not reach a node that is gone.
    b->removeFromParent();
    touchUp(240, 400);
    EXPECT_EQ(heard, (Heard{"b"}));
}

TEST_F(EventTest, RemovalWithCleanupTakesTheListenersOfTheWholeSubtree) {
    Layer* popup = Layer::create();
    scene->addChild(popup, 100);
    button(popup, "ok", 240, 400);
    button(popup, "cancel", 240, 200);
    EXPECT_EQ(dispatcher->listenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 2u);
    // The listeners belong to the buttons, not to the popup, so reaching zero proves that the
    // clean-up goes down the subtree.
    popup->removeFromParentAndCleanup(true);
    EXPECT_EQ(dispatcher->listenerCount(), 0u);

    // Without clean-up the listeners stay, unheard while the node is out of the tree.
    Layer* kept = Layer::create();
    // Taking the layer out of the scene gives up the scene's reference; this one keeps the layer
    // alive until it is added again. The release at the end balances it.
    kept->retain();
    scene->addChild(kept);
    button(kept, "k", 240, 400);
    kept->removeFromParentAndCleanup(false);
    tap(240, 400);
    EXPECT_TRUE(heard.empty());
    // Nothing is registered again here: the listener kept its place and hears touches as soon as
    // its node is back in the running scene.
    scene->addChild(kept);
    tap(240, 400);
    EXPECT_EQ(heard, (Heard{"k", "k:ended"}));
    kept->release();
}

TEST_F(EventTest, DisabledListenersHearNothing) {
    Sprite* b = button(scene, "b", 240, 400);
    // A disabled listener stays registered but is passed over.
    dispatcher->listenersForTarget(b)[0]->setEnabled(false);
    tap(240, 400);
    EXPECT_TRUE(heard.empty());
}

// ---------------------------------------------------------------- keys

TEST_F(EventTest, TheBackKeyArrivesAsPressedThenReleasedWithCodeSix) {
    std::vector<std::string> keys;
    Layer* screen = Layer::create();
    scene->addChild(screen);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back("pressed " + std::to_string(static_cast<int>(k))); };
    kl->onKeyReleased = [&](KeyCode k, Event* e) {
        keys.push_back("released " + std::to_string(static_cast<int>(k)));
        EXPECT_EQ(e->getCurrentTarget(), screen);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(kl, screen);
    pressBack();
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed 6", "released 6"}));
    // The two names share one code, so a handler that tests for either of them reacts to the
    // Android back key.
    EXPECT_EQ(KeyCode::BACK, KeyCode::ESCAPE);
}

TEST_F(EventTest, EveryRunningKeyListenerHearsAKeyAndAHiddenScreenStillDoes) {
    int heardBy = 0;
    for (int i = 0; i < 3; ++i) {
        Layer* l = Layer::create();
        scene->addChild(l);
        // Hiding a node silences its touches but not its keys, so a covered or hidden screen must
        // decide for itself whether to act on the back key.
        if (i == 1) l->setVisible(false);
        auto* kl = EventListenerKeyboard::create();
        kl->onKeyReleased = [&](KeyCode, Event*) { ++heardBy; };
        dispatcher->addEventListenerWithSceneGraphPriority(kl, l);
    }
    Layer* gone = Layer::create();
    gone->retain();
    auto* kl = EventListenerKeyboard::create();
    // Adding 100 makes a wrong call stand out: 103 instead of 3 would mean that a layer outside
    // the running scene had heard the key.
    kl->onKeyReleased = [&](KeyCode, Event*) { heardBy += 100; };
    dispatcher->addEventListenerWithSceneGraphPriority(kl, gone);
    pressBack();
    EXPECT_EQ(heardBy, 3);
    gone->release();
}

TEST_F(EventTest, AKeyHandlerThatReplacesTheSceneIsSafe) {
    Layer* screen = Layer::create();
    scene->addChild(screen);
    auto* kl = EventListenerKeyboard::create();
    kl->onKeyReleased = [&](KeyCode, Event*) {
        // The handler removes the very node that its listener is tied to, so the dispatcher has to
        // keep the listener alive until the call returns.
        screen->removeFromParent();
        Director::instance().replaceScene(Scene::create());
    };
    dispatcher->addEventListenerWithSceneGraphPriority(kl, screen);
    pressBack();
    // One frame lets the director put the new scene on show. The key pressed after that must find
    // no trace of the removed screen's listener.
    frame();
    EXPECT_NE(runningScene(), scene);
    pressBack();
}

// ---------------------------------------------------------------- custom events

TEST_F(EventTest, ACustomEventCarriesItsValueToTheListenersOfItsName) {
    Value got;
    int others = 0;
    Layer* screen = Layer::create();
    scene->addChild(screen);
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("partida_real_amigo", [&](EventCustom* e) { got = e->getValue(); }), screen);
    dispatcher->addCustomEventListener("otro", [&](EventCustom*) { ++others; });
    ValueMap friendInfo{{"nombre", Value("Ana")}, {"idFB", Value("123")}, {"idioma", Value("es")}};
    dispatcher->dispatchCustomEvent("partida_real_amigo", Value(friendInfo));
    ASSERT_TRUE(got.isMap());
    EXPECT_EQ(got.asMap().at("nombre").asString(), "Ana");
    EXPECT_EQ(got.asMap().at("idioma").asString(), "es");
    EXPECT_EQ(others, 0);
}

TEST_F(EventTest, ACustomEventMayCarryAPointerOrAText) {
    int payload = 7;
    void* gotData = nullptr;
    std::string gotText;
    dispatcher->addCustomEventListener("p", [&](EventCustom* e) { gotData = e->getUserData(); });
    dispatcher->addCustomEventListener("t", [&](EventCustom* e) { gotText = e->getValue().asString(); });
    dispatcher->dispatchCustomEvent("p", &payload);
    dispatcher->dispatchCustomEvent("t", "hola");
    // A null pointer must be delivered as well: it overwrites the address left by the first
    // dispatch. The third dispatch then brings the address back, which shows that the listener
    // still works.
    dispatcher->dispatchCustomEvent("p", nullptr);
    EXPECT_EQ(gotData, nullptr);
    dispatcher->dispatchCustomEvent("p", &payload);
    EXPECT_EQ(gotData, &payload);
    EXPECT_EQ(gotText, "hola");
}

TEST_F(EventTest, CustomListenersGoWithTheirNodeOrByName) {
    int heardCount = 0;
    Layer* screen = Layer::create();
    scene->addChild(screen);
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("e", [&](EventCustom*) { ++heardCount; }), screen);
    dispatcher->addCustomEventListener("e", [&](EventCustom*) { heardCount += 10; });
    dispatcher->dispatchCustomEvent("e");
    // The listener tied to the screen adds 1 and the free one adds 10, so the total tells who was
    // called: 11 for both, then 21 once the screen has gone and only the free one answers.
    EXPECT_EQ(heardCount, 11);
    screen->removeFromParent();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(heardCount, 21);
    dispatcher->removeCustomEventListeners("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(heardCount, 21);
}

TEST_F(EventTest, ACustomHandlerMayRemoveItsOwnAndOtherListeners) {
    int first = 0, second = 0;
    EventListenerCustom* b = nullptr;
    // Both pointers are captured by reference because neither has its final value yet when the
    // lambda is made; they are set by the time the first event is dispatched.
    EventListenerCustom* a = dispatcher->addCustomEventListener("e", [&](EventCustom*) {
        ++first;
        dispatcher->removeEventListener(a);
        // The second listener is next in line for this same event, so removing it here must take
        // effect at once; second staying at 0 proves it.
        dispatcher->removeEventListener(b);
    });
    b = dispatcher->addCustomEventListener("e", [&](EventCustom*) { ++second; });
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(EventTest, CustomEventsStillArriveDuringATransition) {
    int heardCount = 0;
    dispatcher->addCustomEventListener("e", [&](EventCustom*) { ++heardCount; });
    Director::instance().replaceScene(TransitionFade::create(0.5f, Scene::create(), Color3B::BLACK));
    // Runs one frame so that the half-second fade is under way, and not finished, when the event
    // is sent.
    frame();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(heardCount, 1);
}

}  // namespace
