/*
 * Checks three small engine services: log lines formatted and passed to a sink, the life of a
 * reference-counted object, and work posted to the main queue.
 */
#include <gtest/gtest.h>

#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/ref.h"

#include <string>
#include <vector>

namespace {

TEST(Log, FormatsPrintfStyleIntoTheSink) {
    std::vector<std::string> lines;
    eng::Log::setSink([&](const std::string& l) { lines.push_back(l); });
    eng::log("enviamos al servidor %s", "{\"accion\":\"login\"}");
    eng::log("trampas = %d (antes %d ahora %d)", 1, -1, 100);
    // The sink refers to the local lines, so it is removed before they go out of scope.
    eng::Log::setSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "enviamos al servidor {\"accion\":\"login\"}");
    EXPECT_EQ(lines[1], "trampas = 1 (antes -1 ahora 100)");
}

TEST(Ref, LifetimeExpiresWithTheObjectAndAutoreleaseWaitsForTheDrain) {
    auto* r = new eng::Ref();
    // Watches the object without keeping it alive.
    std::weak_ptr<void> life = r->lifetime();
    r->autorelease();
    EXPECT_FALSE(life.expired());
    eng::AutoreleasePool::drain();
    EXPECT_TRUE(life.expired());
}

TEST(MainQueue, WorkPostedWhileRunningWaitsForTheNextRun) {
    std::vector<int> order;
    eng::MainQueue::post([&] {
        order.push_back(1);
        eng::MainQueue::post([&] { order.push_back(2); });
    });
    eng::MainQueue::runPending();
    // Work posted during a run is left for the next one, so a task that reposts itself cannot trap
    // the loop.
    EXPECT_EQ(order, std::vector<int>{1});
    eng::MainQueue::runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
