#pragma once
// The engine-level test fixture: every test starts on a clean, headless engine with the
// project's package as resources, a fresh writable folder, the device language "es",
// every stream of the random source seeded, a pinned Unix clock, the Java-layer double
// and a captured log, and every piece is torn down again afterwards.
//
// Time only moves when the test moves it: advance(2.5) runs 2.5 s of frames at once.
// Server answers arrive only when the test says so: the HTTP client holds them until
// settleHttp() (support/http_settle.h), so no frame delivers one by chance.
// Input goes in as a player gives it:
//
//   tapImage("bt_jugar.png");   // the button the player sees
//   advance(0.2);               // the slide to the next screen
//   EXPECT_TRUE(showing<PantallaPartida>());
//   EXPECT_TRUE(logged("enviamos al servidor"));
//   typeInto(texto("usuario"), "ana");   // the edit box of that placeholder
//   pressReturnIn(texto("usuario"));
//
// Finding nodes: the find* helpers look through the running scene (both scenes during a
// transition) and answer the node in front (the one drawn last) among the nodes that are
// visible (itself and every ancestor); pass includeHidden to see hidden ones too.
//
// The driving and finding helpers are public: the kits (tests/support/*_kit.h) take the
// fixture by reference and work through them, so any fixture can take any kits beside
// each other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "support/java_layer_double.h"
#include "support/scratch_dir.h"

namespace eng {
class EditBox;
}

namespace testkit {

// Seconds of one frame in advance().
constexpr double kFrame = 1.0 / 60.0;
// The Unix time the clock is pinned to at the start of each test (2023-11-14 22:13:20 UTC).
constexpr std::int64_t kStartUnixTime = 1700000000;
// The random seed of each test (every stream of the random source).
constexpr std::uint32_t kSeed = 20240601u;

}  // namespace testkit

class EngineTest : public ::testing::Test {
public:
    // ---- time
    // Runs `seconds` of virtual time in frames of 1/60 s; the last frame is shorter so the
    // total is exact. Nothing happens for 0 or less.
    void advance(double seconds);
    // The same in frames of `frameSeconds` (a device of another frame rate).
    void advance(double seconds, double frameSeconds);
    // One frame of 0 s: delivers what has arrived (main-queue work, Java answers, HTTP
    // answers), runs due scene changes and drains the autorelease pool.
    void frame();
    // n frames of 1/60 s each.
    void frames(int n);
    // Virtual seconds since the test started.
    double now() const;
    // Work to run after every frame of advance(), frame() and frames(), in the order
    // added (a kit's scripted second device, serviced as the game's own client is). The
    // work may add more; it is all forgotten at tear-down.
    void everyFrame(std::function<void()> work);

    // ---- touches, in design coordinates (480 x 800, origin lower-left)
    void tap(float x, float y);
    void tap(const eng::Vec2& p) { tap(p.x, p.y); }
    void touchDown(float x, float y);
    void touchMove(float x, float y);
    void touchUp(float x, float y);
    void touchCancel(float x, float y);
    // At the node's centre in the design space; fails the test when node is null.
    void tapNode(const eng::Node* node);
    // The visible node in front that shows the image (file or sprite-frame name); fails
    // the test clearly when none does. Answers the node tapped (nullptr when none).
    eng::Node* tapImage(const std::string& image);
    // The visible label in front that shows exactly this text; fails the test when none.
    eng::Label* tapText(const std::string& text);

    // ---- edit boxes, found by their placeholder (it stays theirs once a text is typed)
    eng::EditBox* findEditBox(const std::string& placeholder, bool includeHidden = false) const;
    // The player types into the visible box of that placeholder as the phone's keyboard
    // does: the keyboard opens on the box and the characters go in at the end, up to the
    // box's maximum length. Fails the test when there is no such box; answers the box.
    eng::EditBox* typeInto(const std::string& placeholder, const std::string& text);
    // The player deletes every character of the box, one backspace at a time.
    eng::EditBox* clearEditBox(const std::string& placeholder);
    // The keyboard's return key on that box (it closes the keyboard).
    eng::EditBox* pressReturnIn(const std::string& placeholder);

    // ---- keys
    // The device's back key: pressed, then released.
    void pressBack();
    void pressKey(eng::KeyCode code);

    // ---- the application
    // The application whose background and foreground hooks goBackground()/goForeground()
    // call; the test sets it (a game fixture sets its delegate).
    eng::Application* app = nullptr;
    void goBackground();
    void goForeground();

    // ---- finding
    eng::Scene* runningScene() const;
    // The running scene's first child of type T, or nullptr (also while a transition
    // runs: the screen counts as showing once the transition has finished).
    template <class T>
    T* showing() const {
        eng::Director& d = eng::Director::instance();
        if (d.isInTransition()) return nullptr;
        eng::Scene* s = d.getRunningScene();
        if (!s) return nullptr;
        for (eng::Node* c : s->getChildren())
            if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }

    // A sprite showing an image file or a sprite frame of that name (the exact name, or a
    // path ending in "/<name>").
    eng::Sprite* findByImage(const std::string& image, bool includeHidden = false) const;
    std::vector<eng::Sprite*> findAllByImage(const std::string& image, bool includeHidden = false) const;
    eng::Label* findByText(const std::string& text, bool includeHidden = false) const;
    std::vector<eng::Label*> findAllByText(const std::string& text, bool includeHidden = false) const;
    // A label whose text contains the piece.
    eng::Label* findByTextContaining(const std::string& piece, bool includeHidden = false) const;
    eng::Node* findByTag(int tag, bool includeHidden = false) const;
    std::vector<eng::Node*> findAllByTag(int tag, bool includeHidden = false) const;
    // Every node of the running scene, front to back.
    std::vector<eng::Node*> allNodes(bool includeHidden = false) const;
    // Every visible label's text, front to back (handy in failure messages).
    std::vector<std::string> textsOnScreen() const;

    // Running, visible with every ancestor, not fully transparent, and its box at least
    // partly inside the 480 x 800 canvas and inside the area of every list or scroll view
    // that holds it.
    static bool isVisibleOnScreen(const eng::Node* node);
    // The node's centre in design coordinates.
    static eng::Vec2 centreOf(const eng::Node* node);

    // ---- the log
    const std::vector<std::string>& logLines() const { return log_; }
    // Some line contains `text`.
    bool logged(const std::string& text) const;
    // How many lines contain `text`.
    std::size_t loggedCount(const std::string& text) const;
    void clearLog() { log_.clear(); }

    // ---- files
    // The test's own writable folder (ends with '/').
    const std::string& writablePath() const { return scratch_.path(); }
    // The package folder the resources come from.
    static std::string packageDir();

protected:
    EngineTest();
    ~EngineTest() override;
    void SetUp() override;
    void TearDown() override;

private:
    void afterFrame();
    // The visible box of that placeholder; fails the test, naming the helper, when none.
    eng::EditBox* editBoxFor(const char* helper, const std::string& placeholder) const;

    ScratchDir scratch_;
    std::shared_ptr<JavaLayerDouble> javaPtr_;

public:
    // The Java layer as the game sees it: records every message, answers by script.
    JavaLayerDouble& java;

private:
    std::vector<std::function<void()>> everyFrame_;
    std::vector<std::string> log_;
    int nextTouchId_ = 1;
    int heldTouch_ = 0;
    eng::Vec2 heldAt_;
};
