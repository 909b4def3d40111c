#pragma once
// Driving clients that reach a service over real sockets (a service process, a fake
// service of the test's own): service them until what is awaited has happened, sleeping
// on their sockets in between. Readiness is the awaited thing itself; the round limit only
// keeps a broken test from hanging.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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

inline std::uint16_t portOf(const std::string& address) {
    return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// A loopback socket of the test's own making, for bytes and behaviour no client or front
// of ours would show.
struct RawSocket {
    int fd = -1;
    RawSocket() = default;
    explicit RawSocket(int f) : fd(f) {}
    RawSocket(RawSocket&& o) noexcept : fd(o.fd) { o.fd = -1; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~RawSocket() {
        if (fd >= 0) ::close(fd);
    }

    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        return sa;
    }
    // Connected to the port (the kernel completes it without the listener's help). A
    // receive buffer size, when given, bounds what the kernel takes in for it unread.
    static RawSocket connectTo(std::uint16_t port, int receiveBufferBytes = 0) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        if (receiveBufferBytes > 0)
            ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
        const auto sa = loopback(port);
        EXPECT_EQ(::connect(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
        ::fcntl(s.fd, F_SETFL, O_NONBLOCK);
        return s;
    }
    // Listening on a free port.
    static RawSocket listener(std::uint16_t& port) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        auto sa = loopback(0);
        EXPECT_EQ(::bind(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(::listen(s.fd, 4), 0);
        socklen_t len = sizeof sa;
        ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        ::fcntl(s.fd, F_SETFL, O_NONBLOCK);
        return s;
    }
    RawSocket accept() const { return RawSocket(::accept(fd, nullptr, nullptr)); }
    void send(const std::string& bytes) const {
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads what is there; false once the other side has closed.
    bool read(std::string& into) const {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                into.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
};

inline std::string be32(std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}
inline std::string frame(const std::string& body) { return be32(static_cast<std::uint32_t>(body.size())) + body; }

}  // namespace rt_kit
