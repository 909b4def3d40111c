#pragma once
// Failed log-ins, counted per account name and per client address, with a growing delay
// once the free failures are spent (the bounds are limits::LOGIN_PER_ACCOUNT and
// LOGIN_PER_ADDRESS). A log-in asks first whether its door is open; while it is closed
// the password is not checked at all, so a guesser gets one try per delay and the delays
// double. An attempt counts as a failure from the start, so attempts sent side by side
// see each other; one that succeeds is taken back. The right password works as soon as
// the delay has passed. Names are counted whether or not an account has them, so the
// throttle tells no name apart either.
//
//   if (std::int64_t wait = throttle.attempt(name, address, now)) refuse(...);
//   ... check the password; refuse when wrong ...
//   throttle.succeeded(name, address);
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
    // Seconds until a log-in of `name` from `address` may be checked, counting nothing;
    // 0: it may be checked now, and it counts as a failure until succeeded() says not.
    std::int64_t attempt(const std::string& name, const std::string& address, std::int64_t now);
    // The attempt was right: the name's failures are forgotten, and the address's
    // count takes this one back.
    void succeeded(const std::string& name, const std::string& address);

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
