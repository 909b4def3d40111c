#pragma once
// Two scripted devices on one in-process realtime service with a hand-driven clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/realtime/scripted_device.h"
#include "platform/realtime/service.h"

namespace rt = platform::rt;

struct Duo {
    std::int64_t clock = 0;
    std::shared_ptr<rt::Service> svc = std::make_shared<rt::Service>([this] { return clock; });
    rt::ScriptedDevice ana{"ana", svc};
    rt::ScriptedDevice bea{"bea", svc};

    // Time passes without anyone being serviced.
    void wait(std::int64_t ms) { clock += ms; }
    void connectBoth() {
        ASSERT_TRUE(ana.connect());
        ASSERT_TRUE(bea.connect());
        ASSERT_EQ(ana.state(), rt::JoinedLobby);
        ASSERT_EQ(bea.state(), rt::JoinedLobby);
    }
    // ana creates "sala" (tipo 1, listed) and bea joins it; both have heard everything,
    // and their records are cleared.
    void roomWithBoth() {
        ASSERT_NO_FATAL_FAILURE(connectBoth());
        ASSERT_TRUE(ana.createRoom("sala", rt::Table{{std::string("tipo"), 1}}, {"tipo"}));
        ASSERT_TRUE(bea.joinRandom(rt::Table{{std::string("tipo"), 1}}));
        ana.service();
        ASSERT_EQ(ana.state(), rt::Joined);
        ASSERT_EQ(bea.state(), rt::Joined);
        ana.heard().clear();
        bea.heard().clear();
    }
};

class RealtimeTest : public ::testing::Test, public Duo {};
