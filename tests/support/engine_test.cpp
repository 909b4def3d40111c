/*
 * Drives the engine inside the test process. SetUp brings the engine's shared, process-wide parts
 * to a known start and TearDown clears them again, so one test does not leak into the next. In
 * between, time moves when the test steps the main loop, and the work added with everyFrame runs
 * after each step. Searches walk the running scene afresh, front to back, so the first match is
 * the one drawn on top. Taps are sent as points on the canvas, and the dispatcher decides which
 * node receives them.
 */
#include "support/engine_test.h"

#include "eng/http_client.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "eng/audio.h"
#include "eng/edit_box.h"
#include "eng/scroll_area.h"
#include "platform/java_bridge.h"

namespace {

// Quotes the texts for failure messages, so that empty ones and spaces at the ends can be seen.
std::string joined(const std::vector<std::string>& v) {
    std::ostringstream o;
    for (std::size_t i = 0; i < v.size(); ++i) o << (i ? ", " : "") << '"' << v[i] << '"';
    return o.str();
}

// Accepts the whole name or the end of a path from a slash on: "img/vida_on.png" matches
// "vida_on.png" (15 - 11 - 1 = 3, the slash), but "otra_vida_on.png" does not. The sizes are
// compared first because the unsigned subtraction would wrap for a shorter name.
bool nameMatches(const std::string& shown, const std::string& wanted) {
    if (shown.empty() || wanted.empty()) return false;
    if (shown == wanted) return true;
    return shown.size() > wanted.size() && shown[shown.size() - wanted.size() - 1] == '/' &&
           shown.compare(shown.size() - wanted.size(), wanted.size(), wanted) == 0;
}

// A sprite can be known by its image, its frame or its path; a match on one of them is enough.
bool showsImage(const eng::Sprite* s, const std::string& image) {
    return nameMatches(s->getImageName(), image) || nameMatches(s->getFrameName(), image) ||
           nameMatches(s->getImagePath(), image);
}

}  // namespace

// java refers to the object that javaPtr_ owns, so javaPtr_ must be declared first in the class:
// members are initialised in the order of declaration, not in the order written here.
EngineTest::EngineTest() : javaPtr_(std::make_shared<JavaLayerDouble>()), java(*javaPtr_) {}

EngineTest::~EngineTest() = default;

void EngineTest::SetUp() {
    // A failure here ends SetUp at once and the test body is skipped, but TearDown still runs.
    ASSERT_FALSE(scratch_.path().empty()) << "no temporary folder could be made";
    const char* echo = std::getenv("VORLINDO_TEST_LOG");
    // The sink is in place before the resets below, so lines logged during them are captured too.
    eng::Log::setSink([this](const std::string& line) { log_.push_back(line); });
    // Echo is on for a value other than the empty text and "0".
    eng::Log::setEcho(echo && *echo && std::string(echo) != "0");

    eng::Director::instance().reset();
    eng::MainQueue::clear();
    // Answers from the network wait until the test settles (settleHttp), never for the
    // moment a real answer happens to arrive.
    eng::HttpClient::holdAnswers(true);

    eng::FileUtils& fu = eng::FileUtils::instance();
    fu.setResourceRoot(packageDir());
    fu.setSearchPaths({});
    fu.setWritablePath(scratch_.path());

    eng::Device::reset();
    // The fixed language, clock and random seed give each test the same start, so a run can be
    // repeated.
    eng::Device::setLanguage("es");
    eng::Device::setUnixTime(testkit::kStartUnixTime);
    eng::Random::seed(testkit::kSeed);
    eng::AudioEngine::reset();

    eng::SettingsStore::instance().reload();

    platform::JavaBridge::reset();
    platform::JavaBridge::setJavaLayer(javaPtr_);
}

void EngineTest::TearDown() {
    // This work may refer to local variables of the test body, which have ended by now.
    everyFrame_.clear();
    // Requests still in flight must not answer into the next test.
    eng::HttpClient::destroyInstance();
    eng::HttpClient::holdAnswers(false);
    // Scenes exit and release here, while the log is still captured.
    eng::Director::instance().reset();
    eng::MainQueue::clear();
    platform::JavaBridge::reset();
    eng::AudioEngine::reset();
    eng::SettingsStore::instance().reload();
    eng::Device::reset();
    // The sink holds a pointer to this fixture and would write to a destroyed log if it stayed
    // set.
    eng::Log::setSink(nullptr);
    eng::Log::setEcho(false);
}

std::string EngineTest::packageDir() { return VORLINDO_PACKAGE_DIR; }

// ---------------------------------------------------------------- time

void EngineTest::advance(double seconds) { advance(seconds, testkit::kFrame); }

void EngineTest::advance(double seconds, double frameSeconds) {
    // Whole microseconds, as the engine counts them, so the frames add up exactly.
    eng::Micros left = eng::toMicros(seconds);
    // At least one microsecond, because a step of 0 would never bring the time left down and the
    // loop would not end.
    const eng::Micros step = std::max<eng::Micros>(1, eng::toMicros(frameSeconds));
    while (left > 0) {
        const eng::Micros d = left < step ? left : step;
        eng::Director::instance().mainLoop(eng::toSeconds(d));
        afterFrame();
        left -= d;
    }
}

// Runs one turn of the main loop that adds no time, for work that only waits for the next frame.
void EngineTest::frame() {
    eng::Director::instance().mainLoop(0);
    afterFrame();
}

void EngineTest::frames(int n) {
    for (int i = 0; i < n; ++i) {
        eng::Director::instance().mainLoop(testkit::kFrame);
        afterFrame();
    }
}

double EngineTest::now() const { return eng::Director::instance().totalTime(); }

// An empty function is dropped here, since calling it later would throw.
void EngineTest::everyFrame(std::function<void()> work) {
    if (work) everyFrame_.push_back(std::move(work));
}

void EngineTest::afterFrame() {
    // By index: the work may add more, which then runs from this frame on.
    for (std::size_t i = 0; i < everyFrame_.size(); ++i) {
        // Runs a copy, because work that calls everyFrame can make the vector grow and move the
        // function being run. Changes a mutable lambda makes to its own captures are lost with the
        // copy, so state kept from frame to frame must be captured by reference.
        std::function<void()> work = everyFrame_[i];
        work();
    }
}

// ---------------------------------------------------------------- touches

void EngineTest::tap(float x, float y) {
    eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
    // A tap takes its own id and leaves a held touch alone, so tapping during touchDown acts as a
    // second finger. No frame runs between the press and the release.
    const int id = nextTouchId_++;
    d->touchBegan(id, eng::Vec2(x, y));
    d->touchEnded(id, eng::Vec2(x, y));
}

void EngineTest::touchDown(float x, float y) {
    eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
    // Only one touch is held at a time: a second touchDown first cancels the earlier one at its
    // last position. A heldTouch_ of 0 means none is held, so an id must never be 0.
    if (heldTouch_) d->touchCancelled(heldTouch_, heldAt_);
    heldTouch_ = nextTouchId_++;
    heldAt_ = eng::Vec2(x, y);
    d->touchBegan(heldTouch_, heldAt_);
}

void EngineTest::touchMove(float x, float y) {
    if (!heldTouch_) {
        ADD_FAILURE() << "touchMove(" << x << ", " << y << ") without touchDown()";
        return;
    }
    heldAt_ = eng::Vec2(x, y);
    eng::Director::instance().getEventDispatcher()->touchMoved(heldTouch_, heldAt_);
}

void EngineTest::touchUp(float x, float y) {
    if (!heldTouch_) {
        ADD_FAILURE() << "touchUp(" << x << ", " << y << ") without touchDown()";
        return;
    }
    eng::Director::instance().getEventDispatcher()->touchEnded(heldTouch_, eng::Vec2(x, y));
    heldTouch_ = 0;
}

void EngineTest::touchCancel(float x, float y) {
    // Cancelling with nothing held is allowed and does nothing, unlike touchMove and touchUp,
    // which fail the test.
    if (!heldTouch_) return;
    eng::Director::instance().getEventDispatcher()->touchCancelled(heldTouch_, eng::Vec2(x, y));
    heldTouch_ = 0;
}

void EngineTest::tapNode(const eng::Node* node) {
    if (!node) {
        ADD_FAILURE() << "tapNode: no node to tap";
        return;
    }
    // The node gives only the point. If another node lies over its centre, that one may take the
    // touch.
    tap(centreOf(node));
}

eng::Node* EngineTest::tapImage(const std::string& image) {
    eng::Sprite* s = findByImage(image);
    if (!s) {
        ADD_FAILURE() << "tapImage: nothing visible shows \"" << image << "\"";
        return nullptr;
    }
    tapNode(s);
    return s;
}

eng::Label* EngineTest::tapText(const std::string& text) {
    eng::Label* l = findByText(text);
    if (!l) {
        // Listing the labels on show lets a failure be understood from the test's output alone.
        ADD_FAILURE() << "tapText: no visible label shows \"" << text << "\"; on screen: " << joined(textsOnScreen());
        return nullptr;
    }
    tapNode(l);
    return l;
}

// ---------------------------------------------------------------- edit boxes

eng::EditBox* EngineTest::findEditBox(const std::string& placeholder, bool includeHidden) const {
    for (eng::Node* n : allNodes(includeHidden))
        if (auto* e = dynamic_cast<eng::EditBox*>(n))
            if (e->getPlaceHolder() == placeholder) return e;
    return nullptr;
}

// Shared by the typing helpers: the caller's name goes into the failure, with the placeholders
// that could have been asked for. Hidden boxes are not considered.
eng::EditBox* EngineTest::editBoxFor(const char* helper, const std::string& placeholder) const {
    if (eng::EditBox* box = findEditBox(placeholder)) return box;
    std::vector<std::string> shown;
    for (eng::Node* n : allNodes())
        if (auto* e = dynamic_cast<eng::EditBox*>(n)) shown.push_back(e->getPlaceHolder());
    ADD_FAILURE() << helper << ": no visible edit box has the placeholder \"" << placeholder
                  << "\"; edit boxes on screen: " << joined(shown);
    return nullptr;
}

eng::EditBox* EngineTest::typeInto(const std::string& placeholder, const std::string& text) {
    eng::EditBox* box = editBoxFor("typeInto", placeholder);
    if (!box) return nullptr;
    // A tap on the box opens the keyboard on a phone; then each key adds its character.
    box->openKeyboard();
    box->typeText(text);
    return box;
}

eng::EditBox* EngineTest::clearEditBox(const std::string& placeholder) {
    eng::EditBox* box = editBoxFor("clearEditBox", placeholder);
    if (!box) return nullptr;
    // Deletes as a player would, one key at a time. The loop ends only because each deletion
    // shortens the text.
    box->openKeyboard();
    while (!box->getText().empty()) box->deleteBackward();
    return box;
}

// Unlike typeInto and clearEditBox, this does not open the keyboard first.
eng::EditBox* EngineTest::pressReturnIn(const std::string& placeholder) {
    eng::EditBox* box = editBoxFor("pressReturnIn", placeholder);
    if (box) box->pressReturn();
    return box;
}

// ---------------------------------------------------------------- keys

void EngineTest::pressBack() { pressKey(eng::KeyCode::BACK); }

// Press and release go out together, with no frame between them.
void EngineTest::pressKey(eng::KeyCode code) {
    eng::EventDispatcher* d = eng::Director::instance().getEventDispatcher();
    d->keyPressed(code);
    d->keyReleased(code);
}

// ---------------------------------------------------------------- application

void EngineTest::goBackground() {
    if (!app) {
        ADD_FAILURE() << "goBackground: the test has set no application (app)";
        return;
    }
    // Only the application's callback is called; no frame runs here.
    app->applicationDidEnterBackground();
}

void EngineTest::goForeground() {
    if (!app) {
        ADD_FAILURE() << "goForeground: the test has set no application (app)";
        return;
    }
    app->applicationWillEnterForeground();
}

// ---------------------------------------------------------------- finding

eng::Scene* EngineTest::runningScene() const { return eng::Director::instance().getRunningScene(); }

// Without includeHidden, a node is left out when it or one of its parents is hidden. The list is
// empty when no scene is running. The pointers are plain, so search again after a step that may
// change the scene.
std::vector<eng::Node*> EngineTest::allNodes(bool includeHidden) const {
    std::vector<eng::Node*> v;
    eng::Scene* s = runningScene();
    if (!s) return v;
    // The visit goes in drawing order, back to front, which is why the list is reversed at the
    // end.
    s->visitInDrawOrder([&](eng::Node* n) {
        if (includeHidden || n->isVisibleInTree()) v.push_back(n);
    });
    // Front to back.
    return std::vector<eng::Node*>(v.rbegin(), v.rend());
}

std::vector<eng::Sprite*> EngineTest::findAllByImage(const std::string& image, bool includeHidden) const {
    std::vector<eng::Sprite*> out;
    for (eng::Node* n : allNodes(includeHidden))
        if (auto* s = dynamic_cast<eng::Sprite*>(n))
            if (showsImage(s, image)) out.push_back(s);
    return out;
}

eng::Sprite* EngineTest::findByImage(const std::string& image, bool includeHidden) const {
    auto all = findAllByImage(image, includeHidden);
    return all.empty() ? nullptr : all.front();
}

// The whole text must be equal, capitals included; findByTextContaining takes a piece, and an
// empty piece matches the first label found.
std::vector<eng::Label*> EngineTest::findAllByText(const std::string& text, bool includeHidden) const {
    std::vector<eng::Label*> out;
    for (eng::Node* n : allNodes(includeHidden))
        if (auto* l = dynamic_cast<eng::Label*>(n))
            if (l->getString() == text) out.push_back(l);
    return out;
}

eng::Label* EngineTest::findByText(const std::string& text, bool includeHidden) const {
    auto all = findAllByText(text, includeHidden);
    return all.empty() ? nullptr : all.front();
}

eng::Label* EngineTest::findByTextContaining(const std::string& piece, bool includeHidden) const {
    for (eng::Node* n : allNodes(includeHidden))
        if (auto* l = dynamic_cast<eng::Label*>(n))
            if (l->getString().find(piece) != std::string::npos) return l;
    return nullptr;
}

std::vector<eng::Node*> EngineTest::findAllByTag(int tag, bool includeHidden) const {
    std::vector<eng::Node*> out;
    for (eng::Node* n : allNodes(includeHidden))
        if (n->getTag() == tag) out.push_back(n);
    return out;
}

eng::Node* EngineTest::findByTag(int tag, bool includeHidden) const {
    auto all = findAllByTag(tag, includeHidden);
    return all.empty() ? nullptr : all.front();
}

// Follows the visibility flags only, so a label placed outside the canvas is listed too;
// isVisibleOnScreen is the stricter check.
std::vector<std::string> EngineTest::textsOnScreen() const {
    std::vector<std::string> out;
    for (eng::Node* n : allNodes(false))
        if (auto* l = dynamic_cast<eng::Label*>(n)) out.push_back(l->getString());
    return out;
}

// Asks for a running, visible node with some opacity whose box overlaps the canvas and the scroll
// areas around it. A partial overlap is enough, and nodes drawn over it are not considered.
bool EngineTest::isVisibleOnScreen(const eng::Node* node) {
    if (!node || !node->isRunning() || !node->isVisibleInTree() || node->effectiveOpacity() == 0) return false;
    const eng::Rect box = node->getWorldBoundingBox();
    // Strict comparisons: a box that only touches an edge, such as one ending at x = 0 beside a
    // canvas that starts there, does not count as overlapping.
    auto meets = [&box](const eng::Rect& r) {
        return box.getMaxX() > r.getMinX() && box.getMinX() < r.getMaxX() && box.getMaxY() > r.getMinY() &&
               box.getMinY() < r.getMaxY();
    };
    const eng::Size canvas = eng::Director::instance().getWinSize();
    if (!meets(eng::Rect(0, 0, canvas.width, canvas.height))) return false;
    // A list or a scroll view shows what it holds only inside its own area.
    for (const eng::Node* p = node->getParent(); p; p = p->getParent())
        if (auto* area = dynamic_cast<const eng::ScrollArea*>(p); area && !meets(area->getViewRect())) return false;
    return true;
}

eng::Vec2 EngineTest::centreOf(const eng::Node* node) {
    if (!node) return eng::Vec2();
    const eng::Size s = node->getContentSize();
    // Takes the middle in the node's own space, (50, 20) for a size of 100 by 40, and then
    // converts it, so the position, scale and rotation of the node and its parents are taken into
    // account.
    return node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
}

// ---------------------------------------------------------------- log

bool EngineTest::logged(const std::string& text) const { return loggedCount(text) > 0; }

// Counts lines, not occurrences: a line that holds the text twice adds one.
std::size_t EngineTest::loggedCount(const std::string& text) const {
    std::size_t n = 0;
    for (const std::string& l : log_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}
