/*
 * Checks the exchange between the game and the Java layer, in both directions. Callbacks are
 * registered by name under a group and tied to a node; an answer is queued and reaches its
 * callback when the main queue next runs, provided the node and the registration are still there.
 * Messages the other way go to a Java layer that can be replaced, here by a recording double and
 * in the last test by the host's own. Bridge, queue and log are shared by the whole process, so
 * the fixture cleans them around each test. A typical test registers, answers, runs one frame and
 * then looks at what the screen got.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eng/device.h"
#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/ref.h"
#include "platform/host_java_layer.h"
#include "platform/java_bridge.h"
#include "support/java_layer_double.h"

namespace {

using eng::Value;
using eng::ValueMap;
using platform::JavaBridge;

// A stand-in for a screen: anything the bridge can hold a lifetime guard of.
struct Screen : eng::Ref {
    std::vector<std::pair<std::string, Value>> got;
    // The callback keeps a plain pointer to this screen and does not hold it alive. It relies on
    // the bridge not calling it once the node is gone, and checks that the node handed over is the
    // one registered.
    JavaBridge::Callback record(const std::string& tag) {
        return [this, tag](eng::Ref* node, const Value& v) {
            EXPECT_EQ(node, this);
            got.emplace_back(tag, v);
        };
    }
};

class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::MainQueue::clear();
        JavaBridge::reset();
        java_ = std::make_shared<JavaLayerDouble>();
        JavaBridge::setJavaLayer(java_);
        eng::Log::setSink([this](const std::string& l) { log_.push_back(l); });
    }
    // The sink goes first because it writes to this fixture's log. The queue and the registrations
    // are dropped before the screens, so nothing is left that could be delivered to a released
    // node.
    void TearDown() override {
        eng::Log::setSink(nullptr);
        eng::MainQueue::clear();
        JavaBridge::reset();
        for (Screen* s : alive_) s->release();
    }
    // The next frame's delivery step.
    static void frame() { eng::MainQueue::runPending(); }
    // The fixture owns the one reference a new screen starts with, and gives it up either in
    // release or at the end of the test.
    Screen* screen() {
        alive_.push_back(new Screen());
        return alive_.back();
    }
    // Takes the screen off the list before letting go of it, otherwise TearDown would release it a
    // second time. The screen must come from screen() and not have been released yet.
    void release(Screen* s) {
        alive_.erase(std::find(alive_.begin(), alive_.end(), s));
        s->release();
    }
    bool logged(const std::string& part) const {
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<JavaLayerDouble> java_;
    std::vector<std::string> log_;
    std::vector<Screen*> alive_;
};

// Order holds across names, not just within one: a, b, a arrive as they were given, all in one
// frame.
TEST_F(JavaBridgeTest, AnswersWaitForTheNextFrameAndArriveInOrder) {
    Screen* s = screen();
    JavaBridge::addCallback("G", "a", s, s->record("a"));
    JavaBridge::addCallback("G", "b", s, s->record("b"));
    JavaBridge::answer("a", Value(1));
    JavaBridge::answer("b", Value(ValueMap{{"UID", Value("x")}}));
    JavaBridge::answer("a", Value(3));
    EXPECT_TRUE(s->got.empty());

    frame();
    ASSERT_EQ(s->got.size(), 3u);
    EXPECT_EQ(s->got[0], std::make_pair(std::string("a"), Value(1)));
    EXPECT_EQ(s->got[1].first, "b");
    EXPECT_EQ(s->got[1].second.asMap().at("UID").asString(), "x");
    EXPECT_EQ(s->got[2], std::make_pair(std::string("a"), Value(3)));

    // An answer given while answers are being delivered waits for the frame after.
    JavaBridge::addCallback("G", "again", s, [s](eng::Ref*, const Value&) {
        s->got.emplace_back("again", Value());
        JavaBridge::answer("a", Value(4));
    });
    // The first frame runs the handler, which answers "a" from inside the delivery, and the second
    // delivers the 4. If a frame went on until the queue was empty, a handler that answers itself
    // would never let it end.
    JavaBridge::answer("again");
    frame();
    EXPECT_EQ(s->got.back().first, "again");
    frame();
    EXPECT_EQ(s->got.back(), std::make_pair(std::string("a"), Value(4)));
}

// The node is checked at delivery and not when the answer is given, since it can be released
// between the two. The dead registration is removed as well, so hasCallback no longer finds the
// name.
TEST_F(JavaBridgeTest, AnAnswerForAReleasedNodeIsDroppedAndLogged) {
    Screen* splash = screen();
    bool called = false;
    JavaBridge::addCallback("PantallaSplashSelectors", "getUID", splash,
                            [&called](eng::Ref*, const Value&) { called = true; });
    JavaBridge::answer("getUID", Value(ValueMap{{"UID", Value("u")}}));
    release(splash);  // the fade ended before the frame that delivers
    frame();
    EXPECT_FALSE(called);
    EXPECT_TRUE(logged("getUID"));
    EXPECT_FALSE(JavaBridge::hasCallback("getUID"));

    // Also when the answer comes only after the node is gone.
    Screen* other = screen();
    JavaBridge::addCallback("G", "late", other, [&called](eng::Ref*, const Value&) { called = true; });
    release(other);
    JavaBridge::answer("late");
    frame();
    EXPECT_FALSE(called);
}

// Delivery looks the name up afresh, so removing the group also stops an answer that was queued
// while it was still registered. Other groups keep their callbacks.
TEST_F(JavaBridgeTest, RemovingAGroupDropsItsAnswersEvenOnesAlreadyQueued) {
    Screen* s = screen();
    JavaBridge::addCallback("PubliSelectors", "resetearPubliCompleta", s, s->record("reset"));
    JavaBridge::addCallback("PubliSelectors", "publicidadNoCargada", s, s->record("none"));
    JavaBridge::addCallback("AmigosSelectors", "getAmigosFB", s, s->record("friends"));
    JavaBridge::answer("resetearPubliCompleta");
    JavaBridge::removeGroup("PubliSelectors");
    JavaBridge::removeGroup("tienePermisoFB");  // never filled: harmless
    JavaBridge::answer("publicidadNoCargada");
    JavaBridge::answer("getAmigosFB");
    frame();
    ASSERT_EQ(s->got.size(), 1u);
    EXPECT_EQ(s->got[0].first, "friends");
    EXPECT_FALSE(JavaBridge::hasCallback("resetearPubliCompleta"));
    EXPECT_TRUE(JavaBridge::hasCallback("getAmigosFB"));
    EXPECT_TRUE(logged("publicidadNoCargada"));
}

TEST_F(JavaBridgeTest, AnAnswerNobodyRegisteredForIsLoggedAndDropped) {
    JavaBridge::answer("loginFBCompleto", Value(ValueMap{{"idFB", Value("1")}}));
    frame();
    EXPECT_TRUE(logged("loginFBCompleto"));
}

// A name has one callback in the whole bridge, and the later registration also moves it to its own
// group. Removing the first group must then leave the name alone, or a closing screen would
// silence the one that replaced it.
TEST_F(JavaBridgeTest, ASecondRegistrationOfANameReplacesTheFirstWhateverItsGroup) {
    Screen* first = screen();
    Screen* second = screen();
    JavaBridge::addCallback("PantallaEntradaSelectors", "loginFBCompleto", first, first->record("entry"));
    JavaBridge::addCallback("AlertasFBSelectors", "loginFBCompleto", second, second->record("alert"));
    JavaBridge::removeGroup("PantallaEntradaSelectors");  // no longer holds the name
    JavaBridge::answer("loginFBCompleto");
    frame();
    EXPECT_TRUE(first->got.empty());
    ASSERT_EQ(second->got.size(), 1u);
}

TEST_F(JavaBridgeTest, ACallbackMayRemoveItsOwnGroupAndReleaseItsNodeWhileRunning) {
    Screen* splash = screen();
    // A weak pointer to the screen's lifetime guard shows when it is destroyed without keeping it
    // alive.
    std::weak_ptr<void> life = splash->lifetime();
    int calls = 0;
    // Sixty-four characters do not fit the small-string buffer of the usual standard libraries, so
    // the text sits on the heap and is freed with the callback that captured it.
    std::string captured = std::string(64, 'c');  // lives in the callback's own storage
    JavaBridge::addCallback("PantallaSplashSelectors", "getUID", splash,
                            [this, &calls, captured](eng::Ref* node, const Value&) {
                                ++calls;
                                JavaBridge::removeGroup("PantallaSplashSelectors");
                                // The callback object itself is gone from the bridge now;
                                // its captures must still be usable.
                                EXPECT_EQ(captured, std::string(64, 'c'));
                                // The screen goes away (a scene replaced from the handler).
                                release(static_cast<Screen*>(node));
                                // The test's own reference has just been given up, so the count of
                                // at least one is the bridge's. It holds the node until the
                                // handler returns, and afterwards the guard is expired.
                                EXPECT_GE(node->referenceCount(), 1u);
                            });
    JavaBridge::answer("getUID");
    JavaBridge::answer("getUID");  // same frame: finds the group gone
    frame();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(life.expired());
}

// Answers may come from any thread, but callbacks run in the thread that runs the frame, so
// perThread needs no lock. The threads may interleave freely; what is promised is that the 500
// answers of each one keep their order.
TEST_F(JavaBridgeTest, AnswersFromOtherThreadsAreAllDeliveredInEachThreadsOrder) {
    Screen* s = screen();
    std::vector<std::vector<int>> perThread(4);
    JavaBridge::addCallback("G", "n", s, [&perThread](eng::Ref*, const Value& v) {
        perThread[static_cast<std::size_t>(v.asMap().at("t").asInt())].push_back(
            static_cast<int>(v.asMap().at("i").asInt()));
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) JavaBridge::answer("n", Value(ValueMap{{"t", Value(t)}, {"i", Value(i)}}));
        });
    // Joining first means the 2000 answers are all queued before the single frame that has to
    // deliver them.
    for (auto& th : threads) th.join();
    frame();
    for (const auto& seq : perThread) {
        ASSERT_EQ(seq.size(), 500u);
        for (int i = 0; i < 500; ++i) ASSERT_EQ(seq[static_cast<std::size_t>(i)], i);
    }
}

// A callback without a node has nothing whose lifetime could be checked, and one without a
// function has nothing to run. Both are turned away at registration, so later answers find no
// entry.
TEST_F(JavaBridgeTest, RegistrationWithoutANodeOrFunctionIsRefused) {
    JavaBridge::addCallback("G", "x", nullptr, [](eng::Ref*, const Value&) { FAIL(); });
    Screen* s = screen();
    JavaBridge::addCallback("G", "y", s, nullptr);
    EXPECT_FALSE(JavaBridge::hasCallback("x"));
    EXPECT_FALSE(JavaBridge::hasCallback("y"));
    JavaBridge::answer("x");
    JavaBridge::answer("y");
    frame();
    EXPECT_TRUE(logged("without a node or a function"));
}

TEST_F(JavaBridgeTest, MessagesReachTheJavaLayerInOrderWithTheirValues) {
    JavaBridge::send("getUID");
    JavaBridge::send("trackGoogleAnalytics", Value(ValueMap{{"myId", Value("pantalla")}}));
    JavaBridge::send("vibrar");
    auto m = java_->messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "getUID");
    // A message sent by name alone arrives with a null value, not an empty map. The same null is
    // what the double reports for a message it never received.
    EXPECT_TRUE(m[0].values.isNull());
    EXPECT_EQ(m[1].values.asMap().at("myId").asString(), "pantalla");
    EXPECT_EQ(java_->sent("vibrar"), 1u);
    EXPECT_EQ(java_->sent("logoutFB"), 0u);
    EXPECT_TRUE(java_->last("logoutFB").isNull());

    JavaBridge::setJavaLayer(nullptr);
    JavaBridge::send("vibrar");  // nobody on the other side: logged, not a crash
    EXPECT_TRUE(logged("vibrar"));
}

TEST_F(JavaBridgeTest, TheDoubleAutoAnswersThroughTheNextFrame) {
    Screen* s = screen();
    JavaBridge::addCallback("PantallaSplashSelectors", "getUID", s, s->record("getUID"));
    // The arguments are the message to react to, the callback to answer and the value to send. The
    // reply goes through the queue, so the handler does not run inside send.
    java_->autoAnswer("getUID", "getUID", Value(ValueMap{{"locale", Value("es_ES")}, {"UID", Value("abc")}}));
    JavaBridge::send("getUID");
    EXPECT_TRUE(s->got.empty());
    frame();
    ASSERT_EQ(s->got.size(), 1u);
    EXPECT_EQ(s->got[0].second.asMap().at("UID").asString(), "abc");

    java_->clear();
    EXPECT_EQ(java_->sent("getUID"), 0u);
    java_->answer("getUID", Value("by hand"));
    frame();
    EXPECT_EQ(s->got.back().second, Value("by hand"));
}

TEST_F(JavaBridgeTest, TheHostLayerAnswersWhatTheGameWaitsFor) {
    JavaBridge::setJavaLayer(std::make_shared<platform::HostJavaLayer>());
    Screen* s = screen();
    for (const char* cb : {"getUID", "recibirNotificacion", "publicidadNoCargada", "loginFBError", "getAmigosFB",
                           "compartidoCorrecto"})
        JavaBridge::addCallback("G", cb, s, s->record(cb));

    struct Case {
        const char* language;
        const char* locale;
    };
    // The locale follows the device language, so "fr" has to come back as fr_FR. Clearing the list
    // in each round keeps the expected size at one.
    for (const Case& c : {Case{"es", "es_ES"}, Case{"en", "en_US"}, Case{"fr", "fr_FR"}}) {
        SCOPED_TRACE(c.language);
        eng::Device::setLanguage(c.language);
        s->got.clear();
        JavaBridge::send("getUID");
        frame();
        ASSERT_EQ(s->got.size(), 1u);
        const ValueMap& m = s->got[0].second.asMap();
        EXPECT_EQ(m.at("locale").asString(), c.locale);
        EXPECT_EQ(m.at("UID").asString(), platform::HostJavaLayer::uid());
        EXPECT_EQ(m.at("UID").asString().rfind("host-", 0), 0u);
    }
    // The language is a setting of the whole process and would otherwise carry over to other
    // tests.
    eng::Device::reset();

    // Each request is paired with the callback that must hear back. A screen waiting for one of
    // these would be stuck if the host kept quiet.
    const std::pair<const char*, const char*> replies[] = {
        {"mirarNotificacion", "recibirNotificacion"},
        {"mostrarPublicidadCompleta", "publicidadNoCargada"},
        {"loginFB", "loginFBError"},
        {"amigosFB", "getAmigosFB"},
        {"compartirFBcaptura", "compartidoCorrecto"},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.first);
        s->got.clear();
        JavaBridge::send(r.first);
        frame();
        ASSERT_EQ(s->got.size(), 1u);
        EXPECT_EQ(s->got[0].first, r.second);
    }

    s->got.clear();
    // The log is emptied first so that the matches below come from this message. It expects no
    // answer and is just logged, values included.
    log_.clear();
    JavaBridge::send("grabarPrefsNotis", Value(ValueMap{{"notis", Value("1")}}));
    frame();
    EXPECT_TRUE(s->got.empty());
    EXPECT_TRUE(logged("grabarPrefsNotis"));
    EXPECT_TRUE(logged("notis"));
}

}  // namespace
