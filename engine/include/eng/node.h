#pragma once
// The scene graph's node: placement in the parent, drawable properties (kept readable
// for whoever draws or inspects the tree), children in draw order, enter/exit of the
// running tree, and the node's own actions, scheduled functions and event listeners.
//
// Coordinates: a node's position is the place of its anchor point in the parent's
// space, whose origin is the parent's lower-left corner. Layers and scenes ignore the
// anchor for placement: their position is their lower-left corner.
//
// Life: nodes are counted references. create() answers an autoreleased node; a parent
// retains its children. A node's actions and scheduled functions run only while the
// node is running (in the running scene's tree and not paused); they pause when it
// leaves the tree, resume when it comes back, and are dropped at clean-up.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "eng/ref.h"
#include "eng/types.h"

namespace eng {

class Action;
class EventDispatcher;
class Scene;
class Touch;

// Times without end for schedule().
constexpr unsigned kRepeatForever = 0xfffffffeu;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();

    // --- placement ---
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const;
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // --- drawable properties ---
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Visible itself and every ancestor visible.
    bool isVisibleInTree() const;

    // 0 (transparent) to 255 (opaque). Stored, not cascaded.
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }
    // The opacity seen on screen: this node's times what each ancestor passes on to the
    // nodes it holds (its own opacity, over 255 each; a colour layer passes nothing on).
    std::uint8_t effectiveOpacity() const;
    // What this node's opacity does to the nodes it holds: its own opacity for most nodes;
    // a colour layer's opacity is the alpha of its own fill only (see eng/layer.h).
    virtual std::uint8_t opacityForChildren() const { return opacity_; }

    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }

    void setUserData(void* p) { userData_ = p; }
    void* getUserData() const { return userData_; }
    // Retained while set.
    void setUserObject(Ref* r);
    Ref* getUserObject() const { return userObject_; }

    // Children of a parent are drawn in ascending local z-order; at equal z, in the order
    // they were added (or last reordered).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }

    // --- tree ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // In draw order (back to front).
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The root of this node's tree when that root is a scene, else nullptr.
    Scene* getScene() const;

    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // --- running tree ---
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops every action and scheduled function and removes every event listener of this
    // node and all its descendants.
    virtual void cleanup();

    // Holds this node's actions and scheduled functions while it stays in the tree.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- space conversion ---
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;  // relative to the anchor
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;
    // The content rectangle in the design (world) space.
    Rect getWorldBoundingBox() const;

    // Visits this node and its tree in draw order (back to front): children with a
    // negative z, the node, then the others. Transition scenes visit the two scenes they
    // show.
    virtual void visitInDrawOrder(const std::function<void(Node*)>& fn);

    // --- actions (the node's own only) ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- scheduler ---
    using SchedulerFn = std::function<void(float)>;

    // Runs fn every `interval` seconds (0: every frame), `repeat` more times after the
    // first (kRepeatForever: for as long as the node lives), the first time after
    // `delay` seconds (or after `interval` when delay is 0). Each function runs at most
    // once per frame; dt is the time since its previous run. Scheduling a key that is
    // already scheduled only updates its interval.
    void schedule(SchedulerFn fn, float interval, unsigned repeat, float delay, const std::string& key);
    void schedule(SchedulerFn fn, float interval, const std::string& key);
    void schedule(SchedulerFn fn, const std::string& key);
    void scheduleOnce(SchedulerFn fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Member functions of the node's own class, keyed by the member itself.
    template <class T>
    void schedule(void (T::*fn)(float), float interval = 0, unsigned repeat = kRepeatForever, float delay = 0) {
        T* self = static_cast<T*>(this);
        schedule([self, fn](float dt) { (self->*fn)(dt); }, interval, repeat, delay, memberKey(fn));
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(float), float delay) {
        schedule(fn, 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) {
        unschedule(memberKey(fn));
    }
    template <class T>
    bool isScheduled(void (T::*fn)(float)) const {
        return isScheduled(memberKey(fn));
    }

    // update(dt) every frame while running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}

    // The director's event dispatcher.
    EventDispatcher* getEventDispatcher() const;

    ~Node() override;

protected:
    Node();

    // The key under which a member function is scheduled.
    template <class M>
    static std::string memberKey(M fn) {
        char bytes[sizeof(M)];
        std::memcpy(bytes, &fn, sizeof(M));
        std::string key = "member:";
        static const char hex[] = "0123456789abcdef";
        for (char c : bytes) {
            key.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 15]);
            key.push_back(hex[static_cast<unsigned char>(c) & 15]);
        }
        return key;
    }

private:
    friend class ActionManager;
    friend class Director;
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    int tag_ = -1;
    std::string name_;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;
    int z_ = 0;
    unsigned arrival_ = 0;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    bool running_ = false;
    bool transitionFinished_ = false;
    bool paused_ = false;

    // Actions running on this node (retained), in the order they were run.
    std::vector<Action*> actions_;
    long actionSlot_ = -1;  // place in the action manager's list, -1 when none
};

// The tag a node has when none was given.
constexpr int kInvalidTag = -1;

}  // namespace eng
