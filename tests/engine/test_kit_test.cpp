// The engine fixture itself: each test starts clean and the player-like helpers do what
// a player would.
#include <gtest/gtest-spi.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "eng/edit_box.h"
#include "eng/http_client.h"
#include "platform/java_bridge.h"
#include "support/engine_test.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"

using namespace eng;

namespace {

// A screen with two buttons and a label, each button answering taps inside itself.
class DemoScreen : public Layer {
public:
    // The layer is autoreleased and then held by the scene, so the caller gets one scene to hand
    // to the director.
    static Scene* createScene() {
        Scene* s = Scene::create();
        auto* l = new DemoScreen();
        l->init();
        l->autorelease();
        s->addChild(l);
        return s;
    }
    // The label is put over the play button at the same point with a higher z. It has no listener,
    // so a tap on it must reach the button beneath.
    bool init() override {
        if (!Layer::init()) return false;
        play = addButton("bt_jugar.png", 240, 520);
        menu = addButton("bt_menu.png", 240, 300);
        Label* label = Label::createWithSystemFont("Jugar", "Arial", 30);
        label->setPosition(240, 520);
        addChild(label, 1);
        auto* kl = EventListenerKeyboard::create();
        kl->onKeyReleased = [this](KeyCode k, Event*) {
            if (k == KeyCode::BACK) taps.push_back("back");
        };
        // Tied to the layer, so it works as part of this screen rather than for the whole program.
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(kl, this);
        return true;
    }
    // Adds a sprite with its own listener. The image name is captured by value because the
    // callback outlives the argument, which may be a temporary string.
    Sprite* addButton(const std::string& image, float x, float y) {
        Sprite* b = Sprite::create(image);
        b->setPosition(x, y);
        addChild(b);
        auto* l = EventListenerTouchOneByOne::create();
        // A touch that one button claims is not passed on to listeners behind it.
        l->setSwallowTouches(true);
        l->onTouchBegan = [this, image](Touch* t, Event* e) {
            Node* n = e->getCurrentTarget();
            // The touch is turned into the button's own space, where its corner is 0, 0, so one
            // test fits any place or anchor. The play button, 200 x 80 at 240, 520, answers from
            // 140 to 340 across and 480 to 560 up.
            const Vec2 p = n->convertToNodeSpace(t->getLocation());
            // Refusing the touch records nothing and leaves it for the other listeners.
            if (!Rect(0, 0, n->getContentSize().width, n->getContentSize().height).containsPoint(p)) return false;
            taps.push_back(image);
            return true;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, b);
        return b;
    }
    // One record for buttons and the back key, in the order they happened, so tests compare it as
    // a whole.
    std::vector<std::string> taps;
    Sprite* play = nullptr;
    Sprite* menu = nullptr;
};

class TestKitTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string res = writablePath() + "res/";
        for (auto [name, w, h] : {std::tuple<const char*, int, int>{"bt_jugar.png", 200, 80}, {"bt_menu.png", 100, 100}}) {
            std::filesystem::create_directories(res);
            std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 3, 200);
            stbi_write_png((res + name).c_str(), w, h, 3, px.data(), w * 3);
        }
        // The images lie directly in the root, so they are found by name without search folders.
        FileUtils::instance().setResourceRoot(res);
    }
};

TEST_F(TestKitTest, EachTestStartsClean) {
    EXPECT_EQ(runningScene(), nullptr);
    EXPECT_EQ(now(), 0);
    EXPECT_EQ(Device::language(), "es");
    EXPECT_EQ(Device::unixTime(), testkit::kStartUnixTime);
    EXPECT_TRUE(std::filesystem::is_directory(writablePath()));
    // Not empty because SetUp has just written the two button images there.
    EXPECT_TRUE(std::filesystem::is_empty(writablePath() + "res/") == false);
    EXPECT_EQ(SettingsStore::instance().size(), 0u);
    EXPECT_EQ(java.messages().size(), 0u);
    EXPECT_EQ(Director::instance().getEventDispatcher()->listenerCount(), 0u);
    // Every stream seeded: the same draws every run.
    for (Random::Stream s : {Random::Stream::Game, Random::Stream::Effects}) {
        // If the fixture seeded the stream, this first draw equals the first one after seeding
        // again. An earlier draw by the set-up would break the match.
        const std::uint32_t first = Random::draw(s);
        Random::seed(s, testkit::kSeed);
        EXPECT_EQ(Random::draw(s), first);
    }
}

TEST_F(TestKitTest, AdvanceRunsExactlyTheTimeAskedInWholeFrames) {
    Director::instance().runWithScene(Scene::create());
    advance(0.5);
    EXPECT_EQ(Director::instance().totalTimeMicros(), 500000);
    // Half a second is 30 frames, so a full frame is a sixtieth of a second.
    EXPECT_EQ(Director::instance().getTotalFrames(), 30u);
    // Less than a full frame still runs as one shorter frame, so the total lands on exactly 0.51
    // seconds and the count goes up by one.
    advance(0.01);
    EXPECT_EQ(Director::instance().totalTimeMicros(), 510000);
    EXPECT_EQ(Director::instance().getTotalFrames(), 31u);
    // Runs a frame without moving the clock, which lets pending work happen while the time stays
    // put.
    frame();
    EXPECT_EQ(Director::instance().totalTimeMicros(), 510000);
    advance(30);
    EXPECT_NEAR(now(), 30.51, 1e-9);
}

TEST_F(TestKitTest, TapsByImageAndTextHitWhatThePlayerSees) {
    Director::instance().runWithScene(DemoScreen::createScene());
    auto* screen = showing<DemoScreen>();
    ASSERT_NE(screen, nullptr);
    tapImage("bt_menu.png");
    tapText("Jugar");  // the label lies over the play button
    // The button is 80 high around 520, so its top edge is at 560 and this tap at 561 misses. The
    // record therefore has two play taps, from the label and from tapNode, and not three.
    tap(240, 520 + 41);  // just above the play button
    tapNode(screen->play);
    EXPECT_EQ(screen->taps, (std::vector<std::string>{"bt_menu.png", "bt_jugar.png", "bt_jugar.png"}));
}

TEST_F(TestKitTest, FindingSkipsHiddenNodesUnlessAsked) {
    Director::instance().runWithScene(DemoScreen::createScene());
    auto* screen = showing<DemoScreen>();
    screen->menu->setVisible(false);
    // Searches leave out hidden nodes unless the second argument asks for them, so a test cannot
    // take a hidden button for one the player sees.
    EXPECT_EQ(findByImage("bt_menu.png"), nullptr);
    EXPECT_EQ(findByImage("bt_menu.png", true), screen->menu);
    EXPECT_EQ(findByImage("bt_jugar.png"), screen->play);
    EXPECT_NE(findByText("Jugar"), nullptr);
    EXPECT_NE(findByTextContaining("uga"), nullptr);
    // findByText wants the whole text; the search by a part of it is the separate helper above.
    EXPECT_EQ(findByText("Jugar ahora"), nullptr);
    EXPECT_EQ(textsOnScreen(), (std::vector<std::string>{"Jugar"}));
    screen->setTag(-5555);
    EXPECT_EQ(findByTag(-5555), screen);
    EXPECT_EQ(findAllByImage("bt_jugar.png").size(), 1u);
}

TEST_F(TestKitTest, VisibleOnScreenMeansRunningShownOpaqueAndOnTheCanvas) {
    Director::instance().runWithScene(DemoScreen::createScene());
    auto* screen = showing<DemoScreen>();
    Sprite* b = screen->play;
    EXPECT_TRUE(isVisibleOnScreen(b));
    b->setOpacity(0);
    EXPECT_FALSE(isVisibleOnScreen(b));
    b->setOpacity(255);
    // The button is 80 high, so its lower edge is at 860, above the 800 of the canvas.
    b->setPosition(240, 900);  // waiting above the screen
    EXPECT_FALSE(isVisibleOnScreen(b));
    // Now it spans 740 to 820. Being partly on the canvas is enough to count as visible.
    b->setPosition(240, 780);
    EXPECT_TRUE(isVisibleOnScreen(b));
    // Hiding the layer must be enough, though the button's own flag and opacity still say it is
    // shown.
    screen->setVisible(false);
    EXPECT_FALSE(isVisibleOnScreen(b));
    EXPECT_FALSE(isVisibleOnScreen(Sprite::create("bt_menu.png"))) << "not in the running tree";
}

TEST_F(TestKitTest, ShowingNamesTheScreenOnlyOnceATransitionHasFinished) {
    Director::instance().runWithScene(Scene::create());
    Director::instance().replaceScene(TransitionSlideInR::create(0.2f, DemoScreen::createScene()));
    // Checked before a frame and after one: neither asking for the change nor the slide in
    // progress counts as the screen being shown.
    EXPECT_EQ(showing<DemoScreen>(), nullptr);
    frame();
    EXPECT_EQ(showing<DemoScreen>(), nullptr);
    EXPECT_NE(findByImage("bt_jugar.png"), nullptr) << "its nodes can be found while it slides in";
    advance(0.2);
    EXPECT_NE(showing<DemoScreen>(), nullptr);
}

TEST_F(TestKitTest, TheBackKeyAndTheLog) {
    Director::instance().runWithScene(DemoScreen::createScene());
    pressBack();
    EXPECT_EQ(showing<DemoScreen>()->taps, (std::vector<std::string>{"back"}));
    eng::log("enviamos al servidor %s", "{}");
    // Matching is by part of the line after the format has been filled in, so the start of the
    // message is enough.
    EXPECT_TRUE(logged("enviamos al servidor"));
    EXPECT_EQ(loggedCount("enviamos"), 1u);
    EXPECT_FALSE(logged("recibimos"));
    clearLog();
    EXPECT_TRUE(logLines().empty());
}

TEST_F(TestKitTest, BackgroundAndForegroundGoThroughTheApplication) {
    // Goes the way an application does: animation and director are stopped on the way out and
    // taken up again on return. The counters prove each call came once.
    struct App : Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {
            Director::instance().stopAnimation();
            Director::instance().pause();
            ++background;
        }
        void applicationWillEnterForeground() override {
            Director::instance().resume();
            Director::instance().startAnimation();
            ++foreground;
        }
        int background = 0, foreground = 0;
    } theApp;
    // The fixture keeps a plain pointer to this local object. It must be cleared before the object
    // goes out of scope; the checks in between are EXPECTs, so a failure still reaches that line.
    app = &theApp;
    goBackground();
    EXPECT_FALSE(Director::instance().isAnimating());
    goForeground();
    EXPECT_TRUE(Director::instance().isAnimating());
    EXPECT_EQ(theApp.background, 1);
    EXPECT_EQ(theApp.foreground, 1);
    app = nullptr;
}

TEST_F(TestKitTest, TheJavaDoubleIsTheBridgesJavaLayer) {
    // Sent through the real bridge, not through the double, so it also proves that the fixture has
    // connected the two.
    platform::JavaBridge::send("getUID");
    EXPECT_EQ(java.sent("getUID"), 1u);
}

// However quickly the server answered (here: before the frames even start), no frame
// delivers the answer; only settling does. A fast loopback answer on an idle machine and
// a slow one on a loaded machine then look the same to the test.
TEST_F(TestKitTest, AServerAnswerArrivesWhenTheTestSettlesNeverInAFrame) {
    ScriptedServer server;
    // The answer is chosen by the action name in the request body, the "accion" set below.
    server.on("x", R"({"correcto":"true"})");
    std::vector<std::string> seen;
    auto* r = new HttpRequest();
    r->setRequestType(HttpRequest::Type::POST);
    r->setUrl(server.url());
    r->setRequestData(R"({"accion":"x"})");
    r->setResponseCallback([&seen](HttpClient*, HttpResponse* resp) { seen.push_back(resp->responseText()); });
    HttpClient::getInstance()->send(r);
    // The test gives up its own reference right after sending; the client must hold the request
    // until the answer has been delivered.
    r->release();

    ASSERT_TRUE(HttpClient::getInstance()->waitForIdle(10)) << "the answer is back";
    frame();
    advance(2.0);
    EXPECT_TRUE(seen.empty()) << "frames alone deliver no answer";
    // An idle client can still have work pending: the answer has arrived, but it counts until its
    // callback has run.
    EXPECT_EQ(HttpClient::getInstance()->pending(), 1u);
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(seen, std::vector<std::string>{R"({"correcto":"true"})"});
}

TEST_F(TestKitTest, EveryFrameWorkRunsAfterEachFrameInTheOrderAdded) {
    Director::instance().runWithScene(Scene::create());
    std::vector<std::string> ran;
    std::vector<double> at;
    everyFrame([&] {
        ran.push_back("a");
        at.push_back(now());
        // Work added while the frame's work runs starts in this same frame.
        if (ran.size() == 1) everyFrame([&] { ran.push_back("b"); });
    });
    advance(2 * testkit::kFrame);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "a", "b"}));
    frame();
    frames(2);
    // Two frames by advance, one by frame and two by frames make five, each with an "a" and a "b".
    EXPECT_EQ(ran.size(), 10u);
    // It runs after the frame: the time it sees is the frame's end.
    ASSERT_EQ(at.size(), 5u);
    EXPECT_NEAR(at[0], testkit::kFrame, 1e-6);
    EXPECT_NEAR(at[1], 2 * testkit::kFrame, 1e-6);
    // The third run came from frame(), which adds no time, so it sees the same clock as the
    // second.
    EXPECT_NEAR(at[2], 2 * testkit::kFrame, 1e-6);
}

// Two edit boxes as a log-in screen has them; every event of the boxes is recorded.
class EditBoxKitTest : public TestKitTest {
protected:
    void SetUp() override {
        TestKitTest::SetUp();
        Scene* s = Scene::create();
        usuario = addBox(s, "Usuario", 240, 500, 5);
        clave = addBox(s, "Clave", 240, 400, 0);
        oculta = addBox(s, "Oculta", 240, 300, 0);
        oculta->setVisible(false);
        // The boxes are in place before the scene starts, and one frame is run so that tests begin
        // on a screen already shown.
        Director::instance().runWithScene(s);
        frame();
    }
    EditBox* addBox(Scene* s, const char* placeholder, float x, float y, int maxLength) {
        EditBox* e = EditBox::create(Size(300, 50), "");
        e->setPlaceHolder(placeholder);
        e->setMaxLength(maxLength);
        e->setPosition(x, y);
        EditBox::Listener l;
        // Copied into a string of its own, which each callback then captures by value, as they run
        // long after this function has returned.
        const std::string name = placeholder;
        l.editingDidBegin = [this, name](EditBox*) { heard.push_back(name + " abre"); };
        l.textChanged = [this, name](EditBox*, const std::string& t) { heard.push_back(name + " \"" + t + "\""); };
        l.editingDidEnd = [this, name](EditBox*) { heard.push_back(name + " cierra"); };
        l.returnPressed = [this, name](EditBox*) { heard.push_back(name + " intro"); };
        e->setListener(std::move(l));
        s->addChild(e);
        return e;
    }
    EditBox* usuario = nullptr;
    EditBox* clave = nullptr;
    EditBox* oculta = nullptr;
    // One list for all the boxes, with the placeholder in front of each event, so both the order
    // and the box it came from can be checked.
    std::vector<std::string> heard;
};

TEST_F(EditBoxKitTest, FindsTheBoxByItsPlaceholderAndTypesAsTheKeyboardDoes) {
    EXPECT_EQ(findEditBox("Usuario"), usuario);
    EXPECT_EQ(findEditBox("Clave"), clave);
    EXPECT_EQ(findEditBox("Oculta"), nullptr);
    EXPECT_EQ(findEditBox("Oculta", true), oculta);
    EXPECT_EQ(findEditBox("usuario"), nullptr) << "the placeholder is matched exactly";

    // The keyboard opens, the characters go in one typing at a time, up to the maximum.
    EXPECT_EQ(typeInto("Usuario", "anabel"), usuario);
    EXPECT_EQ(usuario->getText(), "anabe");
    EXPECT_TRUE(usuario->isKeyboardOpen());
    // The box is full, so nothing changes and no text event is recorded.
    typeInto("Usuario", "z");
    EXPECT_EQ(usuario->getText(), "anabe");
    // Still found by its placeholder once it shows a text.
    EXPECT_EQ(clearEditBox("Usuario"), usuario);
    EXPECT_EQ(usuario->getText(), "");
    typeInto("Usuario", "\xc3\xb1u");  // a two-byte letter counts as one
    EXPECT_EQ(pressReturnIn("Usuario"), usuario);
    EXPECT_FALSE(usuario->isKeyboardOpen());
    // The keyboard opens once, though the box is typed into three times. Clearing deletes from the
    // end, one character and one event at a time. Return first closes the keyboard and is reported
    // after that.
    EXPECT_EQ(heard, (std::vector<std::string>{"Usuario abre", "Usuario \"anabe\"", "Usuario \"anab\"",
                                               "Usuario \"ana\"", "Usuario \"an\"", "Usuario \"a\"",
                                               "Usuario \"\"", "Usuario \"\xc3\xb1u\"", "Usuario cierra",
                                               "Usuario intro"}));
    EXPECT_EQ(clave->getText(), "");
}

TEST_F(EditBoxKitTest, ABoxThatIsNotThereFailsTheTestClearly) {
    // Each helper is aimed at a box it cannot find: one that is hidden and two that do not exist.
    // The name is kept beside the call because the failure message must contain it.
    const std::vector<std::pair<const char*, std::function<void(EditBoxKitTest&)>>> helpers = {
        {"typeInto", [](EditBoxKitTest& t) { t.typeInto("Oculta", "x"); }},
        {"clearEditBox", [](EditBoxKitTest& t) { t.clearEditBox("Nada"); }},
        {"pressReturnIn", [](EditBoxKitTest& t) { t.pressReturnIn("Nada"); }},
    };
    for (const auto& [name, use] : helpers) {
        SCOPED_TRACE(name);
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            // The failure is caught by the reporter above and does not fail this test. The block
            // ends right after, so the checks below report normally again.
            use(*this);
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(name), std::string::npos);
    }
    // A failed helper must have no side effects: no text in the hidden box and no event from any
    // box.
    EXPECT_EQ(oculta->getText(), "");
    EXPECT_TRUE(heard.empty());
}

}  // namespace
