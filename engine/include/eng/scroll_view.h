#pragma once
// A view onto a page larger than itself, scrolled with a finger.
//
//   ScrollView* vista = ScrollView::create(Size(480, 800));   // the visible area
//   vista->setPosition(0, 0);                                 // its lower-left corner
//   vista->setPageSize(Size(480, 982));
//   vista->getContainer()->addChild(fondo);                   // placed on the page
//   vista->setContentOffset(Vec2(0, -182));                   // shows the page's top
//
// The view is a scrolling area (eng/scroll_area.h): its content size is the visible area,
// and what lies on the page is drawn only inside it. The page (the container) is a node
// of the page size whose children are placed from its lower-left corner.
//
// Offset. The content offset is where the page's lower-left corner stands, measured from
// the view's lower-left corner; it changes at once, never animated. It always lies within
// the page's bounds: across, from (view width - page width) to 0; up and down, from
// (view height - page height), where the view shows the page's top, to 0, where it shows
// the page's bottom. A page no wider than the view keeps its left edge at the view's, and
// a page no taller than the view keeps its top at the view's. Changing the view or the
// page size brings the offset back within the new bounds.
//
// Scrolling. Only up and down: a drag moves the page with the finger from where it stood
// when the finger went down, and stops at the ends (the page never goes past them and
// never springs back). Nodes on the page keep their own touch listeners, which hear a
// touch before the view does (a button on the page claims its taps, so they scroll
// nothing).
#include "eng/scroll_area.h"

namespace eng {

class ScrollView : public ScrollArea {
public:
    enum class Direction { VERTICAL };

    // A view of that visible size with an empty page of the same size.
    static ScrollView* create(const Size& viewSize);
    bool init() override;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    // The visible area (the node's content size).
    void setViewSize(const Size& size) { setContentSize(size); }
    const Size& getViewSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    // The page: the node that holds what the view shows.
    Node* getContainer() const { return container_; }
    void setPageSize(const Size& size);
    const Size& getPageSize() const;

    // Brought within the bounds (a coordinate that is not a number counts as 0).
    void setContentOffset(const Vec2& offset);
    Vec2 getContentOffset() const;
    // The bounds of the offset: the lowest and the highest it may be on each axis.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

protected:
    ScrollView() = default;

    void touchStarted(Touch* touch) override;
    void dragged(const Vec2& moved) override;

private:
    Direction direction_ = Direction::VERTICAL;
    Node* container_ = nullptr;
    Vec2 offsetAtStart_;
};

}  // namespace eng
