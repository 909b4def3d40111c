/*
 * Implements a button that shows when it is held, and a vertical list whose rows scroll inside an
 * inner container. Changes to rows, margin or size lead to a layout, which places the rows, limits
 * the scroll offset and hides rows outside the view. A touch marks the row under it as pressed;
 * scrolling lets go of it, and ending on the same row without scrolling reports it as picked.
 * items_ holds its own reference to each row, besides the container's.
 */
#include "eng/list_view.h"

#include <algorithm>
#include <cmath>

#include "eng/director.h"
#include "eng/event.h"

namespace eng {

// ---------------------------------------------------------------- Button

Button* Button::create(const std::string& normalImage, const std::string& pressedImage) {
    auto* b = new Button();
    b->initWithFile(normalImage);
    b->normal_ = normalImage;
    b->pressed_ = pressedImage;
    b->autorelease();
    return b;
}

void Button::setHighlighted(bool held) {
    // Repeated calls must not get through: a second "held" would store the enlarged scale as the
    // one to return to.
    if (held == held_) return;
    held_ = held;
    if (!pressed_.empty()) {
        // Keep the size the layout gave the row: only the picture changes.
        const Size size = getContentSize();
        setTexture(held ? pressed_ : normal_);
        setContentSize(size);
    }
    if (zoomOnPress_) {
        if (held) {
            scaleBeforeHold_ = getScaleX();
            // The zoom is added, not multiplied: scale 1 with zoom 0.1 gives 1.1 while held.
            setScale(scaleBeforeHold_ + zoomScale_);
        } else {
            setScale(scaleBeforeHold_);
        }
    }
}

// ---------------------------------------------------------------- ListView

namespace {

// A node's size in its parent's space (its content size times its scale).
Size scaledSize(const Node* n) {
    const Size& s = n->getContentSize();
    return Size(s.width * std::fabs(n->getScaleX()), s.height * std::fabs(n->getScaleY()));
}

}  // namespace

ListView* ListView::create() {
    auto* l = new ListView();
    if (!l->init()) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool ListView::init() {
    if (!ScrollArea::init()) return false;
    inner_ = Node::create();
    inner_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(inner_);
    return true;
}

ListView::~ListView() {
    for (Node* item : items_) item->release();
    items_.clear();
}

void ListView::setBackGroundImage(const std::string& file) {
    if (background_) {
        background_->removeFromParentAndCleanup(true);
        background_ = nullptr;
    }
    backgroundFile_ = file;
    if (file.empty()) return;
    background_ = Sprite::create(file);
    background_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(background_, -1);
    // Not a change of size: it runs the scaling that stretches the new picture over the list.
    setContentSize(getContentSize());
}

void ListView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_) {
        const Size& img = background_->getContentSize();
        background_->setScale(img.width > 0 ? size.width / img.width : 1, img.height > 0 ? size.height / img.height : 1);
    }
    // There is no container until init() has created it, and the size may be set before that.
    if (inner_) doLayout();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    doLayout();
}

void ListView::pushBackCustomItem(Node* item) { insertCustomItem(item, static_cast<long>(items_.size())); }

// Ignores null and nodes that already have a parent. The index is limited to the valid range, so a
// negative one inserts at the front and one that is too large appends.
void ListView::insertCustomItem(Node* item, long index) {
    if (!item || item->getParent()) return;
    index = std::clamp(index, 0L, static_cast<long>(items_.size()));
    item->retain();
    const bool last = index == static_cast<long>(items_.size());
    items_.insert(items_.begin() + index, item);
    inner_->addChild(item);
    // Keeps pointing at the same row when one is put in before it. At -1, nothing pressed, this is
    // never true.
    if (pressed_ >= index) ++pressed_;
    if (!last) {
        doLayout();
        return;
    }
    // A row added at the end moves none of the others: only it is placed.
    const float top = items_.size() > 1 ? -(contentHeight_ + margin_) : 0;
    contentHeight_ = -top + scaledSize(item).height;
    place(item, top);
    inner_->setContentSize(Size(getContentSize().width, std::max(getContentSize().height, contentHeight_)));
    cull(item);
}

void ListView::removeItem(long index) {
    if (index < 0 || index >= static_cast<long>(items_.size())) return;
    Node* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (pressed_ == index) pressed_ = -1;
    else if (pressed_ > index) --pressed_;
    item->removeFromParentAndCleanup(true);
    // Gives back the list's own reference, which kept the row alive while it was taken out of its
    // parent.
    item->release();
    doLayout();
}

void ListView::removeAllItems() {
    std::vector<Node*> gone;
    // Emptied before the rows are taken out, so code run by their cleanup finds no half-removed
    // rows in the list.
    gone.swap(items_);
    pressed_ = -1;
    for (Node* item : gone) {
        item->removeFromParentAndCleanup(true);
        item->release();
    }
    doLayout();
}

Node* ListView::getItem(long index) const {
    if (index < 0 || index >= static_cast<long>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

long ListView::getIndex(const Node* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

Size ListView::getInnerContainerSize() const { return inner_ ? inner_->getContentSize() : Size(); }

// Rows hang down from the inner container's origin, which stands at the list's top edge
// (moved up by the scroll offset): row tops are at 0, -(h0 + margin), ...
void ListView::place(Node* item, float top) {
    const Size view = getContentSize();
    const Size s = scaledSize(item);
    Vec2 p((view.width - s.width) / 2, top - s.height);
    if (!item->isIgnoreAnchorPointForPosition()) {
        const Vec2& a = item->getAnchorPoint();
        p += Vec2(a.x * s.width, a.y * s.height);
    }
    item->setPosition(p);
}

// Rows 50 and 30 high with a margin of 10 get tops 0 and -60, and the content height is 90. There
// is no margin before the first row or after the last.
void ListView::doLayout() {
    if (!inner_) return;
    const Size view = getContentSize();
    float top = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) top -= margin_;
        place(items_[i], top);
        top -= scaledSize(items_[i]).height;
    }
    contentHeight_ = -top;
    inner_->setContentSize(Size(view.width, std::max(view.height, contentHeight_)));
    // The content may have shrunk, which would leave the old offset beyond the new end.
    offset_ = std::clamp(offset_, 0.0f, getMaxScrollOffset());
    placeInner();
}

float ListView::getMaxScrollOffset() const { return std::max(0.0f, contentHeight_ - getContentSize().height); }

void ListView::setScrollOffset(float offset) {
    // Comparisons with NaN are false, so clamp would let it through into the positions.
    if (!(offset == offset)) offset = 0;  // NaN
    offset_ = std::clamp(offset, 0.0f, getMaxScrollOffset());
    placeInner();
}

// Moves no further than needed, and not at all if the row is fully in view. In a view of 200 at
// offset 0, a row from 230 to 260 gives offset 60, its lower edge at the bottom. A row taller than
// the view is aligned by its top.
void ListView::scrollToItem(long index) {
    Node* item = getItem(index);
    if (!item) return;
    // The row's edges measured down from the top of the rows.
    const Rect box = item->getBoundingBox();
    const float fromTop = -box.getMaxY();
    const float toBottom = -box.getMinY();
    const float view = getContentSize().height;
    if (fromTop < offset_ || box.size.height > view) {
        setScrollOffset(fromTop);
    } else if (toBottom > offset_ + view) {
        setScrollOffset(toBottom - view);
    }
}

void ListView::placeInner() {
    // At offset 0 the container's origin is at the list's top edge; a larger offset moves it up
    // and brings later rows into view.
    inner_->setPosition(0, getContentSize().height + offset_);
    for (Node* item : items_) cull(item);
}

void ListView::cull(Node* item) {
    const float view = getContentSize().height;
    const float shift = inner_->getPositionY();
    const Rect box = item->getBoundingBox();
    // A row counts as visible when any part of it is inside; one that merely touches an edge is
    // hidden. In a view of 200 at offset 60 the container stands at 260, so a first row 50 high
    // covers 210 to 260 and is hidden.
    item->setVisible(box.getMaxY() + shift > 0 && box.getMinY() + shift < view);
}

bool ListView::isItemInView(long index) const {
    Node* item = getItem(index);
    return item && item->isVisible();
}

// Tests in each row's own space, so its scale is taken into account. A point in a margin or beside
// a row gives -1.
long ListView::itemAt(const Vec2& worldPoint) const {
    if (!isPointInView(worldPoint)) return -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Node* item = items_[i];
        if (!item->isVisible()) continue;
        const Vec2 p = item->convertToNodeSpace(worldPoint);
        const Size& s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(p)) return static_cast<long>(i);
    }
    return -1;
}

void ListView::touchStarted(Touch* touch) {
    offsetAtStart_ = offset_;
    pressed_ = itemAt(touch->getLocation());
    if (pressed_ >= 0) {
        selected_ = pressed_;
        hold(pressed_, true);
        report(EventType::ON_SELECTED_ITEM_START);
    }
}

void ListView::scrollStarted() {
    // Once scrolling begins the press is given up, so the end of this touch cannot pick a row.
    hold(pressed_, false);
    pressed_ = -1;
}

// Measured from the offset at the touch's start, not added up step by step: a start at 40 and a
// movement of 25 upwards give 65.
void ListView::dragged(const Vec2& moved) { setScrollOffset(offsetAtStart_ + moved.y); }

void ListView::touchFinished(Touch* touch, bool cancelled) {
    const long pressed = pressed_;
    hold(pressed, false);
    // A row is picked only if the touch ends on the row where it began, without scrolling or being
    // cancelled.
    const bool pick = !cancelled && !isScrolling() && pressed >= 0 && itemAt(touch->getLocation()) == pressed;
    pressed_ = -1;
    // Still following the touch, so the handler can ask which touch picked.
    if (pick) {
        selected_ = pressed;
        report(EventType::ON_SELECTED_ITEM_END);
    }
}

void ListView::touchDropped() {
    hold(pressed_, false);
    pressed_ = -1;
}

// An index of -1 and rows that are not buttons are passed over: getItem() or the cast gives null.
void ListView::hold(long index, bool held) {
    if (auto* b = dynamic_cast<Button*>(getItem(index))) b->setHighlighted(held);
}

void ListView::report(EventType type) {
    if (!callback_) return;
    // The handler may remove the list (closing its popup): it lives to the end of the frame.
    retain();
    autorelease();
    // Called through a copy, so a handler that replaces the list's callback does not destroy the
    // function it is running in.
    ListViewCallback cb = callback_;
    cb(this, type);
}

}  // namespace eng
