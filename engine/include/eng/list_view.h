#pragma once
// A vertical list of rows that the player scrolls with a finger and picks from.
//
//   ListView* lista = ListView::create();
//   lista->setContentSize(Size(480, 350));          // the visible area
//   lista->setPosition(0, 200);                     // its lower-left corner
//   lista->addEventListener([](Ref* l, ListView::EventType t) { ... });
//   Button* fila = Button::create("fila.png");      // a row; its children are placed
//   fila->addChild(texto);                          // from its lower-left corner
//   lista->pushBackCustomItem(fila);
//
// Layout. Rows stand one under the other from the top of the list, centred across it,
// `itemsMargin` apart, inside an inner container that is as tall as the rows (never less
// than the list). Adding, removing or resizing lays the rows out again at once; a position
// given to a row before it is added is replaced.
//
// Scrolling. The list is a scrolling area (eng/scroll_area.h): a touch that begins inside
// its visible area is the list's, and once it becomes a scroll the inner container follows
// the finger vertically, stopping where its top or bottom edge meets the list's (a list
// whose rows fit does not move). Rows that lie wholly outside the visible area are hidden,
// so nothing of them is drawn or touched; a row cut by an edge stays shown, drawn only
// inside the list, and isPointInView() tells which part of it the player sees.
//
// Selection. A touch that begins on a row reports ON_SELECTED_ITEM_START; if it ends on
// the same row without having become a scroll it reports ON_SELECTED_ITEM_END: the end of
// a selection, the player's pick. A scroll, a cancelled touch or a finger lifted elsewhere
// reports no end. getCurSelectedIndex() is the row of the last selection (-1 before any).
//
// Touch order. Listeners of nodes inside the rows (icons) hear a touch before the list
// does (see ScrollArea); a listener of a row's node can ask isTap(touch) whether that
// touch is still a tap.
#include <functional>
#include <string>
#include <vector>

#include "eng/scroll_area.h"
#include "eng/sprite.h"

namespace eng {

class Touch;

// A row button: a sprite of its normal image (the image while held, when a pressed image
// is given) that may grow by its zoom scale while held. A list shows its rows held while
// a selection runs.
class Button : public Sprite {
public:
    // The normal image and an optional pressed image (found through the file search order).
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "");

    const std::string& getNormalImage() const { return normal_; }
    const std::string& getPressedImage() const { return pressed_; }

    // Growing while held (off unless switched on), by `zoomScale` over the button's scale.
    void setPressedActionEnabled(bool enabled) { zoomOnPress_ = enabled; }
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    void setHighlighted(bool held);
    bool isHighlighted() const { return held_; }

protected:
    Button() = default;

private:
    std::string normal_;
    std::string pressed_;
    bool zoomOnPress_ = false;
    float zoomScale_ = 0.1f;
    bool held_ = false;
    float scaleBeforeHold_ = 1;
};

class ListView : public ScrollArea {
public:
    enum class Direction { VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ListViewCallback = std::function<void(Ref* sender, EventType type)>;

    static ListView* create();
    bool init() override;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    // The background: an image stretched over the visible area (nothing when none is given).
    void setBackGroundImage(const std::string& file);
    const std::string& getBackGroundImage() const { return backgroundFile_; }
    void setBackGroundImageScale9Enabled(bool enabled) { scale9_ = enabled; }
    bool isBackGroundImageScale9Enabled() const { return scale9_; }

    // The visible area; the rows are laid out again.
    void setContentSize(const Size& size) override;
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }

    // --- rows ---
    void pushBackCustomItem(Node* item);
    void insertCustomItem(Node* item, long index);
    void removeItem(long index);
    void removeAllItems();
    // nullptr outside 0 .. count - 1.
    Node* getItem(long index) const;
    const std::vector<Node*>& getItems() const { return items_; }
    long getIndex(const Node* item) const;
    // Lays the rows out again (after a row changed its size).
    void doLayout();

    // The node that holds the rows and moves as the list scrolls.
    Node* getInnerContainer() const { return inner_; }
    Size getInnerContainerSize() const;

    // --- scrolling ---
    // How far the rows have been scrolled up from the top position, 0 to getMaxScrollOffset().
    float getScrollOffset() const { return offset_; }
    float getMaxScrollOffset() const;
    // Clamped to 0 .. getMaxScrollOffset().
    void setScrollOffset(float offset);
    void jumpToTop() { setScrollOffset(0); }
    void jumpToBottom() { setScrollOffset(getMaxScrollOffset()); }
    // Scrolls the least that shows the row whole (or its top, for a row taller than the list).
    void scrollToItem(long index);

    // --- selection ---
    void addEventListener(const ListViewCallback& callback) { callback_ = callback; }
    long getCurSelectedIndex() const { return selected_; }

    // Whether the row lies at least partly in the visible area.
    bool isItemInView(long index) const;

    ~ListView() override;

protected:
    ListView() = default;

    void touchStarted(Touch* touch) override;
    void scrollStarted() override;
    void dragged(const Vec2& moved) override;
    void touchFinished(Touch* touch, bool cancelled) override;
    // A touch let go without its end (a new finger, leaving the tree) picks nothing.
    void touchDropped() override;

private:
    long itemAt(const Vec2& worldPoint) const;
    void place(Node* item, float top);
    void placeInner();
    void cull(Node* item);
    void hold(long index, bool held);
    void report(EventType type);

    Direction direction_ = Direction::VERTICAL;
    std::string backgroundFile_;
    Sprite* background_ = nullptr;
    bool scale9_ = false;
    float margin_ = 0;
    Node* inner_ = nullptr;
    std::vector<Node*> items_;
    float contentHeight_ = 0;
    float offset_ = 0;

    ListViewCallback callback_;
    long selected_ = -1;
    long pressed_ = -1;  // the row under the finger while a selection runs
    float offsetAtStart_ = 0;
};

}  // namespace eng
