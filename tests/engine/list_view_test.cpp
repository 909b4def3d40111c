// The vertical list view: rows stacked from the top, a drag that scrolls within the
// rows' extent, a pick only for a tap that ends on the row it began on, rows out of view
// neither shown nor touched, and listeners inside rows that hear a touch first.
#include <functional>
#include <string>
#include <vector>

#include "eng/list_view.h"
#include "support/list_kit.h"

using namespace eng;

namespace {

// A list of 480 x 350 at (0, 200) (it shows y 200 to 550) holding `rows` rows of 480 x 70.
class ListViewTest : public ListTest {
protected:
    static constexpr float kRowHeight = 70;

    void SetUp() override {
        ListTest::SetUp();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        frame();
        makeList();
    }

    // A new, empty list in place of the one on show.
    void makeList() {
        // The old list takes its scroll offset, selection and rows with it. The member is a bare
        // pointer and the scene keeps the list alive, so it is pointed at the new list straight
        // away.
        if (list) list->removeFromParent();
        list = ListView::create();
        list->setContentSize(Size(480, 350));
        list->setPosition(0, 200);
        // The index is read while the event is being reported, so each entry tells which row was
        // selected at that moment.
        list->addEventListener([this](Ref* sender, ListView::EventType type) {
            const long i = static_cast<ListView*>(sender)->getCurSelectedIndex();
            heard.push_back((type == ListView::EventType::ON_SELECTED_ITEM_START ? "start " : "end ") +
                            std::to_string(i));
        });
        scene->addChild(list);
    }

    void fill(int rows, float height = kRowHeight) {
        for (int i = 0; i < rows; ++i) {
            Node* row = Node::create();
            row->setContentSize(Size(480, height));
            row->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
            // The y of 0 is only a filler: the list gives each row its height in the stack.
            row->setPosition(240, 0);
            list->pushBackCustomItem(row);
        }
    }

    // The world rectangle of row i.
    Rect rowBox(long i) const { return list->getItem(i)->getWorldBoundingBox(); }
    Vec2 rowMiddle(long i) const { return listkit::visibleMiddle(list, list->getItem(i)); }

    // Empties the record by swapping, so each call returns only what was heard since the last one.
    std::vector<std::string> takeHeard() {
        std::vector<std::string> h;
        h.swap(heard);
        return h;
    }

    Scene* scene = nullptr;
    ListView* list = nullptr;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------- layout

TEST_F(ListViewTest, RowsStandFromTheTopCentredAcrossAndTheirChildrenFromTheirLowerLeftCorner) {
    Node* narrow = Node::create();
    narrow->setContentSize(Size(200, 50));
    narrow->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    Node* child = Node::create();
    child->setPosition(20, 10);
    narrow->addChild(child);
    fill(2);
    list->pushBackCustomItem(narrow);
    list->setItemsMargin(5);

    // The list's top edge is at 200 + 350 = 550, so row 0 starts at 550 - 70 = 480. Row 1 follows
    // after the margin at 480 - 5 - 70 = 405, and the narrow row at 405 - 5 - 50 = 350.
    EXPECT_EQ(rowBox(0), Rect(0, 480, 480, 70));
    EXPECT_EQ(rowBox(1), Rect(0, 405, 480, 70));
    EXPECT_EQ(rowBox(2), Rect(140, 350, 200, 50)) << "centred across the list";
    // The row's corner is at (140, 350), so the child at (20, 10) lands on (160, 360). The row's
    // middle anchor does not shift its children.
    EXPECT_EQ(child->convertToWorldSpace(Vec2()), Vec2(160, 360)) << "a child is placed from its row's lower-left corner";
    // The rows and margins take only 70 + 70 + 50 + 10 = 200, so the container is held at the
    // list's own 350 and nothing is left to scroll.
    EXPECT_EQ(list->getInnerContainerSize(), Size(480, 350)) << "never shorter than the list";
    EXPECT_EQ(list->getMaxScrollOffset(), 0);

    list->removeItem(0);
    EXPECT_EQ(rowBox(0), Rect(0, 480, 480, 70)) << "the rows close up";
    list->insertCustomItem(Node::create(), 0);
    // Removing row 0 moved the narrow row from 2 to 1, and the insertion at 0 pushed it back to 2.
    EXPECT_EQ(list->getIndex(narrow), 2);
}

TEST_F(ListViewTest, ListTallerThanItsRowsKeepsThemAtTheTopAndDoesNotScroll) {
    // Three rows take 210 of the 350, so both drags, up and down, have to leave the first row's
    // top at 550.
    fill(3);
    dragList(list, 200);
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(rowBox(0).getMaxY(), 550);
    dragList(list, -200);
    EXPECT_EQ(rowBox(0).getMaxY(), 550);
}

// ---------------------------------------------------------------- scrolling

TEST_F(ListViewTest, ADragMovesTheRowsWithTheFingerWithinTheirExtent) {
    struct Caso {
        const char* name;
        // Made one after another from the top; a positive value moves the finger up and raises the
        // offset. So 100 and then -40 leave 60.
        std::vector<float> drags;
        float offset;
    };
    // Ten rows of 70 in a view of 350 allow offsets from 0 to 700 - 350 = 350. A drag just over
    // the threshold scrolls by its whole length; the threshold is not taken off.
    const Caso casos[] = {
        {"up a little", {100}, 100},
        {"up and back", {100, -40}, 60},
        {"up past the last row stops at it", {10000}, 350},
        {"down from the top does not move", {-80}, 0},
        {"down past the first row stops at it", {200, -10000}, 0},
        {"a drag just over the threshold scrolls", {ListView::SCROLL_THRESHOLD + 1}, ListView::SCROLL_THRESHOLD + 1},
    };
    fill(10);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // The rows are shared by all cases, so the offset of the last case has to be undone first.
        list->jumpToTop();
        for (float d : c.drags) dragList(list, d);
        EXPECT_FLOAT_EQ(list->getScrollOffset(), c.offset);
        EXPECT_FLOAT_EQ(rowBox(0).getMaxY(), 550 + c.offset) << "the first row moved as far";
    }
}

TEST_F(ListViewTest, RowsWhollyOutOfViewAreHiddenAndOnlyTheVisiblePartCounts) {
    fill(10);
    // At the top: rows 0 to 4 fill 200 to 550 exactly; row 5 only touches the lower edge.
    for (long i = 0; i < 10; ++i) EXPECT_EQ(list->isItemInView(i), i < 5) << "row " << i;
    dragList(list, 35);  // row 0 half out at the top, row 5 half in at the bottom
    EXPECT_TRUE(list->isItemInView(0));
    EXPECT_TRUE(list->isItemInView(5));
    // At offset 35 the view covers 35 to 385 from the top of the rows. Row 5 spans 350 to 420 and
    // shows half; row 6 begins at 420.
    EXPECT_FALSE(list->isItemInView(6));
    EXPECT_TRUE(list->isPointInView(Vec2(240, 549)));
    EXPECT_FALSE(list->isPointInView(Vec2(240, 560))) << "row 0's upper half is cut off";

    // A tap on the cut-off half of row 0 (above the list) reaches nothing of the list.
    takeHeard();
    // Row 0 now spans y 515 to 585, so the point is within its box but above the list's edge at
    // 550. The record was emptied first because the drag itself began on a row.
    tap(240, 570);
    EXPECT_TRUE(takeHeard().empty());
}

TEST_F(ListViewTest, ScrollToItemShowsARowWithTheLeastMovement) {
    fill(10);
    list->scrollToItem(7);  // 490 to 560 from the top: the least offset shows its bottom
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 210);
    list->scrollToItem(6);  // already whole in view
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 210);
    // Row 1 begins 70 from the top, above the view of 210 to 560, so this time the row's top edge
    // sets the offset.
    list->scrollToItem(1);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 70);
    list->setScrollOffset(-5);
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
}

// ---------------------------------------------------------------- selection

TEST_F(ListViewTest, OnlyATapThatEndsOnItsRowIsAPick) {
    struct Caso {
        const char* name;
        // Run only after the round has built its list, so the row positions are those of the new
        // list.
        std::function<void()> touch;
        Heard heard;
        // Set when the touch begins and kept when no pick follows, so a drag or a cancelled touch
        // still leaves its row here. It is -1 if no row was touched.
        long selected;
    };
    // The drag on row 1 returns to its starting point and is still no pick: once past the
    // threshold, a touch stays a scroll. The lift 80 lower has no move before it, so the end point
    // has to be judged too.
    const Caso casos[] = {
        {"a tap on row 2", [this] { tap(rowMiddle(2)); }, {"start 2", "end 2"}, 2},
        {"a wobble within the threshold",
         [this] {
             const Vec2 p = rowMiddle(1);
             touchDown(p.x, p.y);
             touchMove(p.x + 6, p.y - 6);
             touchUp(p.x + 4, p.y - 5);
         },
         {"start 1", "end 1"},
         1},
        {"a drag that starts on row 1",
         [this] {
             const Vec2 p = rowMiddle(1);
             touchDown(p.x, p.y);
             touchMove(p.x, p.y + 60);
             touchMove(p.x, p.y);
             touchUp(p.x, p.y);
         },
         {"start 1"},
         1},
        {"a finger lifted over another row",
         [this] {
             const Vec2 p = rowMiddle(1);
             touchDown(p.x, p.y);
             touchUp(p.x, p.y - 80);
         },
         {"start 1"},
         1},
        {"a cancelled touch",
         [this] {
             const Vec2 p = rowMiddle(3);
             touchDown(p.x, p.y);
             touchCancel(p.x, p.y);
         },
         {"start 3"},
         3},
        {"a tap below the last row", [this] { tap(240, 210); }, {}, -1},
        {"a tap outside the list", [this] { tap(240, 100); }, {}, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        makeList();
        // Four rows reach from y 550 down to 270. The tap at 210 is therefore inside the list but
        // under its last row, and the one at 100 is below the list.
        fill(4);
        c.touch();
        EXPECT_EQ(takeHeard(), c.heard);
        EXPECT_EQ(list->getCurSelectedIndex(), c.selected);
    }
}

TEST_F(ListViewTest, APickReportsTheRowTheFingerIsOnAfterAScroll) {
    fill(10);
    // Row 8 lies 560 to 630 from the top, so it needs an offset of at least 280 to be whole in
    // view; the drag that brings it there is itself a touch that starts on a row.
    ASSERT_TRUE(pickRow(list, 8));
    EXPECT_EQ(takeHeard(), (Heard{"start 2", "start 8", "end 8"}))
        << "the drag to row 8 began on row 2 and picked nothing";
    EXPECT_EQ(list->getCurSelectedIndex(), 8);
}

TEST_F(ListViewTest, AListThatDoesNotTakeTouchesReportsNothing) {
    fill(3);
    list->setTouchEnabled(false);
    tap(rowMiddle(0));
    // Hidden before touches are turned on again, so each tap meets exactly one reason to be
    // ignored.
    list->setVisible(false);
    list->setTouchEnabled(true);
    tap(rowMiddle(0));
    EXPECT_TRUE(takeHeard().empty());
}

TEST_F(ListViewTest, AHandlerMayRemoveTheListItReportsFrom) {
    fill(3);
    // Takes the place of the fixture's listener: the tap yields two entries of "heard" and no
    // "start 0".
    list->addEventListener([this](Ref* sender, ListView::EventType type) {
        if (type == ListView::EventType::ON_SELECTED_ITEM_END) static_cast<Node*>(sender)->removeFromParent();
        // Runs after the list has left the scene but touches only the test's own record, not the
        // list.
        heard.push_back("heard");
    });
    tap(rowMiddle(0));
    frame();  // the list is freed at the end of the frame
    EXPECT_EQ(takeHeard(), (Heard{"heard", "heard"}));
    EXPECT_TRUE(scene->getChildren().empty());
}

// ---------------------------------------------------------------- listeners inside rows

TEST_F(ListViewTest, AListenerInsideARowHearsTheTouchFirstAndCanTellATapFromAScroll) {
    fill(10);
    Node* icon = Node::create();
    icon->setContentSize(Size(40, 40));
    icon->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    icon->setPosition(400, 35);
    list->getItem(1)->addChild(icon);
    std::vector<std::string> iconHeard;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        // In the icon's own space its lower-left corner is (0, 0), whatever its anchor, so the
        // test against a 40 x 40 rectangle holds wherever the row has scrolled.
        const Vec2 p = icon->convertToNodeSpace(t->getLocation());
        if (!Rect(0, 0, 40, 40).containsPoint(p)) return false;
        // The list's listener fills heard when a touch begins on a row, so an empty record means
        // that the list has not reacted yet.
        iconHeard.push_back(heard.empty() ? "icon first" : "icon after the list");
        return true;  // claims, without swallowing: the list hears it too
    };
    // Asks the list for its verdict on the touch, so that icon and list agree on what is a tap.
    l->onTouchEnded = [&](Touch* t, Event*) { iconHeard.push_back(list->isTap(t) ? "icon tap" : "icon scroll"); };
    // Tied to the icon's place in the scene graph: it is drawn above the list and so hears the
    // touch before it.
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, icon);

    tapNode(icon);
    EXPECT_EQ(iconHeard, (Heard{"icon first", "icon tap"}));
    EXPECT_EQ(takeHeard(), (Heard{"start 1", "end 1"}));

    iconHeard.clear();
    const Vec2 p = centreOf(icon);
    touchDown(p.x, p.y);
    touchUp(p.x, p.y + 50);  // lifted far away in one go: a scroll, not a tap
    EXPECT_EQ(iconHeard, (Heard{"icon first", "icon scroll"}));
    EXPECT_EQ(takeHeard(), (Heard{"start 1"}));
    // The list scrolls by the full 50 although no move came before the lift.
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 50);
}

// ---------------------------------------------------------------- row buttons

TEST_F(ListViewTest, ARowButtonGrowsWhileHeldOnlyWhenAskedTo) {
    struct Caso {
        bool zoom;
        float heldScale;
    };
    for (const Caso c : {Caso{false, 1.0f}, Caso{true, 1.1f}}) {
        SCOPED_TRACE(c.zoom ? "zoom on press" : "no zoom");
        // The same list serves both rounds, so the last button has to go for the new one to be the
        // only row.
        list->removeAllItems();
        Button* b = Button::create("img/bt_verde.png");
        b->setPressedActionEnabled(c.zoom);
        list->pushBackCustomItem(b);
        EXPECT_EQ(b->getContentSize(), Size(190, 70)) << "the size of its image";
        EXPECT_EQ(b->getNormalImage(), "img/bt_verde.png");
        const Vec2 p = centreOf(b);
        touchDown(p.x, p.y);
        EXPECT_FLOAT_EQ(b->getScale(), c.heldScale);
        // The highlight shows in both rounds; only the growth depends on the setting.
        EXPECT_TRUE(b->isHighlighted());
        touchUp(p.x, p.y);
        EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
        EXPECT_FALSE(b->isHighlighted());
    }
}
