#pragma once
// Input and named events: touches, keys and custom events, dispatched by the one event
// dispatcher the director owns.
//
// Touch listeners (one by one): for a touch that begins, listeners are asked front to
// back: those of fixed negative priority (lowest first), then those bound to nodes in the
// order the scene graph is seen (the node drawn last first: higher z first, the
// later-added sibling first at equal z, children in front of their parent), then those of
// fixed positive priority. A listener bound to a node that is not running or not visible
// (itself or an ancestor) is skipped. A listener whose onTouchBegan answers true claims
// the touch: it gets the touch's moves and its end; if it also swallows, nobody after it
// hears the touch. While a transition runs, touches and keys reach nobody.
//
// Key listeners hear every key press and release (nothing swallows keys). Custom
// listeners hear the events of their name. Handlers may add or remove listeners, remove
// nodes or replace the scene while an event is dispatched: a listener removed meanwhile
// is not called, one added meanwhile hears the next event.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/ref.h"
#include "eng/types.h"
#include "eng/value.h"

namespace eng {

class Node;
class EventListener;

class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& location);
    int getId() const { return id_; }
    // Design coordinates, origin at the lower-left corner.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(const Vec2& location);

private:
    Touch() = default;
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

class Event {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type t) : type_(t) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    // The node of the listener being called (nullptr for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    // No further listener hears this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    friend class EventDispatcher;
    Type type_;
    Node* currentTarget_ = nullptr;
    bool stopped_ = false;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    explicit EventTouch(EventCode code) : Event(Type::TOUCH), code_(code) {}
    EventCode getEventCode() const { return code_; }

private:
    EventCode code_;
};

// Key codes. The device's back key arrives as ESCAPE (also named BACK), code 6.
enum class KeyCode : int {
    NONE = 0,
    ESCAPE = 6,
    BACK = 6,
    BACKSPACE = 7,
    ENTER = 35,
    MENU = 15,
    SPACE = 59,
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), code_(code), pressed_(pressed) {}
    KeyCode getKeyCode() const { return code_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode code_;
    bool pressed_;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& name) : Event(Type::CUSTOM), name_(name) {}
    const std::string& getEventName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    void setValue(const Value& v) { value_ = v; }
    // What the sender attached (Value::Null when nothing).
    const Value& getValue() const { return value_; }

private:
    std::string name_;
    void* userData_ = nullptr;
    Value value_;
};

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };
    Type getType() const { return type_; }

    // A fresh, unregistered copy with the same handlers (autoreleased).
    virtual EventListener* clone() = 0;

    // A disabled listener hears nothing.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    // The node it is bound to (scene-graph priority), else nullptr.
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type t) : type_(t) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long order_ = 0;  // registration order
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

    EventListenerTouchOneByOne* clone() override;

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
    EventListenerKeyboard* clone() override;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName, std::function<void(EventCustom*)> fn);
    const std::string& getEventName() const { return name_; }
    EventListenerCustom* clone() override;

private:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}
    std::string name_;
    std::function<void(EventCustom*)> fn_;
    friend class EventDispatcher;
};

class EventDispatcher {
public:
    // Bound to a node: heard while the node runs; removed when the node is cleaned up or
    // destroyed. A listener can be registered once; register clone()s on further nodes.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Not bound to a node; priority must not be 0 (negative: before the scene graph's
    // listeners, positive: after).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    // A custom listener of fixed priority 1; returns it.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> fn);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeEventListenersForType(EventListener::Type type);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    // Touches and keys reach nobody while disabled (custom events still do).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    void dispatchCustomEvent(const std::string& eventName, const Value& value);
    void dispatchCustomEvent(const std::string& eventName, const char* text) {
        dispatchCustomEvent(eventName, Value(text));
    }
    void dispatchCustomEvent(const std::string& eventName, std::nullptr_t) {
        dispatchCustomEvent(eventName, static_cast<void*>(nullptr));
    }

    // Input from the host or the test kit, in design coordinates.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    void keyPressed(KeyCode code);
    void keyReleased(KeyCode code);

    // Registered listeners (of one type), for tests and tools.
    std::size_t listenerCount() const;
    std::size_t listenerCount(EventListener::Type type) const;
    std::vector<EventListener*> listenersForTarget(const Node* node) const;

    // Everything: listeners and touches in progress (director reset).
    void reset();

    ~EventDispatcher();

private:
    void add(EventListener* l);
    void unregister(EventListener* l);
    // Listeners of a type in dispatch order, retained (release with releaseAll).
    std::vector<EventListener*> ordered(EventListener::Type type) const;
    static void releaseAll(std::vector<EventListener*>& v);
    bool reachable(EventListener* l, bool needVisible) const;
    void dispatchTouch(EventTouch::EventCode code, int id, const Vec2& location);
    void dispatchKeyboard(EventKeyboard* e);
    void dispatchCustom(EventCustom* e);

    std::vector<EventListener*> listeners_;
    unsigned long nextOrder_ = 0;
    bool enabled_ = true;
    struct TouchState {
        Touch* touch = nullptr;
        std::vector<EventListener*> claimed;  // retained
    };
    std::map<int, TouchState> touches_;
};

}  // namespace eng
