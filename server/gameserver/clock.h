#pragma once
// The server's idea of now, in whole Unix seconds: the system clock when serving, a
// clock the test moves by hand when it checks sessions that expire or renew.
#include <atomic>
#include <cstdint>

namespace gameserver {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;
};

class SystemClock : public Clock {
public:
    std::int64_t now() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t start = 1700000000) : now_(start) {}
    std::int64_t now() const override { return now_.load(); }
    void advance(std::int64_t seconds) { now_ += seconds; }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace gameserver
