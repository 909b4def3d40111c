/*
 * Follows one touch at a time and reports it to the subclass hooks as a start, a scroll and an
 * end. A touch that begins inside the area is retained in touch_ until it ends, is cancelled or is
 * let go; events of other touches are ignored. Once the finger is further than SCROLL_THRESHOLD
 * from its start, scrolling_ stays set for the rest of that touch, even if the finger comes back.
 */
#include "eng/scroll_area.h"

#include "eng/director.h"
#include "eng/event.h"

namespace eng {

bool ScrollArea::init() {
    if (!Node::init()) return false;
    // Placed by its lower-left corner, as layers are.
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    l->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    l->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t, false); };
    l->onTouchCancelled = [this](Touch* t, Event*) { touchEnded(t, true); };
    Director::instance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
    return true;
}

ScrollArea::~ScrollArea() {
    if (touch_) touch_->release();
}

void ScrollArea::onExit() {
    // Leaving the tree gives back the retain, and later events of that touch no longer match
    // touch_.
    letGo();
    Node::onExit();
}

Rect ScrollArea::getViewRect() const { return getWorldBoundingBox(); }

bool ScrollArea::isPointInView(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(p);
}

// Still answers inside touchFinished, because touch_ is released only after that hook returns.
bool ScrollArea::isTap(const Touch* touch) const {
    if (!touch || touch != touch_ || scrolling_) return false;
    return touch->getLocation().distance(touch->getStartLocation()) <= SCROLL_THRESHOLD;
}

void ScrollArea::touchStarted(Touch*) {}
void ScrollArea::scrollStarted() {}
void ScrollArea::dragged(const Vec2&) {}
void ScrollArea::touchFinished(Touch*, bool) {}
void ScrollArea::touchDropped() {}

bool ScrollArea::touchBegan(Touch* touch) {
    if (!touchEnabled_ || !isPointInView(touch->getLocation())) return false;
    // Overwriting touch_ while it still held a touch would leak that touch's retain.
    letGo();
    touch->retain();
    touch_ = touch;
    scrolling_ = false;
    touchStarted(touch);
    return true;
}

void ScrollArea::touchMoved(Touch* touch) {
    if (touch != touch_) return;
    if (!scrolling_ && touch->getLocation().distance(touch->getStartLocation()) > SCROLL_THRESHOLD) {
        scrolling_ = true;
        scrollStarted();
    }
    // The distance is the whole way from the start, not the step since the last event.
    if (scrolling_) dragged(touch->getLocation() - touch->getStartLocation());
}

void ScrollArea::touchEnded(Touch* touch, bool cancelled) {
    if (touch != touch_) return;
    // The finger may have moved once more on its way up.
    if (!cancelled) touchMoved(touch);
    touchFinished(touch, cancelled);
    // The kind of area may have let go already (a handler that left the tree).
    if (touch_ == touch) {
        touch_->release();
        touch_ = nullptr;
    }
}

void ScrollArea::letGo() {
    if (!touch_) return;
    touchDropped();
    touch_->release();
    touch_ = nullptr;
}

}  // namespace eng
