/*
 * Collects callbacks under a mutex and runs them in posting order on whichever thread calls
 * runPending().
 */
#include "eng/main_queue.h"

#include <mutex>
#include <vector>

namespace eng {

namespace {
std::mutex& queueMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& queue() {
    static std::vector<std::function<void()>> q;
    return q;
}
}  // namespace

void MainQueue::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(queueMutex());
    queue().push_back(std::move(fn));
}

void MainQueue::runPending() {
    // Taken out under the lock but run without it, so a callback may post; what it posts waits for
    // the next call.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        batch.swap(queue());
    }
    for (auto& fn : batch) fn();
}

std::size_t MainQueue::pending() {
    std::lock_guard<std::mutex> lock(queueMutex());
    return queue().size();
}

void MainQueue::clear() {
    // Declared before the lock, so the callbacks are destroyed after the mutex is released.
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(queueMutex());
    dropped.swap(queue());
}

}  // namespace eng
