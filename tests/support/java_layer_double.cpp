/*
 * Logs the messages sent to the Java layer and keeps a table of scripted replies, with one mutex
 * guarding both. onMessage() records a message, then passes the replies that match its name to
 * answer(), which hands them to the bridge.
 */
#include "java_layer_double.h"

void JavaLayerDouble::onMessage(const std::string& name, const eng::Value& values) {
    // Matching entries are copied under the lock, so a change to the table during the replies
    // cannot disturb this loop. The message is recorded first: code reacting to a reply already
    // finds it in messages().
    std::vector<AutoAnswer> toGive;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({name, values});
        for (const auto& a : auto_)
            if (a.message == name) toGive.push_back(a);
    }
    // Outside the lock: answer() queues onto the main queue and may be re-entered.
    for (const auto& a : toGive) answer(a.callback, a.values);
}

std::vector<JavaLayerDouble::Message> JavaLayerDouble::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::size_t JavaLayerDouble::sent(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : messages_)
        if (m.name == name) ++n;
    return n;
}

eng::Value JavaLayerDouble::last(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searched from the newest end: after "a", "b", "a" the third entry's values come back.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
        if (it->name == name) return it->values;
    return eng::Value::Null;
}

void JavaLayerDouble::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

void JavaLayerDouble::autoAnswer(const std::string& message, const std::string& callback,
                                 const eng::Value& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto_.push_back({message, callback, values});
}

void JavaLayerDouble::clearAutoAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto_.clear();
}

void JavaLayerDouble::answer(const std::string& callback, const eng::Value& values) {
    platform::JavaBridge::answer(callback, values);
}
