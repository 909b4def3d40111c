#pragma once
// A scripted Java layer for tests: records every message the game sends, in order, and
// answers callbacks, either by hand (answer()) or automatically when a given message
// arrives (autoAnswer()). Install it with JavaBridge::setJavaLayer(double).
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "eng/value.h"
#include "platform/java_bridge.h"

class JavaLayerDouble : public platform::JavaLayer {
public:
    struct Message {
        std::string name;
        eng::Value values;
    };

    void onMessage(const std::string& name, const eng::Value& values) override;

    // Every message so far, oldest first.
    std::vector<Message> messages() const;
    // How many times `name` was sent (0 = never; usable as a bool).
    std::size_t sent(const std::string& name) const;
    // The values of the latest `name` message; Value::Null when it was never sent.
    eng::Value last(const std::string& name) const;
    // Forgets the recorded messages (the auto-answer table stays).
    void clear();

    // When message `message` arrives, answer callback `callback` with `values`. A second
    // entry for the same message adds another answer (both are given, in order).
    void autoAnswer(const std::string& message, const std::string& callback,
                    const eng::Value& values = eng::Value());
    void clearAutoAnswers();

    // Answers callback `callback` through the bridge, as the Java layer would: it is
    // delivered at the next frame.
    void answer(const std::string& callback, const eng::Value& values = eng::Value());

private:
    struct AutoAnswer {
        std::string message;
        std::string callback;
        eng::Value values;
    };
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<AutoAnswer> auto_;
};
