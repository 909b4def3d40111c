// Two clients in one room of the realtime service process, over loopback, as two running
// games meet: how long one event takes there and back, and how many events one room
// carries in a second. The service runs in another process, so the figures are wall time.
#include <benchmark/benchmark.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

#include "eng/log.h"
#include "platform/realtime/client.h"
#include "platform/realtime/link.h"
#include "platform/realtime/service_process.h"

namespace {

namespace rt = platform::rt;

// The benches learn of a delivery from this count alone: they note a target and wait for it,
// whatever the event carries.
struct Counter : rt::ClientListener {
    std::uint64_t events = 0;
    void customEventAction(int, std::uint8_t, const rt::Value&) override { ++events; }
};

rt::ClientConfig config() {
    rt::ClientConfig c;
    c.appId = "bench";
    return c;
}

// Members are destroyed in reverse order, so the clients go before the counters they were built
// on, and those before the service process.
struct Room {
    rt::ServiceProcess service;
    Counter heardA, heardB;
    std::unique_ptr<rt::Client> a, b;

    Room() {
        eng::Log::setSink([](const std::string&) {});
        // Leaves both clients null, which ready() tests before it touches them.
        if (!service.running()) return;
        a = std::make_unique<rt::Client>(heardA, config(), std::make_unique<rt::RemoteLink>(service.address()));
        b = std::make_unique<rt::Client>(heardB, config(), std::make_unique<rt::RemoteLink>(service.address()));
        a->connect();
        b->connect();
        until([&] { return a->inLobby() && b->inLobby(); });
        rt::RoomOptions o;
        o.maxPlayers = 2;
        a->opCreateRoom("bench", o);
        until([&] { return a->inRoom(); });
        b->opJoinRoom("bench");
        // Waits for A's own view of the room to reach 2 players as well, so B's arrival is not
        // still on its way to A when timing starts.
        until([&] { return b->inRoom() && a->joinedRoom().playerCount() == 2; });
    }
    bool ready() const { return a && a->inRoom() && b->inRoom(); }

    // Services both until `done`, sleeping on their sockets in between.
    template <class Done>
    void until(Done done) {
        while (!done()) {
            // The poll returns once either socket has data, or after 100 ms, so both clients are
            // serviced even when nothing arrives.
            pollfd fds[] = {{fd(*a), POLLIN, 0}, {fd(*b), POLLIN, 0}};
            ::poll(fds, 2, 100);
            a->service();
            b->service();
        }
    }
    // The cast is to a reference, so a client on another kind of link would throw std::bad_cast
    // here.
    static int fd(rt::Client& c) { return dynamic_cast<rt::RemoteLink&>(c.link()).fd(); }
};

Room& room() {
    static Room r;
    return r;
}

rt::Table payloadOf(std::size_t bytes) { return rt::Table{{4, std::string(bytes, 'x')}}; }

void BM_RealtimeEventRoundTrip(benchmark::State& state) {
    Room& r = room();
    if (!r.ready()) return state.SkipWithError("the service process did not start");
    const rt::Table payload = payloadOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Counts carry over from earlier runs in the shared room, so the target is relative: with
        // 40 events heard, B waits for 41. B answers only after that, which keeps the two legs one
        // after the other.
        const auto wantB = r.heardB.events + 1;
        r.a->opRaiseEvent(true, payload, 9);
        r.until([&] { return r.heardB.events == wantB; });
        const auto wantA = r.heardA.events + 1;
        r.b->opRaiseEvent(true, payload, 9);
        r.until([&] { return r.heardA.events == wantA; });
    }
    state.SetLabel("A to B and back through the service process");
}
BENCHMARK(BM_RealtimeEventRoundTrip)->Arg(16)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RealtimeEventsThroughOneRoom(benchmark::State& state) {
    Room& r = room();
    if (!r.ready()) return state.SkipWithError("the service process did not start");
    constexpr int kBatch = 1000;
    const rt::Table payload = payloadOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto want = r.heardB.events + kBatch;
        // The whole batch is raised before either client is serviced again; the wait ends when B's
        // count has grown by 1000.
        for (int i = 0; i < kBatch; ++i) r.a->opRaiseEvent(true, payload, 9);
        r.until([&] { return r.heardB.events == want; });
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetLabel("events from A delivered to B");
}
// Wall time, because the service's work and the sleeps in poll do not show in this process's CPU
// time.
BENCHMARK(BM_RealtimeEventsThroughOneRoom)->Arg(16)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
