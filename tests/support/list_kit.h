#pragma once
// Reading the list on screen, scrolling it and picking its rows as a player would; and
// scrolling a scroll view's page.
//
//   eng::ListView* lista = listOnScreen();
//   EXPECT_EQ(rowTexts(lista), (std::vector<std::string>{"ana", "luis"}));
//   dragList(lista, 120);          // the finger goes 120 up: the rows follow it
//   pickRow(lista, 7);             // scrolls row 7 into view, then taps it
//   tapInRow(lista, 7, icono);     // the same, for a node inside the row
//   dragArea(scrollViewOnScreen(), 182);   // the page goes 182 up with the finger
//
// Every scroll is a real drag (touch down, moves, touch up) that starts on the left edge
// of the visible area, where no row keeps an icon and no page keeps a button, so a scroll
// never taps anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/engine.h"
#include "eng/list_view.h"
#include "eng/scroll_view.h"
#include "support/engine_test.h"

namespace listkit {
// The texts of a row's labels in draw order, joined by " ".
std::string rowText(const eng::ListView* list, long index);
std::vector<std::string> rowTexts(const eng::ListView* list);
// The first row whose text contains `piece`, -1 when none.
long rowWithText(const eng::ListView* list, const std::string& piece);
// The offset that shows the row (as ListView::scrollToItem would scroll), leaving the list as it is.
float offsetShowing(eng::ListView* list, long index);
// The middle of the part of a node that the list's visible area shows.
eng::Vec2 visibleMiddle(const eng::ListView* list, const eng::Node* node);
}  // namespace listkit

// The list kit: a page object over any engine-level fixture, taken by reference (see
// PopupKit for how a fixture takes kits).
class ListKit {
public:
    // Any fixture built on EngineTest. A template, so that a fixture deriving from the kit
    // passes *this without it reading as a copy of the kit.
    template <class Fixture>
    explicit ListKit(Fixture& test) : test_(test) {}

    // The front-most list view on show, or nullptr.
    eng::ListView* listOnScreen() const;
    // The front-most scroll view on show, or nullptr.
    eng::ScrollView* scrollViewOnScreen() const;

    static std::string rowText(const eng::ListView* list, long index) { return listkit::rowText(list, index); }
    static std::vector<std::string> rowTexts(const eng::ListView* list) { return listkit::rowTexts(list); }
    static long rowWithText(const eng::ListView* list, const std::string& piece) {
        return listkit::rowWithText(list, piece);
    }

    // A finger put on the list or scroll view, moved `dy` up (negative: down) in a few
    // steps and lifted.
    void dragArea(const eng::ScrollArea* area, float dy);
    void dragList(const eng::ListView* list, float dy) { dragArea(list, dy); }
    // Drags until the row shows (nothing when it already does). False when there is no such row.
    bool bringIntoView(eng::ListView* list, long index);
    // Shows the row, then taps the middle of its visible part.
    bool pickRow(eng::ListView* list, long index);
    // Shows the row, then taps the node (an icon of the row) at its middle.
    bool tapInRow(eng::ListView* list, long index, const eng::Node* node);

private:
    EngineTest& test_;
};

// An engine fixture with the list kit.
class ListTest : public EngineTest, public ListKit {
protected:
    ListTest() : ListKit(*this) {}
};
