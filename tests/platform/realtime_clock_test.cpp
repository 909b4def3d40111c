#include <gtest/gtest.h>

#include "eng/director.h"
#include "platform/realtime/service.h"

namespace {

namespace rt = platform::rt;

// Time-outs and time-to-lives of the game's service follow the game's virtual time.
TEST(RealtimeSharedService, RunsOnTheDirectorsVirtualTime) {
    rt::Service::setShared(nullptr);
    eng::Director::instance().reset();
    auto service = rt::Service::shared();
    const auto start = service->now();
    eng::Director::instance().mainLoop(1.5);
    EXPECT_EQ(service->now() - start, 1500);
    rt::Service::setShared(nullptr);
    eng::Director::instance().reset();
}

}  // namespace
