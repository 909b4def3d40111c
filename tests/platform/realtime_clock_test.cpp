#include <gtest/gtest.h>

#include "eng/director.h"
#include "platform/realtime/scripted_device.h"
#include "platform/realtime/service.h"

namespace {

namespace rt = platform::rt;

class RealtimeSharedService : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Service::setShared(nullptr);
        eng::Director::instance().reset();
    }
    void TearDown() override {
        rt::Service::setShared(nullptr);
        eng::Director::instance().reset();
    }
};

// Time-outs and time-to-lives of the game's service follow the game's virtual time, and
// go on while the game is paused or in the background: the world does not wait for a
// phone whose game sleeps.
TEST_F(RealtimeSharedService, RunsOnTheDevicesVirtualTimePausedOrNot) {
    struct Caso {
        const char* nombre;
        bool pausado;
        bool enFondo;
    };
    const Caso casos[] = {
        {"running", false, false},
        {"paused", true, false},
        {"in the background", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        eng::Director& d = eng::Director::instance();
        d.reset();
        rt::Service::setShared(nullptr);
        auto service = rt::Service::shared();
        if (c.pausado) d.pause();
        if (c.enFondo) d.stopAnimation();
        const auto start = service->now();
        d.mainLoop(1.5);
        EXPECT_EQ(service->now() - start, 1500);
        EXPECT_EQ(d.totalTime(), c.pausado ? 0.0 : 1.5) << "the game's own clock stops while paused";
    }
}

TEST_F(RealtimeSharedService, AClientLeftUnservicedInTheBackgroundIsDroppedFromItsRoom) {
    eng::Director& d = eng::Director::instance();
    rt::ScriptedDevice dormido("dormido");
    rt::ScriptedDevice otro("otro");
    ASSERT_TRUE(dormido.connect());
    ASSERT_TRUE(otro.connect());
    ASSERT_TRUE(dormido.createRoom("sala", {}, {}, 2, -1));
    ASSERT_TRUE(otro.joinRoom("sala"));
    otro.heard().clear();
    // The game goes to the background: frames still come, nothing services its client.
    d.pause();
    d.stopAnimation();
    for (int i = 0; i < 11 * 60; ++i) {
        d.mainLoop(1.0 / 60);
        otro.service();
    }
    const auto* salida = otro.heard().last("leaveRoomEventAction");
    ASSERT_NE(salida, nullptr) << "the service timed the sleeping client out";
    EXPECT_TRUE(salida->flag) << "it stays in the room as inactive";
    // Back in the foreground, its next service tells it the connection was lost.
    d.resume();
    d.startAnimation();
    dormido.service();
    const auto* perdida = dormido.heard().last("connectionErrorReturn");
    ASSERT_NE(perdida, nullptr);
    EXPECT_EQ(perdida->code, rt::code::ConnectionLost);
}

}  // namespace
