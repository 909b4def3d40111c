#include "gameserver/throttle.h"

#include <algorithm>

#include "gameserver/counted_keys.h"

namespace gameserver {

std::string throttleKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::int64_t LoginThrottle::waitIn(Book& book, const std::string& key, const limits::Backoff& b, std::int64_t now) {
    auto it = book.find(key);
    if (it == book.end()) return 0;
    if (now - it->second.last >= b.forgetSeconds) {
        book.erase(it);
        return 0;
    }
    return std::max<std::int64_t>(0, it->second.openAt - now);
}

void LoginThrottle::failIn(Book& book, const std::string& key, const limits::Backoff& b, std::int64_t now) {
    const auto forgotten = [&](const Failures& f) { return now - f.last >= b.forgetSeconds; };
    // Full: the forgotten ones go, else the one that failed longest ago.
    makeRoomFor(book, key, forgotten, [](const Failures& f) { return f.last; });
    Failures& f = book[key];
    if (f.count > 0 && forgotten(f)) f = Failures{};
    ++f.count;
    f.last = now;
    const int beyond = f.count - b.freeFailures;
    if (beyond > 0) {
        // first, 2 x first, 4 x first ... up to the longest.
        std::int64_t delay = b.firstDelaySeconds;
        for (int i = 1; i < beyond && delay < b.maxDelaySeconds; ++i) delay *= 2;
        f.openAt = now + std::min(delay, b.maxDelaySeconds);
    }
}

std::int64_t LoginThrottle::attempt(const std::string& name, const std::string& address, std::int64_t now) {
    const std::string key = throttleKey(name);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t wait = std::max(waitIn(names_, key, limits::LOGIN_PER_ACCOUNT, now),
                                       waitIn(addresses_, address, limits::LOGIN_PER_ADDRESS, now));
    if (wait > 0) return wait;
    failIn(names_, key, limits::LOGIN_PER_ACCOUNT, now);
    failIn(addresses_, address, limits::LOGIN_PER_ADDRESS, now);
    return 0;
}

void LoginThrottle::succeeded(const std::string& name, const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.erase(throttleKey(name));
    auto it = addresses_.find(address);
    if (it == addresses_.end()) return;
    Failures& f = it->second;
    if (--f.count <= limits::LOGIN_PER_ADDRESS.freeFailures) f.openAt = 0;
    if (f.count <= 0) addresses_.erase(it);
}

}  // namespace gameserver
