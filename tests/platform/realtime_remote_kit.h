#pragma once
// Driving clients that reach a service over real sockets (a service process, a fake
// service of the test's own): service them until what is awaited has happened, sleeping
// on their sockets in between. Readiness is the awaited thing itself; the round limit only
// keeps a broken test from hanging.
#include <poll.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/realtime/client.h"
#include "platform/realtime/link.h"

namespace rt_kit {

constexpr int kMaxRounds = 20000;
constexpr int kPollMs = 5;

inline platform::rt::RemoteLink& remoteOf(platform::rt::Client& client) {
    return dynamic_cast<platform::rt::RemoteLink&>(client.link());
}

// Waits until one of the clients' sockets (or `extraFd`) has something, at most kPollMs.
inline void sleepOnSockets(std::initializer_list<platform::rt::Client*> clients, int extraFd = -1) {
    std::vector<pollfd> fds;
    for (auto* c : clients)
        if (int fd = remoteOf(*c).fd(); fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
    if (extraFd >= 0) fds.push_back(pollfd{extraFd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), kPollMs);
}

// Services every client, round after round, until `done` holds; false if it never did.
inline bool serviceUntil(std::initializer_list<platform::rt::Client*> clients, const std::function<bool()>& done) {
    for (int round = 0; round < kMaxRounds; ++round) {
        for (auto* c : clients) c->service();
        if (done()) return true;
        sleepOnSockets(clients);
    }
    return false;
}

}  // namespace rt_kit
