/*
 * Keeps the registered listeners and delivers touches, keys and custom events to them. A new
 * touch, a key or a custom event goes to a retained, sorted snapshot from ordered(), and
 * reachable() is asked again just before each handler, so handlers may add or remove listeners
 * while an event is under way. The listeners that claim a touch when it begins are stored in
 * touches_ under its id, and its later phases go to them alone. Listeners are reference counted:
 * registration, snapshots and claims each hold their own retain, which has to be given back.
 */
#include "eng/event.h"

#include <algorithm>
#include <unordered_map>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"

namespace eng {

// ---------------------------------------------------------------- Touch

Touch* Touch::create(int id, const Vec2& location) {
    auto* t = new Touch();
    t->id_ = id;
    // All three positions start out equal; moveTo() later shifts the first two and leaves start_
    // where the touch began.
    t->location_ = t->previous_ = t->start_ = location;
    t->autorelease();
    return t;
}

void Touch::moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
}

// ---------------------------------------------------------------- listeners

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    // Callbacks, swallowing and the enabled flag are copied, but not the registration. The copy
    // can therefore be registered on another node while the original stays in use.
    auto* l = create();
    l->onTouchBegan = onTouchBegan;
    l->onTouchMoved = onTouchMoved;
    l->onTouchEnded = onTouchEnded;
    l->onTouchCancelled = onTouchCancelled;
    l->swallow_ = swallow_;
    l->setEnabled(isEnabled());
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* l = create();
    l->onKeyPressed = onKeyPressed;
    l->onKeyReleased = onKeyReleased;
    l->setEnabled(isEnabled());
    return l;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, std::function<void(EventCustom*)> fn) {
    auto* l = new EventListenerCustom();
    l->name_ = eventName;
    l->fn_ = std::move(fn);
    l->autorelease();
    return l;
}

EventListenerCustom* EventListenerCustom::clone() {
    auto* l = create(name_, fn_);
    l->setEnabled(isEnabled());
    return l;
}

// ---------------------------------------------------------------- registration

EventDispatcher::~EventDispatcher() { reset(); }

void EventDispatcher::add(EventListener* l) {
    // This is the dispatcher's own hold, given back in unregister(). order_ rises with each
    // registration and settles ties between listeners of equal rank, so the earlier one runs
    // first.
    l->retain();
    l->registered_ = true;
    l->order_ = ++nextOrder_;
    listeners_.push_back(l);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: a listener needs a listener and a node");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: the listener is registered already; register a clone()");
        return;
    }
    // The node is not retained here, so its listeners have to be removed before it is destroyed.
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    add(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        log("EventDispatcher: the listener is registered already; register a clone()");
        return;
    }
    if (priority == 0) {
        log("EventDispatcher: fixed priority 0 is the scene graph's; using 1");
        priority = 1;
    }
    // A null node is what marks a fixed-priority listener: ordered() and reachable() look at
    // node_, not at the priority, to tell the two kinds apart.
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    add(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> fn) {
    EventListenerCustom* l = EventListenerCustom::create(eventName, std::move(fn));
    // Priority 1 places these after the scene-graph listeners, and among themselves in
    // registration order. The returned pointer stays valid while the listener is registered; a
    // caller that needs it longer must retain it.
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

void EventDispatcher::unregister(EventListener* l) {
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    // A dispatch in progress may still hold this listener in its snapshot. Clearing registered_
    // makes reachable() refuse it there. The release comes last because it may destroy the
    // listener.
    l->registered_ = false;
    l->node_ = nullptr;
    l->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener && listener->registered_) unregister(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Matches are collected first because unregister() erases from listeners_, which would upset a
    // loop running over it.
    std::vector<EventListener*> doomed;
    for (EventListener* l : listeners_)
        if (l->node_ == node) doomed.push_back(l);
    for (EventListener* l : doomed) unregister(l);
    if (recursive)
        for (Node* c : node->getChildren()) removeEventListenersForTarget(c, true);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> doomed;
    for (EventListener* l : listeners_)
        if (l->getType() == type) doomed.push_back(l);
    for (EventListener* l : doomed) unregister(l);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<EventListener*> doomed;
    for (EventListener* l : listeners_)
        if (l->getType() == EventListener::Type::CUSTOM && static_cast<EventListenerCustom*>(l)->name_ == eventName)
            doomed.push_back(l);
    for (EventListener* l : doomed) unregister(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed(listeners_);
    for (EventListener* l : doomed) unregister(l);
}

void EventDispatcher::reset() {
    // Touches in progress are dropped without any onTouchCancelled call; only the holds on their
    // listeners and on the touch itself are given back.
    for (auto& [id, ts] : touches_) {
        releaseAll(ts.claimed);
        if (ts.touch) ts.touch->release();
    }
    touches_.clear();
    removeAllEventListeners();
    enabled_ = true;
}

std::size_t EventDispatcher::listenerCount() const { return listeners_.size(); }

std::size_t EventDispatcher::listenerCount(EventListener::Type type) const {
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [type](const EventListener* l) { return l->getType() == type; }));
}

std::vector<EventListener*> EventDispatcher::listenersForTarget(const Node* node) const {
    // The pointers are not retained for the caller. A null node yields the fixed-priority
    // listeners, whose node_ is null.
    std::vector<EventListener*> v;
    for (EventListener* l : listeners_)
        if (l->node_ == node) v.push_back(l);
    return v;
}

// ---------------------------------------------------------------- order

void EventDispatcher::releaseAll(std::vector<EventListener*>& v) {
    for (EventListener* l : v) l->release();
    v.clear();
}

std::vector<EventListener*> EventDispatcher::ordered(EventListener::Type type) const {
    // The result runs negative priorities first, then scene-graph listeners from front to back,
    // then positive priorities. Every listener in it is retained, so the caller must pass the list
    // to releaseAll().
    std::vector<EventListener*> negative, graph, positive;
    for (EventListener* l : listeners_) {
        if (l->getType() != type) continue;
        if (l->node_)
            graph.push_back(l);
        else if (l->fixedPriority_ < 0)
            negative.push_back(l);
        else
            positive.push_back(l);
    }
    // Lower numbers come first: -5 before -1, and 1 before 10. Equal priorities keep registration
    // order.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        return a->order_ < b->order_;
    };
    std::sort(negative.begin(), negative.end(), byPriority);
    std::sort(positive.begin(), positive.end(), byPriority);

    std::vector<EventListener*> out(negative);
    if (!graph.empty()) {
        // The place of each node in the running scene's draw order: the last drawn is the
        // one in front.
        std::unordered_map<const Node*, std::size_t> drawIndex;
        if (Scene* s = Director::instance().getRunningScene()) {
            std::size_t i = 0;
            s->visitInDrawOrder([&](Node* n) { drawIndex[n] = i++; });
        }
        std::vector<std::pair<std::size_t, EventListener*>> placed;
        // A listener whose node is not reached in the running scene's draw order is left out, and
        // with no running scene that means all of this group.
        for (EventListener* l : graph) {
            auto it = drawIndex.find(l->node_);
            if (it != drawIndex.end()) placed.emplace_back(it->second, l);
        }
        // Higher draw index first: a button drawn at 7 is asked before the background drawn at 0.
        // Equal indexes mean the same node, where the earlier registration goes first.
        std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second->order_ < b.second->order_;
        });
        for (auto& p : placed) out.push_back(p.second);
    }
    out.insert(out.end(), positive.begin(), positive.end());
    for (EventListener* l : out) l->retain();
    return out;
}

// Asked right before each call, since an earlier handler may have removed, disabled or paused
// something. Listeners without a node need only be registered and enabled. Visibility counts only
// for a touch that begins, so a node hidden during a drag still gets the moves and the end.
bool EventDispatcher::reachable(EventListener* l, bool needVisible) const {
    if (!l->registered_ || !l->isEnabled()) return false;
    Node* n = l->node_;
    if (!n) return true;
    if (!n->isRunning() || n->isPaused()) return false;
    return !needVisible || n->isVisibleInTree();
}

// ---------------------------------------------------------------- dispatch

void EventDispatcher::touchBegan(int id, const Vec2& location) { dispatchTouch(EventTouch::EventCode::BEGAN, id, location); }
void EventDispatcher::touchMoved(int id, const Vec2& location) { dispatchTouch(EventTouch::EventCode::MOVED, id, location); }
void EventDispatcher::touchEnded(int id, const Vec2& location) { dispatchTouch(EventTouch::EventCode::ENDED, id, location); }
void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    dispatchTouch(EventTouch::EventCode::CANCELLED, id, location);
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, int id, const Vec2& location) {
    using Code = EventTouch::EventCode;
    if (code == Code::BEGAN) {
        // Disabling blocks new touches only; those already claimed still get their moved, ended or
        // cancelled calls.
        if (!enabled_) return;
        // A touch that begins again under the same id replaces the old one.
        auto old = touches_.find(id);
        // The listeners of the replaced touch get no cancelled call; their claims are simply
        // released.
        if (old != touches_.end()) {
            releaseAll(old->second.claimed);
            old->second.touch->release();
            touches_.erase(old);
        }
        Touch* touch = Touch::create(id, location);
        // create() returns an autoreleased touch. This retain is the dispatcher's hold, which
        // passes to touches_ if somebody claims the touch and is released below if nobody does.
        touch->retain();
        std::vector<EventListener*> claimed;
        EventTouch ev(code);
        auto list = ordered(EventListener::Type::TOUCH_ONE_BY_ONE);
        for (EventListener* l : list) {
            if (!reachable(l, true)) continue;
            auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
            if (!tl->onTouchBegan) continue;
            ev.currentTarget_ = l->node_;
            const bool claims = tl->onTouchBegan(touch, &ev);
            // A handler may remove its own listener and still return true; such a claim does not
            // count. The extra retain belongs to the claim and outlives the snapshot's. Without
            // swallowing the loop goes on, so several listeners can claim one touch.
            if (claims && l->registered_) {
                l->retain();
                claimed.push_back(l);
                if (tl->isSwallowTouches()) break;
            }
            // Stopping the event ends the search even without a claim, while claims made so far
            // are kept.
            if (ev.isStopped()) break;
        }
        releaseAll(list);
        // An unclaimed touch leaves no entry, so its later moves and its end find nothing in
        // touches_ and are ignored.
        if (claimed.empty()) {
            touch->release();
            return;
        }
        TouchState& ts = touches_[id];
        ts.touch = touch;
        ts.claimed = std::move(claimed);
        return;
    }

    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Touch* touch = it->second.touch;
    touch->moveTo(location);
    std::vector<EventListener*> claimed;
    if (code == Code::MOVED) {
        // The touch goes on, so the stored claims stay and a retained copy is walked. A handler
        // may end this touch or reset the dispatcher, which would change the stored list during
        // the loop.
        claimed = it->second.claimed;
        for (EventListener* l : claimed) l->retain();
    } else {
        // The touch is over: take it out before any handler runs.
        claimed = std::move(it->second.claimed);
        touches_.erase(it);
    }
    // Keeps the touch alive through the loop even if a move handler ends it and the dispatcher's
    // hold is released.
    touch->retain();
    EventTouch ev(code);
    for (EventListener* l : claimed) {
        if (!reachable(l, false)) continue;
        auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
        ev.currentTarget_ = l->node_;
        if (code == Code::MOVED && tl->onTouchMoved) tl->onTouchMoved(touch, &ev);
        if (code == Code::ENDED && tl->onTouchEnded) tl->onTouchEnded(touch, &ev);
        if (code == Code::CANCELLED && tl->onTouchCancelled) tl->onTouchCancelled(touch, &ev);
        if (ev.isStopped()) break;
    }
    // For a move this undoes the retains taken on the copy; for an end or a cancel it gives back
    // the claims themselves, which were moved out of touches_.
    releaseAll(claimed);
    touch->release();
    if (code != Code::MOVED) touch->release();  // the dispatcher's own hold on it
}

void EventDispatcher::keyPressed(KeyCode code) {
    EventKeyboard ev(code, true);
    dispatchKeyboard(&ev);
}

void EventDispatcher::keyReleased(KeyCode code) {
    EventKeyboard ev(code, false);
    dispatchKeyboard(&ev);
}

void EventDispatcher::dispatchKeyboard(EventKeyboard* e) {
    // Key events are dropped entirely while the dispatcher is disabled, releases as well as
    // presses.
    if (!enabled_) return;
    auto list = ordered(EventListener::Type::KEYBOARD);
    for (EventListener* l : list) {
        if (!reachable(l, false)) continue;
        auto* kl = static_cast<EventListenerKeyboard*>(l);
        e->currentTarget_ = l->node_;
        if (e->isPressed()) {
            if (kl->onKeyPressed) kl->onKeyPressed(e->getKeyCode(), e);
        } else {
            if (kl->onKeyReleased) kl->onKeyReleased(e->getKeyCode(), e);
        }
        if (e->isStopped()) break;
    }
    releaseAll(list);
}

void EventDispatcher::dispatchCustom(EventCustom* e) {
    // enabled_ is not consulted here, so custom events still flow while touches and keys are
    // switched off. The snapshot holds custom listeners of every name; the loop picks out the
    // matching ones.
    auto list = ordered(EventListener::Type::CUSTOM);
    for (EventListener* l : list) {
        auto* cl = static_cast<EventListenerCustom*>(l);
        if (cl->name_ != e->getEventName() || !reachable(l, false)) continue;
        e->currentTarget_ = l->node_;
        if (cl->fn_) cl->fn_(e);
        if (e->isStopped()) break;
    }
    releaseAll(list);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    switch (event->getType()) {
    case Event::Type::CUSTOM: dispatchCustom(static_cast<EventCustom*>(event)); break;
    case Event::Type::KEYBOARD: dispatchKeyboard(static_cast<EventKeyboard*>(event)); break;
    case Event::Type::TOUCH: log("EventDispatcher: touches come in through touchBegan() and the like"); break;
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack and is gone once dispatch returns, so a handler must not keep
    // the pointer.
    EventCustom ev(eventName);
    ev.setUserData(userData);
    dispatchCustom(&ev);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, const Value& value) {
    EventCustom ev(eventName);
    ev.setValue(value);
    dispatchCustom(&ev);
}

}  // namespace eng
