#pragma once
// Counts of what clients make, per key (an address, an account) over a window of time,
// against the bounds of limits.h: a request past its bound is refused until its window
// ends. Each kind keeps at most limits::MAX_COUNTED_KEYS keys (the oldest windows go
// first), so the counts themselves stay small whatever clients send.
//
//   quotas.take(Quota::GuestsPerAddress, ctx.address, ctx.now);  // throws the refusal
//
// Times are the service clock's whole seconds. Thread-safe.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gameserver {

enum class Quota { GuestsPerAddress, MailsPerAccount, MailsPerAddress, MatchesPerAccount, MatchesPerAddress };

class Quotas {
public:
    // Counts one more under `key`, or, past the bound, throws Refused with
    // "demasiadas_peticiones" and counts nothing.
    void take(Quota kind, const std::string& key, std::int64_t now);

private:
    struct Window {
        std::int64_t start = 0;
        int used = 0;
    };
    static constexpr std::size_t KIND_COUNT = 5;
    std::mutex mutex_;
    std::array<std::unordered_map<std::string, Window>, KIND_COUNT> books_;
};

}  // namespace gameserver
