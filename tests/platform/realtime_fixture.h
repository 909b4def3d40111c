#pragma once
// Scripted devices on one realtime service with a hand-driven clock, reached either in
// process or through the service's network front over real loopback sockets. Over the
// network every device waits, after each operation and at each service(), until the front
// (polled here, in the test's own thread) has handled everything it sent: answers then
// arrive exactly when they would in process, so one table of tests holds for both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/front.h"
#include "platform/realtime/link.h"
#include "platform/realtime/scripted_device.h"
#include "platform/realtime/service.h"

namespace rt = platform::rt;

enum class Transport { InProcess, Loopback };

inline std::string transportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::InProcess ? "InProcess" : "Loopback";
}

// Waits for a front polled in this thread. Readiness is the awaited answer itself; the
// round limit only stops a broken test from hanging.
class LockstepLink : public rt::Link {
public:
    LockstepLink(const std::string& address, rt::Front& front) : remote_(address), front_(front) {}

    void bind(rt::Inbox& inbox) override { remote_.bind(inbox); }
    void service() override {
        remote_.service();
        settle();
    }
    bool send(const rt::Operation& operation, std::string& why) override {
        const bool taken = remote_.send(operation, why);
        settle();
        return taken;
    }
    std::vector<rt::RoomInfo> roomList() override {
        settle();
        return remote_.roomList();
    }
    rt::Limits limits() const override { return remote_.limits(); }

    // Breaks the connection as the network would, and waits until the front has seen it go.
    void cut() {
        const auto before = front_.connectionCount();
        remote_.dropConnection();
        for (int round = 0; front_.connectionCount() >= before; ++round) {
            if (round == kMaxRounds) return ADD_FAILURE() << "the front never saw the connection go";
            front_.poll(kPollMs);
        }
    }
    rt::RemoteLink& remote() { return remote_; }

private:
    static constexpr int kMaxRounds = 20000;
    static constexpr int kPollMs = 5;

    // Everything sent so far has been handled by the front, and everything it sent back
    // before that has been read.
    void settle() {
        const auto token = remote_.requestSync();
        for (int round = 0; !remote_.synced(token); ++round) {
            if (round == kMaxRounds) return ADD_FAILURE() << "the front never answered a sync";
            front_.poll(kPollMs);
            remote_.pump();
        }
    }

    rt::RemoteLink remote_;
    rt::Front& front_;
};

// One service, and the way its devices reach it.
struct World {
    explicit World(Transport t) : transport(t) {
        if (transport == Transport::Loopback) {
            front = std::make_unique<rt::Front>(svc);
            EXPECT_TRUE(front->listening()) << front->error();
        }
    }

    std::unique_ptr<rt::Link> link() {
        if (transport == Transport::InProcess) return rt::inProcessLink(svc);
        return std::make_unique<LockstepLink>(front->address(), *front);
    }
    std::unique_ptr<rt::ScriptedDevice> device(const std::string& name) {
        return std::make_unique<rt::ScriptedDevice>(name, link());
    }
    // The client's connection drops now; it hears of it at its next service().
    void cut(rt::Client& client) {
        if (transport == Transport::InProcess) return svc->cutConnection(client);
        dynamic_cast<LockstepLink&>(client.link()).cut();
    }
    // Time passes without anyone being serviced.
    void wait(std::int64_t ms) { clock += ms; }

    Transport transport;
    std::int64_t clock = 0;
    std::shared_ptr<rt::Service> svc = std::make_shared<rt::Service>([this] { return clock; });
    std::unique_ptr<rt::Front> front;  // Loopback only
};

struct Duo : World {
    explicit Duo(Transport t = Transport::InProcess) : World(t), ana("ana", link()), bea("bea", link()) {}

    rt::ScriptedDevice ana;
    rt::ScriptedDevice bea;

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

// Tests of the service that hold however the devices reach it.
class RealtimeTest : public ::testing::TestWithParam<Transport>, public Duo {
public:
    RealtimeTest() : Duo(GetParam()) {}
};
