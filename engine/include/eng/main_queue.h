#pragma once
// Work handed to the main thread. Other threads (the HTTP client's worker) and the
// platform stand-ins post here; the director runs what has arrived at the start of
// each frame, before the scheduler, so game code only ever runs on the main thread.
#include <functional>

namespace eng {

class MainQueue {
public:
    // Thread-safe.
    static void post(std::function<void()> fn);
    // Main thread: runs everything posted before the call; work posted while running
    // waits for the next frame.
    static void runPending();
    static std::size_t pending();
    // Drops everything pending (test teardown).
    static void clear();
};

}  // namespace eng
