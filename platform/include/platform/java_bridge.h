#pragma once
// The message bridge to the application's Java layer. The game sends named messages
// with a value (a map of values, or nothing) and registers named answer callbacks in
// named groups on behalf of a node. An answer reaches its callback on the main thread,
// at the next frame, and only while that node lives; an answer for a node that is gone
// is dropped.
#include <functional>
#include <memory>
#include <string>

#include "eng/ref.h"
#include "eng/value.h"

namespace platform {

// What sits on the other side of the bridge: the phone's Java layer on a device, a
// scripted double in tests, a small fake in the host.
class JavaLayer {
public:
    virtual ~JavaLayer() = default;
    virtual void onMessage(const std::string& name, const eng::Value& values) = 0;
};

class JavaBridge {
public:
    using Callback = std::function<void(eng::Ref* node, const eng::Value& answer)>;

    // Sends a message to the Java layer (an empty Value for "no values").
    static void send(const std::string& name, const eng::Value& values = eng::Value());

    // Registers callback `name` in `group` for `node`. A second registration of the same
    // name replaces the first.
    static void addCallback(const std::string& group, const std::string& name, eng::Ref* node,
                            Callback callback);
    // Removes every registration of the group (safe when there is none).
    static void removeGroup(const std::string& group);

    // The Java layer's side: answers callback `name`. The call is queued and runs at the
    // start of the next frame, on the node that registered it if that node still lives.
    // Answers nobody registered for are logged and dropped. Thread-safe.
    static void answer(const std::string& name, const eng::Value& values = eng::Value());

    static void setJavaLayer(std::shared_ptr<JavaLayer> layer);
    static bool hasCallback(const std::string& name);
    // Forgets every registration and the Java layer (test set-up).
    static void reset();
};

}  // namespace platform
