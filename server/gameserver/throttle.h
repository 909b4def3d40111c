#pragma once
// Failed log-ins, counted per account name and per client address, with a growing delay
// once the free failures are spent (the bounds are limits::LOGIN_PER_ACCOUNT and
// LOGIN_PER_ADDRESS). A log-in asks first whether its door is open; while it is closed
// the password is not checked at all, so a guesser gets one try per delay and the delays
// double. The right password works as soon as the delay has passed. Names are counted
// whether or not an account has them, so the throttle tells no name apart either.
//
//   if (std::int64_t wait = throttle.wait(name, address, now)) refuse(...);
//   ... check the password ...
//   ok ? throttle.succeeded(name) : throttle.failed(name, address, now);
//
// Times are the service clock's whole seconds (a test moves its own clock). Thread-safe;
// it keeps at most limits::MAX_COUNTED_KEYS names and as many addresses.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gameserver/limits.h"

namespace gameserver {

class LoginThrottle {
public:
    // Seconds until a log-in of `name` from `address` may be checked; 0: now.
    std::int64_t wait(const std::string& name, const std::string& address, std::int64_t now);
    void failed(const std::string& name, const std::string& address, std::int64_t now);
    // Forgets the failures of that name (not of the address).
    void succeeded(const std::string& name);

private:
    struct Failures {
        int count = 0;
        std::int64_t last = 0;    // the latest failure
        std::int64_t openAt = 0;  // the door is closed until then
    };
    using Book = std::unordered_map<std::string, Failures>;

    static std::int64_t waitIn(Book& book, const std::string& key, const limits::Backoff& b, std::int64_t now);
    static void failIn(Book& book, const std::string& key, const limits::Backoff& b, std::int64_t now);

    std::mutex mutex_;
    Book names_;
    Book addresses_;
};

// The key a user name is counted under: the database compares names without ASCII case.
std::string throttleKey(const std::string& name);

}  // namespace gameserver
