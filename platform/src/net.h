#pragma once
// Non-blocking TCP sockets over IPv4, the little the realtime front and its clients need.
// Nothing here waits: callers poll() the descriptors themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::net {

struct Address {
    std::uint32_t ip = 0;  // host order
    std::uint16_t port = 0;
    std::string text() const;
};

// "a.b.c.d:port" or "localhost:port"; port 0 only when `anyPort` (a listener's "pick one").
std::optional<Address> parseAddress(const std::string& text, bool anyPort, std::string& error);

// Owns one descriptor.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { reset(); }
    Socket(Socket&& o) noexcept : fd_(o.release()) {}
    Socket& operator=(Socket&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

// A listening socket (address reuse on); invalid, with the reason, when it cannot be made.
Socket listenOn(const Address& address, std::string& error);
// The address a socket is bound to.
Address localAddress(int fd);
// Starts a connection; `pending` tells whether it is still being made (see connectResult).
Socket connectTo(const Address& address, bool& pending, std::string& error);
// For a connection being made, once its descriptor polls writable: empty when it was made,
// otherwise why not.
std::string connectResult(int fd);
// The next waiting connection, or an invalid socket when none waits.
Socket acceptFrom(int listenFd);

enum class ReadResult { Data, WouldBlock, Closed, Failed };
// Reads at most `size` bytes; `got` is how many when the result is Data.
ReadResult readSome(int fd, char* buffer, std::size_t size, std::size_t& got, std::string& error);
// Writes as much of `out` as the socket takes and removes it from `out`. False when the
// connection failed (`error` says why).
bool writeSome(int fd, std::string& out, std::string& error);

}  // namespace platform::net
