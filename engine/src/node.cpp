/*
 * Keeps a tree of reference-counted nodes: a parent holds a reference to each child and a list
 * sorted by z, while parent_ is a bare back pointer. Adding to a running parent sends the child
 * its enter calls at once; removal sends the exit calls, then optional cleanup, then the release.
 * Positions are worked out on demand by multiplying one matrix per node up to the root. Actions,
 * callbacks and listeners sit in the Director's managers under the node's pointer, so they have to
 * be taken out there before the node dies.
 */
#include "eng/node.h"

#include <algorithm>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/scheduler.h"

namespace eng {

namespace {
// Order of arrival among siblings of equal z; one counter for the whole run.
unsigned g_arrival = 0;

Director& director() { return Director::instance(); }
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Whatever still refers to this node by pointer lets go of it.
    director().getActionManager()->removeAllActionsFromTarget(this);
    director().getScheduler()->unscheduleAllForTarget(this);
    director().getEventDispatcher()->removeEventListenersForTarget(this, false);
    // A child that someone else retains outlives this node, so its parent_ is cleared before the
    // release. No exit handlers run on this path.
    std::vector<Node*> kids;
    kids.swap(children_);
    for (Node* c : kids) {
        c->parent_ = nullptr;
        c->release();
    }
    if (userObject_) userObject_->release();
}

Node* Node::create() {
    Node* n = new Node();
    // A failed init is deleted directly, as the node is not in the autorelease pool yet. On
    // success the pool will release it, so a caller who wants to keep the node must retain it or
    // add it to a parent.
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

bool Node::init() { return true; }

void Node::setPosition(const Vec2& p) { position_ = p; }
void Node::setAnchorPoint(const Vec2& a) { anchor_ = a; }
void Node::setContentSize(const Size& s) { contentSize_ = s; }

Vec2 Node::getAnchorPointInPoints() const {
    return Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

std::uint8_t Node::effectiveOpacity() const {
    unsigned o = opacity_;
    // Integer division rounds down at each level: 200 under a parent that gives 128 becomes 25600
    // / 255 = 100, and a further 128 above that makes it 50.
    for (const Node* n = parent_; n; n = n->parent_) o = o * n->opacityForChildren() / 255;
    return static_cast<std::uint8_t>(o);
}

void Node::setUserObject(Ref* r) {
    // Retained before the old one is released, so that setting the same object again cannot
    // destroy it in between.
    if (r) r->retain();
    if (userObject_) userObject_->release();
    userObject_ = r;
}

// ---------------------------------------------------------------- tree

void Node::insertChild(Node* child, int z) {
    child->z_ = z;
    child->arrival_ = ++g_arrival;
    // upper_bound finds the place after siblings of equal z, so the newcomer is drawn last among
    // them: adding z 1 to 0, 1, 1, 3 puts it at index 3. This keeps children_ sorted, which
    // visitInDrawOrder() depends on. Retaining the child and setting parent_ are left to the
    // caller.
    auto at = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int zz, const Node* n) { return zz < n->z_; });
    children_.insert(at, child);
}

void Node::setLocalZOrder(int z) {
    // An unchanged z keeps the node's place; a changed one makes it the latest arrival among its
    // new equals. The parent's reference carries over, so nothing is retained or released here.
    if (z == z_) return;
    if (!parent_) {
        z_ = z;
        return;
    }
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it != sib.end()) sib.erase(it);
    parent_->insertChild(this, z);
}

void Node::addChild(Node* child) { addChild(child, child ? child->z_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: no child given");
        return;
    }
    if (child == this) {
        log("Node::addChild: a node cannot be its own child");
        return;
    }
    if (child->parent_) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // A cycle would make the loops that follow parent_ run forever. As the child has no parent
    // here, it can only match the root of this node's tree.
    for (Node* p = this; p; p = p->parent_) {
        if (p == child) {
            log("Node::addChild: a node cannot be added below itself");
            return;
        }
    }
    child->retain();
    insertChild(child, localZOrder);
    child->parent_ = this;
    // Linked before the handlers run, so they can already use the parent and the scene. A child
    // that joins late gets the second call as well if this node has had its own.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A child that has a parent is refused by the call below, so its tag is left as it was.
    if (child && !child->parent_) child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child && !child->parent_) child->setName(name);
    addChild(child, localZOrder);
}

// Looks at direct children, not deeper; among equal tags the first in draw order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Gives nullptr when the topmost node is not a Scene, as in a tree that has not been put into
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::detachChild(Node* child, bool cleanup) {
    // Out of the list first: an exit handler that removes the child again finds nothing.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // parent_ stays set through the exit handlers and cleanup, so they can still look upwards. The
    // release comes last because it may delete the child.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    // The parent check stops a node from dropping a child that belongs to another.
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Handlers see an empty list while the old children leave, and a child they add to this node
    // goes into the new list and stays.
    std::vector<Node*> kids;
    kids.swap(children_);
    for (Node* c : kids) {
        if (c->running_) {
            c->onExitTransitionDidStart();
            c->onExit();
        }
        if (cleanup) c->cleanup();
        c->parent_ = nullptr;
        c->release();
    }
}

// ---------------------------------------------------------------- running tree

namespace {
// Children as they are now, retained, so handlers may change the tree meanwhile.
std::vector<Node*> snapshot(const std::vector<Node*>& kids) {
    // Has to be paired with releaseAll(), or the nodes leak.
    std::vector<Node*> v(kids);
    for (Node* n : v) n->retain();
    return v;
}
void releaseAll(std::vector<Node*>& v) {
    for (Node* n : v) n->release();
    v.clear();
}
}  // namespace

void Node::onEnter() {
    transitionFinished_ = false;
    running_ = true;
    paused_ = false;
    auto kids = snapshot(children_);
    // An earlier sibling's handler may have removed a child, or removed it and added it back. The
    // first has lost its parent; the second has already entered through addChild(), since running_
    // was set above.
    for (Node* c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
    releaseAll(kids);
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    auto kids = snapshot(children_);
    for (Node* c : kids)
        if (c->parent_ == this && c->running_) c->onEnterTransitionDidFinish();
    releaseAll(kids);
}

void Node::onExitTransitionDidStart() {
    auto kids = snapshot(children_);
    for (Node* c : kids)
        if (c->parent_ == this && c->running_) c->onExitTransitionDidStart();
    releaseAll(kids);
}

void Node::onExit() {
    // Cleared first, so that a child added by an exit handler is not entered.
    running_ = false;
    auto kids = snapshot(children_);
    for (Node* c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
    releaseAll(kids);
}

// Stops the whole subtree but leaves it linked. Removal with cleanup false skips this and leaves
// the actions and callbacks registered.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    director().getEventDispatcher()->removeEventListenersForTarget(this, false);
    auto kids = snapshot(children_);
    for (Node* c : kids) c->cleanup();
    releaseAll(kids);
}

void Node::pause() { paused_ = true; }
void Node::resume() { paused_ = false; }

// ---------------------------------------------------------------- space

AffineTransform Node::getNodeToParentTransform() const {
    Vec2 ap = getAnchorPointInPoints();
    float x = position_.x, y = position_.y;
    if (ignoreAnchor_) {
        x += ap.x;
        y += ap.y;
    }
    // The rightmost factor acts first: the anchor offset comes off, then scale, rotation and
    // position follow. With size 40 x 20, anchor (0.5, 0.5), scale 2 and position (100, 50), the
    // corner (0, 0) goes to (-20, -10), (-40, -20) and then (60, 30). With ignoreAnchor_ the
    // offset is added to the position first, so an unscaled, unrotated node has its corner exactly
    // at position_.
    AffineTransform t = AffineTransform::translation(x, y);
    if (rotation_ != 0) t = t * AffineTransform::rotation(rotation_);
    if (scaleX_ != 1 || scaleY_ != 1) t = t * AffineTransform::scaling(scaleX_, scaleY_);
    if (ap.x != 0 || ap.y != 0) t = t * AffineTransform::translation(-ap.x, -ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Ancestors multiply from the left, so the node's own transform acts on a point first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The AR variants measure from the anchor point instead of the node's corner.
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Rect Node::getBoundingBox() const {
    // Covers the node's own content size in its parent's space; children reaching outside it do
    // not count.
    return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Rect Node::getWorldBoundingBox() const {
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

void Node::visitInDrawOrder(const std::function<void(Node*)>& fn) {
    std::size_t i = 0;
    // Children of negative z come before the node and the rest after it, so z -1, 0, 2 gives -1,
    // the node, 0, 2. The list is walked live, without a snapshot, so fn must not change the tree.
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visitInDrawOrder(fn);
    fn(this);
    for (; i < children_.size(); ++i) children_[i]->visitInDrawOrder(fn);
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: no action given");
        return nullptr;
    }
    director().getActionManager()->addAction(action, this);
    return action;
}

void Node::stopAllActions() { director().getActionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) {
    // An action running on another node is left alone.
    if (action && action->runningOn() == this) director().getActionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) { director().getActionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { director().getActionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return director().getActionManager()->getActionByTag(tag, this); }
std::size_t Node::getNumberOfRunningActions() const { return actions_.size(); }

// ---------------------------------------------------------------- scheduler

void Node::schedule(SchedulerFn fn, float interval, unsigned repeat, float delay, const std::string& key) {
    director().getScheduler()->schedule(std::move(fn), this, interval, repeat, delay, key);
}

void Node::schedule(SchedulerFn fn, float interval, const std::string& key) {
    schedule(std::move(fn), interval, kRepeatForever, 0, key);
}

void Node::schedule(SchedulerFn fn, const std::string& key) { schedule(std::move(fn), 0, kRepeatForever, 0, key); }

void Node::scheduleOnce(SchedulerFn fn, float delay, const std::string& key) {
    // The repeat count of 0 makes this a single run, where the overloads above pass
    // kRepeatForever.
    schedule(std::move(fn), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { director().getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return director().getScheduler()->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { director().getScheduler()->unscheduleAllForTarget(this); }

namespace {
const char* const kUpdateKey = "update";
}

void Node::scheduleUpdate() {
    // Shares the key space of the other callbacks, so unschedule("update") stops this too. The
    // lambda holds a bare pointer, which is why the destructor has to unschedule.
    schedule([this](float dt) { update(dt); }, 0, kRepeatForever, 0, kUpdateKey);
}

void Node::unscheduleUpdate() { unschedule(kUpdateKey); }

EventDispatcher* Node::getEventDispatcher() const { return director().getEventDispatcher(); }

}  // namespace eng
