#pragma once
// Reference counting for engine objects, and the lifetime guard that lets anything
// that calls back later (an HTTP answer, a Java-layer answer) find out whether the
// object it was meant for still lives.
#include <memory>

namespace eng {

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();          // deletes the object when the count reaches zero
    Ref* autorelease();      // released once at the end of the current frame
    unsigned referenceCount() const { return refs_; }

    // Expires when the object is destroyed. Callbacks hold this, never the object.
    std::weak_ptr<void> lifetime() const { return alive_; }

private:
    unsigned refs_ = 1;
    std::shared_ptr<void> alive_;
};

// Whether a guard was taken from an object at all: a default-constructed one stands for
// "no owner" (it has nothing to outlive), which an expired guard does not.
inline bool guardsAnObject(const std::weak_ptr<void>& guard) {
    const std::weak_ptr<void> none;
    return guard.owner_before(none) || none.owner_before(guard);
}

// Objects handed to autorelease() this frame; the director drains it at the end of each frame.
class AutoreleasePool {
public:
    static void add(Ref* r);
    static void drain();
    static std::size_t pending();
};

}  // namespace eng
