/*
 * Scrolls a page, container_, by moving its lower-left corner within the view. A touch start
 * records the offset, and each drag sets that offset plus the finger's vertical travel, so x stays
 * put. Changing either size applies the current offset again, which brings it back within the new
 * limits.
 */
#include "eng/scroll_view.h"

#include <algorithm>

#include "eng/event.h"

namespace eng {

ScrollView* ScrollView::create(const Size& viewSize) {
    auto* v = new ScrollView();
    if (!v->init()) {
        delete v;
        return nullptr;
    }
    v->setViewSize(viewSize);
    v->setPageSize(viewSize);
    v->autorelease();
    return v;
}

bool ScrollView::init() {
    if (!ScrollArea::init()) return false;
    container_ = Node::create();
    container_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(container_);
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    ScrollArea::setContentSize(size);
    if (container_) setContentOffset(getContentOffset());
}

void ScrollView::setPageSize(const Size& size) {
    if (!container_) return;
    container_->setContentSize(size);
    setContentOffset(getContentOffset());
}

const Size& ScrollView::getPageSize() const {
    static const Size none;
    return container_ ? container_->getContentSize() : none;
}

// With a view 300 high, a page of 1000 gives y from -700 (page top at the view's top) to 0 (page
// bottom showing). A page of 200 gives 100 for both limits, so it stays at the top.
Vec2 ScrollView::minContainerOffset() const {
    const Size& view = getViewSize();
    const Size& page = getPageSize();
    return Vec2(std::min(0.0f, view.width - page.width), view.height - page.height);
}

Vec2 ScrollView::maxContainerOffset() const {
    const Size& view = getViewSize();
    const Size& page = getPageSize();
    return Vec2(0, std::max(0.0f, view.height - page.height));
}

void ScrollView::setContentOffset(const Vec2& offset) {
    if (!container_) return;
    const Vec2 lo = minContainerOffset();
    const Vec2 hi = maxContainerOffset();
    // v == v fails only for NaN, which std::clamp would pass on to the position; the limit nearest
    // 0 is used instead.
    auto within = [](float v, float a, float b) { return v == v ? std::clamp(v, a, b) : std::clamp(0.0f, a, b); };
    container_->setPosition(within(offset.x, lo.x, hi.x), within(offset.y, lo.y, hi.y));
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

void ScrollView::touchStarted(Touch*) { offsetAtStart_ = getContentOffset(); }

void ScrollView::dragged(const Vec2& moved) {
    setContentOffset(Vec2(offsetAtStart_.x, offsetAtStart_.y + moved.y));
}

}  // namespace eng
