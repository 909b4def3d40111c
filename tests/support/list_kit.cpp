/*
 * Reads a list's rows as text and turns "show this row" into a finger drag. The listkit functions
 * read and measure, while ListKit acts through the fixture's touch calls. bringIntoView() gets the
 * wanted offset from offsetShowing() and drags by the difference; pickRow() and tapInRow() tap
 * only after that has succeeded.
 */
#include "support/list_kit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace listkit {

namespace {

// Draw order: children below z 0, the node itself, then the rest. It needs children sorted by
// z-order, since the second loop goes on where the first stopped: with z -1, 0 and 2 the node's
// own text comes second.
void labelsOf(const eng::Node* n, std::vector<std::string>& out) {
    const auto& kids = n->getChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) labelsOf(kids[i], out);
    if (auto* l = dynamic_cast<const eng::Label*>(n)) out.push_back(l->getString());
    for (; i < kids.size(); ++i) labelsOf(kids[i], out);
}

}  // namespace

std::string rowText(const eng::ListView* list, long index) {
    const eng::Node* row = list ? list->getItem(index) : nullptr;
    if (!row) return "";
    std::vector<std::string> texts;
    labelsOf(row, texts);
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += " ";
        out += t;
    }
    return out;
}

std::vector<std::string> rowTexts(const eng::ListView* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (long i = 0; i < static_cast<long>(list->getItems().size()); ++i) out.push_back(rowText(list, i));
    return out;
}

long rowWithText(const eng::ListView* list, const std::string& piece) {
    if (!list) return -1;
    // The search runs over the joined text, so a piece may span two labels: "ana 7" matches a row
    // with labels "ana" and "7". An empty piece matches the first row.
    for (long i = 0; i < static_cast<long>(list->getItems().size()); ++i)
        if (rowText(list, i).find(piece) != std::string::npos) return i;
    return -1;
}

// The list computes the offset itself by really scrolling, and is then put back. This relies on
// scrollToItem() changing the offset at once. The list must not be null.
float offsetShowing(eng::ListView* list, long index) {
    const float before = list->getScrollOffset();
    list->scrollToItem(index);
    const float target = list->getScrollOffset();
    list->setScrollOffset(before);
    return target;
}

eng::Vec2 visibleMiddle(const eng::ListView* list, const eng::Node* node) {
    const eng::Rect box = node->getWorldBoundingBox();
    const eng::Rect view = list->getViewRect();
    // The overlap of both boxes: a row from y 80 to 120 in a view from 0 to 100 gives 90, not its
    // own middle at 100, which lies on the edge.
    const float minX = std::max(box.getMinX(), view.getMinX());
    const float maxX = std::min(box.getMaxX(), view.getMaxX());
    const float minY = std::max(box.getMinY(), view.getMinY());
    const float maxY = std::min(box.getMaxY(), view.getMaxY());
    return eng::Vec2((minX + maxX) / 2, (minY + maxY) / 2);
}

}  // namespace listkit

eng::ListView* ListKit::listOnScreen() const {
    for (eng::Node* n : test_.allNodes())
        if (auto* l = dynamic_cast<eng::ListView*>(n)) return l;
    return nullptr;
}

eng::ScrollView* ListKit::scrollViewOnScreen() const {
    for (eng::Node* n : test_.allNodes())
        if (auto* v = dynamic_cast<eng::ScrollView*>(n)) return v;
    return nullptr;
}

void ListKit::dragArea(const eng::ScrollArea* area, float dy) {
    if (!area) {
        ADD_FAILURE() << "dragArea: no list or scroll view";
        return;
    }
    const eng::Rect view = area->getViewRect();
    const eng::Vec2 start(view.getMinX() + 8, view.getMidY());
    test_.touchDown(start.x, start.y);
    // A drag shorter than the threshold is not a scroll: go past it first, then back to
    // where the finger stops (the list follows the finger's place, not its path).
    if (std::fabs(dy) <= eng::ScrollArea::SCROLL_THRESHOLD) {
        test_.touchMove(start.x, start.y + 3 * eng::ScrollArea::SCROLL_THRESHOLD);
    }
    const int steps = 4;
    // The product is a float, so the division keeps fractions: dy 10 moves to 2.5, 5, 7.5 and 10.
    // The last move already reaches the point where the finger lifts.
    for (int i = 1; i <= steps; ++i) test_.touchMove(start.x, start.y + dy * i / steps);
    test_.touchUp(start.x, start.y + dy);
}

bool ListKit::bringIntoView(eng::ListView* list, long index) {
    if (!list || !list->getItem(index)) {
        ADD_FAILURE() << "bringIntoView: no row " << index;
        return false;
    }
    const float target = listkit::offsetShowing(list, index);
    const float delta = target - list->getScrollOffset();
    // A larger offset means the finger went up, so the difference serves as dy: from 100 to 182
    // drags 82 up. Zero is skipped because dragArea() would still make its detour past the
    // threshold.
    if (delta != 0) dragList(list, delta);
    return true;
}

bool ListKit::pickRow(eng::ListView* list, long index) {
    if (!bringIntoView(list, index)) return false;
    // Measured after the drag, since scrolling moves the row.
    const eng::Vec2 p = listkit::visibleMiddle(list, list->getItem(index));
    test_.tap(p.x, p.y);
    return true;
}

bool ListKit::tapInRow(eng::ListView* list, long index, const eng::Node* node) {
    if (!bringIntoView(list, index)) return false;
    if (!node) {
        ADD_FAILURE() << "tapInRow: no node";
        return false;
    }
    test_.tapNode(node);
    return true;
}
