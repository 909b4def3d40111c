// The scroll view: a page placed from its lower-left corner and seen through the view,
// an offset that never leaves the page's bounds, a drag that moves the page with the
// finger up and down only and stops at the ends, and buttons on the page that keep their
// taps.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "eng/scroll_view.h"
#include "support/list_kit.h"

using namespace eng;

namespace {

// A view of 480 x 800 at the origin onto a page of 480 x 982, showing the page's top.
class ScrollViewTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        frame();
        view = ScrollView::create(Size(480, 800));
        view->setPageSize(Size(480, 982));
        view->setContentOffset(Vec2(0, -182));
        scene->addChild(view);
    }

    // A node of that size on the page, centred at (x, y) on it.
    Node* onPage(float x, float y, float w = 40, float h = 40) {
        Node* n = Node::create();
        n->setContentSize(Size(w, h));
        n->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        n->setPosition(x, y);
        view->getContainer()->addChild(n);
        return n;
    }

    float offsetY() const { return view->getContentOffset().y; }

    Scene* scene = nullptr;
    ScrollView* view = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- the page and its bounds

TEST_F(ScrollViewTest, ThePageIsPlacedFromItsLowerLeftCornerAtTheOffset) {
    Node* top = onPage(240, 910);
    Node* bottom = onPage(76, 157);
    EXPECT_EQ(view->getViewSize(), Size(480, 800));
    EXPECT_EQ(view->getPageSize(), Size(480, 982));
    EXPECT_EQ(centreOf(top), Vec2(240, 728));
    EXPECT_EQ(centreOf(bottom), Vec2(76, -25)) << "below the view until the page scrolls";
    EXPECT_TRUE(isVisibleOnScreen(top));
    EXPECT_FALSE(isVisibleOnScreen(bottom));

    view->setPosition(0, 100);  // the view moves, the page with it
    EXPECT_EQ(centreOf(top), Vec2(240, 828));
}

TEST_F(ScrollViewTest, TheOffsetStaysWithinThePagesBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Caso {
        const char* name;
        Size page;
        Vec2 asked;
        Vec2 offset;
    };
    const Caso casos[] = {
        {"the top of a tall page", Size(480, 982), Vec2(0, -182), Vec2(0, -182)},
        {"the bottom of a tall page", Size(480, 982), Vec2(0, 0), Vec2(0, 0)},
        {"in between", Size(480, 982), Vec2(0, -90.5f), Vec2(0, -90.5f)},
        {"past the top", Size(480, 982), Vec2(0, -5000), Vec2(0, -182)},
        {"past the bottom", Size(480, 982), Vec2(0, 40), Vec2(0, 0)},
        {"not a number", Size(480, 982), Vec2(nan, nan), Vec2(0, 0)},
        {"a page as wide as the view does not move across", Size(480, 982), Vec2(-30, -10), Vec2(0, -10)},
        {"a wider page moves across within its width", Size(600, 982), Vec2(-500, -10), Vec2(-120, -10)},
        {"a wider page's left edge", Size(600, 982), Vec2(15, -10), Vec2(0, -10)},
        {"a shorter page keeps its top at the view's", Size(480, 300), Vec2(0, -100), Vec2(0, 500)},
        {"a shorter page, asked for its bottom", Size(480, 300), Vec2(0, 0), Vec2(0, 500)},
        {"a page of the view's size", Size(480, 800), Vec2(3, -3), Vec2(0, 0)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        view->setPageSize(c.page);
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset(), c.offset);
        EXPECT_LE(view->minContainerOffset().y, view->getContentOffset().y);
        EXPECT_GE(view->maxContainerOffset().y, view->getContentOffset().y);
    }
}

TEST_F(ScrollViewTest, ANewPageOrViewSizeBringsTheOffsetBackWithinTheBounds) {
    view->setPageSize(Size(480, 900));  // from -182 the page's top is now at -100
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -100));
    view->setViewSize(Size(480, 850));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -50));
    view->setPageSize(Size(480, 2000));  // an offset already within the bounds stays
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -50));
}

// ---------------------------------------------------------------- touch scrolling

TEST_F(ScrollViewTest, ADragMovesThePageWithTheFingerAndStopsAtItsEnds) {
    struct Caso {
        const char* name;
        std::vector<float> drags;
        float offset;
    };
    const Caso casos[] = {
        {"up shows more of the bottom", {100}, -82},
        {"up to the bottom", {182}, 0},
        {"up past the bottom stops at it", {10000}, 0},
        {"up and back", {150, -60}, -92},
        {"down from the top does not move", {-80}, -182},
        {"down past the top stops at it", {182, -10000}, -182},
        {"a drag just over the threshold scrolls",
         {ScrollArea::SCROLL_THRESHOLD + 1},
         -182 + ScrollArea::SCROLL_THRESHOLD + 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        view->setContentOffset(Vec2(0, -182));
        for (float d : c.drags) dragArea(view, d);
        EXPECT_FLOAT_EQ(offsetY(), c.offset);
        EXPECT_FALSE(view->getCurrentTouch()) << "the view let go of the finger";
    }
}

TEST_F(ScrollViewTest, OnlyAMovePastTheThresholdAndOnlyUpAndDownScrolls) {
    // A finger that wanders less than the threshold is a tap.
    touchDown(20, 400);
    touchMove(26, 406);
    EXPECT_TRUE(view->isTap(view->getCurrentTouch()));
    touchUp(26, 406);
    EXPECT_FLOAT_EQ(offsetY(), -182);

    // A slanting drag moves the page only up and down, from where it stood at the start,
    // following where the finger is rather than the way it went.
    view->setPageSize(Size(700, 982));
    touchDown(20, 300);
    touchMove(-100, 500);
    touchMove(300, 350);
    EXPECT_TRUE(view->isScrolling());
    EXPECT_FALSE(view->isTap(view->getCurrentTouch()));
    touchUp(300, 360);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -122));
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrWithTouchesOffAreNotTheViews) {
    view->setViewSize(Size(480, 400));
    view->setPosition(0, 200);  // shows y 200 to 600
    view->setContentOffset(Vec2(0, -582));
    Node* behind = Node::create();
    scene->addChild(behind, -1);
    int heardBehind = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        ++heardBehind;
        return true;
    };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, behind);

    touchDown(20, 700);
    touchMove(20, 780);
    touchUp(20, 780);
    EXPECT_FLOAT_EQ(offsetY(), -582);
    EXPECT_EQ(heardBehind, 1) << "a touch above the view goes on to what lies behind it";

    dragArea(view, 100);
    EXPECT_FLOAT_EQ(offsetY(), -482);
    EXPECT_EQ(heardBehind, 1) << "the view swallows the touches it takes";

    view->setTouchEnabled(false);
    dragArea(view, 100);
    EXPECT_FLOAT_EQ(offsetY(), -482);
    EXPECT_EQ(heardBehind, 2);
}

TEST_F(ScrollViewTest, AButtonOnThePageKeepsItsTapsAndScrollsWithThePage) {
    Node* button = onPage(400, 905, 90, 90);
    int taps = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [&](Touch* t, Event*) {
        const Vec2 p = button->convertToNodeSpace(t->getLocation());
        if (!Rect(0, 0, 90, 90).containsPoint(p)) return false;
        ++taps;
        return true;
    };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, button);

    tapNode(button);
    EXPECT_EQ(taps, 1);
    // A drag that starts on the button is the button's: the page stays.
    const Vec2 p = centreOf(button);
    touchDown(p.x, p.y);
    touchMove(p.x, p.y + 100);
    touchUp(p.x, p.y + 100);
    EXPECT_FLOAT_EQ(offsetY(), -182);

    dragArea(view, 60);
    EXPECT_EQ(centreOf(button), Vec2(400, 783));
    tapNode(button);
    EXPECT_EQ(taps, 3) << "the button is found where the page took it";
}

TEST_F(ScrollViewTest, LeavingTheSceneLetsGoOfTheFinger) {
    touchDown(20, 400);
    touchMove(20, 450);
    ASSERT_TRUE(view->getCurrentTouch());
    view->retain();
    view->removeFromParent();
    EXPECT_FALSE(view->getCurrentTouch());
    touchMove(20, 500);
    touchUp(20, 500);
    EXPECT_FLOAT_EQ(offsetY(), -132);
    view->release();
}
