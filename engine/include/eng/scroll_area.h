#pragma once
// What the list view and the scroll view share: a node that shows what it holds only
// inside its own rectangle (its content size, the node placed by its lower-left corner)
// and follows a finger dragged across that rectangle.
//
// Touches. A touch that begins inside the area is the area's: its listener claims and
// swallows it. The listener has the scene graph's priority on the area itself, so
// listeners of nodes inside the area hear a touch first; one that answers false, or
// claims without swallowing, lets the area have the touch as well. When the finger moves
// more than SCROLL_THRESHOLD away from where it went down the touch becomes a scroll, and
// from then on every move tells the kind of area how far the finger has come from where
// it went down. One finger at a time: a new one takes over from the one being followed.
// Leaving the running tree lets go of the touch.
//
// Drawing. The renderer draws whatever lies inside an area only within the area's
// rectangle, so a page or a row half out of view is cut at the edge.
#include "eng/node.h"

namespace eng {

class Touch;

class ScrollArea : public Node {
public:
    // Design units a finger may wander before a touch counts as a scroll.
    static constexpr float SCROLL_THRESHOLD = 10;

    bool init() override;

    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }

    // The visible area in design coordinates, and whether a design point lies in it.
    Rect getViewRect() const;
    bool isPointInView(const Vec2& worldPoint) const;

    // The touch the area is following, nullptr when none.
    const Touch* getCurrentTouch() const { return touch_; }
    // Whether the area is following `touch` and it has not become a scroll, not even by
    // where the finger is now.
    bool isTap(const Touch* touch) const;
    // Whether the touch being followed (or the last one) became a scroll.
    bool isScrolling() const { return scrolling_; }

    // Leaving the running tree lets go of the touch being followed.
    void onExit() override;

    ~ScrollArea() override;

protected:
    ScrollArea() = default;

    // What a kind of area does with the touch it follows, in this order: the finger goes
    // down; the touch becomes a scroll (at most once); it is dragged (each move of a
    // scroll, `moved` being how far the finger is from where it went down); the finger
    // goes up or the touch is cancelled (the area still follows it, so the kind of area
    // may ask isTap). A touch let go otherwise (a new finger, leaving the tree) is dropped.
    virtual void touchStarted(Touch* touch);
    virtual void scrollStarted();
    virtual void dragged(const Vec2& moved);
    virtual void touchFinished(Touch* touch, bool cancelled);
    virtual void touchDropped();

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch, bool cancelled);
    void letGo();

    bool touchEnabled_ = true;
    Touch* touch_ = nullptr;  // retained while followed
    bool scrolling_ = false;
};

}  // namespace eng
