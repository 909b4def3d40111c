#include "platform/java_bridge.h"

#include <map>
#include <mutex>

#include "eng/log.h"
#include "eng/main_queue.h"

namespace platform {

namespace {

struct Registration {
    std::string group;
    eng::Ref* node = nullptr;
    std::weak_ptr<void> alive;
    JavaBridge::Callback callback;
};

// Registrations and the layer are touched on the main thread; the mutex only keeps a
// stray call from another thread (or the Java layer answering from its own thread)
// from tearing the maps. It is never held while game code runs.
struct State {
    std::mutex mutex;
    std::map<std::string, Registration> callbacks;  // by callback name
    std::shared_ptr<JavaLayer> layer;
};

State& state() {
    static State s;
    return s;
}

// Main thread, at the start of a frame.
void deliver(const std::string& name, const eng::Value& values) {
    Registration reg;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.callbacks.find(name);
        if (it == s.callbacks.end()) {
            eng::log("JavaBridge: answer %s has no receiver, dropped", name.c_str());
            return;
        }
        if (it->second.alive.expired()) {
            eng::log("JavaBridge: answer %s is for a node that is gone (group %s), dropped",
                     name.c_str(), it->second.group.c_str());
            s.callbacks.erase(it);
            return;
        }
        // A copy: the callback may remove its own group, or register again, while it runs.
        reg = it->second;
    }
    // Hold the node for the call: a callback that replaces the scene must not free the
    // node it is running on before it returns.
    eng::Ref* node = reg.node;
    node->retain();
    reg.callback(node, values);
    node->release();
}

}  // namespace

void JavaBridge::send(const std::string& name, const eng::Value& values) {
    std::shared_ptr<JavaLayer> layer;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        layer = s.layer;
    }
    if (!layer) {
        eng::log("JavaBridge: no Java layer, message %s dropped", name.c_str());
        return;
    }
    layer->onMessage(name, values);
}

void JavaBridge::addCallback(const std::string& group, const std::string& name, eng::Ref* node,
                             Callback callback) {
    if (!node || !callback) {
        eng::log("JavaBridge: registration of %s in %s without a node or a function, ignored", name.c_str(),
                 group.c_str());
        return;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Registration& r = s.callbacks[name];
    r.group = group;
    r.node = node;
    r.alive = node->lifetime();
    r.callback = std::move(callback);
}

void JavaBridge::removeGroup(const std::string& group) {
    std::map<std::string, Registration> removed;  // destroyed outside the lock
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.callbacks.begin(); it != s.callbacks.end();) {
        if (it->second.group == group) {
            removed.insert(s.callbacks.extract(it++));
        } else {
            ++it;
        }
    }
}

void JavaBridge::answer(const std::string& name, const eng::Value& values) {
    eng::MainQueue::post([name, values] { deliver(name, values); });
}

void JavaBridge::setJavaLayer(std::shared_ptr<JavaLayer> layer) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.layer = std::move(layer);
}

bool JavaBridge::hasCallback(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.callbacks.find(name);
    return it != s.callbacks.end() && !it->second.alive.expired();
}

void JavaBridge::reset() {
    std::map<std::string, Registration> removed;
    std::shared_ptr<JavaLayer> layer;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    removed.swap(s.callbacks);
    layer.swap(s.layer);
}

}  // namespace platform
