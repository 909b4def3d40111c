#pragma once
// A pointer to an engine object that keeps the object alive while it is held.
//
// The popup layer keeps pointers to nodes that others may remove from the tree (a screen
// that removes its child tagged 333, a close sequence that removes its own layer). A
// plain pointer would dangle then; this one keeps the node, so a later look at it is
// safe. Letting go never deletes the object on the spot: it is released at the end of
// the frame, so a node whose own action is running when it is let go outlives that
// action.
#include "eng/ref.h"

template <class T>
class Retenido {
public:
    Retenido() = default;
    Retenido(T* p) { reset(p); }  // NOLINT: reads like the plain pointer it replaces
    ~Retenido() { reset(); }
    Retenido(const Retenido&) = delete;
    Retenido& operator=(const Retenido&) = delete;

    Retenido& operator=(T* p) {
        reset(p);
        return *this;
    }
    void reset(T* p = nullptr) {
        if (p == p_) return;
        if (p) p->retain();
        T* viejo = p_;
        p_ = p;
        if (viejo) viejo->autorelease();
    }

    T* get() const { return p_; }
    operator T*() const { return p_; }  // NOLINT
    T* operator->() const { return p_; }

private:
    T* p_ = nullptr;
};
