/*
 * Wraps the POSIX socket calls so that every socket handed out is non-blocking and closed by its
 * owner. A listener goes from parseAddress to listenOn and then acceptFrom; a client goes from
 * parseAddress to connectTo and, if the connection is pending, connectResult once the descriptor
 * is writable. Both sides then move bytes with readSome and writeSome, which retry interrupted
 * calls and hand control back when the socket has nothing to give or no room. Failures come back
 * as text built from errno.
 */
#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::net {

namespace {

std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool prepare(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // The flags are read first so that setting O_NONBLOCK keeps the others.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    // Frames are small and answered at once: no waiting to fill a segment.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

sockaddr_in toSockaddr(const Address& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

}  // namespace

std::string Address::text() const {
    in_addr in{};
    in.s_addr = htonl(ip);
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(port);
}

std::optional<Address> parseAddress(const std::string& text, bool anyPort, std::string& error) {
    // Splits at the last colon with text on both sides, so the port is never empty below; "a:b:80"
    // gives the host "a:b", which inet_pton then refuses.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        error = "\"" + text + "\" is not host:port";
        return std::nullopt;
    }
    const std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const long p = std::strtol(port.c_str(), &end, 10);
    // strtol takes a sign by itself, so "+80" and "-0" need the explicit test; errno was cleared
    // because strtol only sets it on overflow.
    if (errno != 0 || *end != '\0' || p < (anyPort ? 0 : 1) || p > 65535 || port[0] == '+' || port[0] == '-') {
        error = "\"" + port + "\" is not a port";
        return std::nullopt;
    }
    in_addr in{};
    if (host == "localhost") {
        in.s_addr = htonl(INADDR_LOOPBACK);
    } else if (::inet_pton(AF_INET, host.c_str(), &in) != 1) {
        error = "\"" + host + "\" is not an IPv4 address";
        return std::nullopt;
    }
    return Address{ntohl(in.s_addr), static_cast<std::uint16_t>(p)};
}

void Socket::reset() {
    if (fd_ >= 0) ::close(fd_);
    // Marked empty so that a later reset or the destructor cannot close a number the system has
    // since given to another descriptor.
    fd_ = -1;
}

Socket listenOn(const Address& address, std::string& error) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) {
        error = lastError("socket");
        return {};
    }
    // Without address reuse, a restart on the same port could fail in bind while old connections
    // linger.
    const int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in sa = toSockaddr(address);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
        // The text is taken before the return destroys the socket, as closing it could change
        // errno.
        error = lastError(("bind " + address.text()).c_str());
        return {};
    }
    if (::listen(s.fd(), SOMAXCONN) < 0 || !prepare(s.fd())) {
        error = lastError("listen");
        return {};
    }
    return s;
}

Address localAddress(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return {};
    return Address{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

Socket connectTo(const Address& address, bool& pending, std::string& error) {
    pending = false;
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Non-blocking mode must be set before connect, or connect itself would wait for the other
    // side.
    if (!s.valid() || !prepare(s.fd())) {
        error = lastError("socket");
        return {};
    }
    const sockaddr_in sa = toSockaddr(address);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
        if (errno != EINPROGRESS) {
            error = lastError(("connect " + address.text()).c_str());
            return {};
        }
        pending = true;
    }
    return s;
}

// Reading SO_ERROR also clears it, so only the first call after a failed connection reports the
// reason.
std::string connectResult(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return lastError("getsockopt");
    return err == 0 ? std::string() : std::string("connect: ") + std::strerror(err);
}

Socket acceptFrom(int listenFd) {
    for (;;) {
        // An accepted socket does not inherit O_NONBLOCK on Linux, so each one is prepared; if
        // that fails, it is closed and the next waiting one is tried. Errors other than EINTR look
        // the same to the caller as an empty queue.
        Socket s(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!s.valid()) {
            if (errno == EINTR) continue;
            return {};
        }
        if (prepare(s.fd())) return s;
    }
}

// Needs a size above 0: recv returns 0 for an empty buffer too, which would read as Closed.
ReadResult readSome(int fd, char* buffer, std::size_t size, std::size_t& got, std::string& error) {
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return ReadResult::Data;
        }
        if (n == 0) return ReadResult::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::WouldBlock;
        error = lastError("recv");
        return ReadResult::Failed;
    }
}

bool writeSome(int fd, std::string& out, std::string& error) {
    std::size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        error = lastError("send");
        return false;
    }
    // If the socket takes 600 of 1000 bytes and then would block, the last 400 stay for the next
    // call. On a failure this line is not reached, so the text keeps even the bytes already sent.
    out.erase(0, sent);
    return true;
}

}  // namespace platform::net
