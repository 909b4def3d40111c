#include "eng/ref.h"

#include <vector>

namespace eng {

namespace {
std::vector<Ref*>& pool() {
    static std::vector<Ref*> p;
    return p;
}
}  // namespace

Ref::Ref() : alive_(std::make_shared<char>(0)) {}
Ref::~Ref() = default;

void Ref::retain() { ++refs_; }

void Ref::release() {
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Ref* r) { pool().push_back(r); }

void AutoreleasePool::drain() {
    // Releasing may autorelease further objects (a destructor that builds nothing should
    // not, but be safe): take the batch first.
    while (!pool().empty()) {
        std::vector<Ref*> batch;
        batch.swap(pool());
        for (Ref* r : batch) r->release();
    }
}

std::size_t AutoreleasePool::pending() { return pool().size(); }

}  // namespace eng
