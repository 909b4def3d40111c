#pragma once
// One callback slot of the realtime session: holds the handler of the screen that filled
// it last, together with that screen's lifetime as its owner.
//
// - A screen fills a slot with set(owner, handler) when it is created, and when it goes it
//   empties the slots that still hold its own handlers (clearIfOwnedBy): a slot the next
//   screen has filled in the meantime keeps that screen's handler.
// - A handler whose owner has gone is never run, even if its screen forgot to empty it.
// - A handler set without an owner (plain assignment) holds nothing of any screen and
//   stays until replaced.
// - Firing runs a copy of the handler, so the handler may replace or empty its own slot.
#include <functional>
#include <memory>
#include <utility>

#include "eng/ref.h"

using DuenoSlot = std::weak_ptr<void>;

inline bool mismoDueno(const DuenoSlot& a, const DuenoSlot& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

template <class... Args>
class CallbackSlot {
public:
    using Handler = std::function<void(Args...)>;

    CallbackSlot() = default;

    // An ownerless handler (or an empty one, which empties the slot).
    CallbackSlot& operator=(Handler handler) {
        handler_ = std::move(handler);
        owned_ = false;
        owner_.reset();
        return *this;
    }

    void set(const DuenoSlot& owner, Handler handler) {
        handler_ = std::move(handler);
        owned_ = true;
        owner_ = owner;
    }
    void set(const eng::Ref* owner, Handler handler) { set(owner->lifetime(), std::move(handler)); }

    void clear() {
        handler_ = nullptr;
        owned_ = false;
        owner_.reset();
    }

    bool ownedBy(const DuenoSlot& owner) const { return handler_ && owned_ && mismoDueno(owner_, owner); }
    bool ownedBy(const eng::Ref* owner) const { return ownedBy(owner->lifetime()); }

    // Empties the slot when it holds a handler of `owner`; answers whether it did.
    bool clearIfOwnedBy(const DuenoSlot& owner) {
        if (!ownedBy(owner)) return false;
        clear();
        return true;
    }
    bool clearIfOwnedBy(const eng::Ref* owner) { return clearIfOwnedBy(owner->lifetime()); }

    // No handler, or its owner has gone.
    bool empty() const { return !handler_ || (owned_ && owner_.expired()); }
    explicit operator bool() const { return !empty(); }

    // Runs the handler; answers false (and runs nothing) when the slot is empty.
    template <class... CallArgs>
    bool operator()(CallArgs&&... args) const {
        if (empty()) return false;
        Handler copy = handler_;
        copy(std::forward<CallArgs>(args)...);
        return true;
    }

private:
    Handler handler_;
    bool owned_ = false;
    DuenoSlot owner_;
};

// The slot type of a handler signature: SlotDe<void(int, bool)> is CallbackSlot<int, bool>.
template <class Firma>
struct SlotDeFirma;
template <class... Args>
struct SlotDeFirma<void(Args...)> {
    using type = CallbackSlot<Args...>;
};
template <class Firma>
using SlotDe = typename SlotDeFirma<Firma>::type;
