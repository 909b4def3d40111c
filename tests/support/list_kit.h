#pragma once
// Reading the list on screen, scrolling it and picking its rows as a player would.
//
//   eng::ListView* lista = listOnScreen();
//   EXPECT_EQ(rowTexts(lista), (std::vector<std::string>{"ana", "luis"}));
//   dragList(lista, 120);          // the finger goes 120 up: the rows follow it
//   pickRow(lista, 7);             // scrolls row 7 into view, then taps it
//   tapInRow(lista, 7, icono);     // the same, for a node inside the row
//
// Every scroll is a real drag (touch down, moves, touch up) that starts on the left edge
// of the list's visible area, where no row keeps an icon, so a scroll never taps anything.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eng/engine.h"
#include "eng/list_view.h"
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

template <class Fixture = EngineTest>
class ListKit : public Fixture {
protected:
    // The front-most list view on show, or nullptr.
    eng::ListView* listOnScreen() const {
        for (eng::Node* n : this->allNodes())
            if (auto* l = dynamic_cast<eng::ListView*>(n)) return l;
        return nullptr;
    }

    static std::string rowText(const eng::ListView* list, long index) { return listkit::rowText(list, index); }
    static std::vector<std::string> rowTexts(const eng::ListView* list) { return listkit::rowTexts(list); }
    static long rowWithText(const eng::ListView* list, const std::string& piece) {
        return listkit::rowWithText(list, piece);
    }

    // A finger put on the list, moved `dy` up (negative: down) in a few steps and lifted.
    void dragList(const eng::ListView* list, float dy) {
        if (!list) {
            ADD_FAILURE() << "dragList: no list";
            return;
        }
        const eng::Rect view = list->getViewRect();
        const eng::Vec2 start(view.getMinX() + 8, view.getMidY());
        this->touchDown(start.x, start.y);
        // A drag shorter than the threshold is not a scroll: go past it first, then back
        // to where the finger stops (the list follows the finger's place, not its path).
        if (std::fabs(dy) <= eng::ListView::SCROLL_THRESHOLD) {
            this->touchMove(start.x, start.y + 3 * eng::ListView::SCROLL_THRESHOLD);
        }
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) this->touchMove(start.x, start.y + dy * i / steps);
        this->touchUp(start.x, start.y + dy);
    }

    // Drags until the row shows (nothing when it already does). False when there is no such row.
    bool bringIntoView(eng::ListView* list, long index) {
        if (!list || !list->getItem(index)) {
            ADD_FAILURE() << "bringIntoView: no row " << index;
            return false;
        }
        const float target = listkit::offsetShowing(list, index);
        const float delta = target - list->getScrollOffset();
        if (delta != 0) dragList(list, delta);
        return true;
    }

    // Shows the row, then taps the middle of its visible part.
    bool pickRow(eng::ListView* list, long index) {
        if (!bringIntoView(list, index)) return false;
        const eng::Vec2 p = listkit::visibleMiddle(list, list->getItem(index));
        this->tap(p.x, p.y);
        return true;
    }

    // Shows the row, then taps the node (an icon of the row) at its middle.
    bool tapInRow(eng::ListView* list, long index, const eng::Node* node) {
        if (!bringIntoView(list, index)) return false;
        if (!node) {
            ADD_FAILURE() << "tapInRow: no node";
            return false;
        }
        this->tapNode(node);
        return true;
    }
};

using ListTest = ListKit<EngineTest>;
