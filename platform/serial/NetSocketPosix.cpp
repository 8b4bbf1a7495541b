// The network ports' connection on POSIX sockets: non-blocking, with poll() deadlines.

#include "platform/serial/NetSocket.h"

#include "platform/ResultWithin.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

// 1 ready, 0 deadline passed, -1 failed.
int waitFor(int fd, short events, Clock::time_point until) {
    for (;;) {
        // Round up: a wait cut to whole milliseconds must not end before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd pfd{fd, events, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (pfd.revents & POLLNVAL))
            return -1;
        if (r == 0)
            return 0;
        // An error or a hang-up shows in the next call on the socket.
        return 1;
    }
}

// One address tried until `until`: the socket, or -1 with errno set.
int connectOne(const addrinfo& address, Clock::time_point until) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        const int wait = waitFor(fd, POLLOUT, until);
        int error = 0;
        socklen_t size = sizeof error;
        if (wait <= 0)
            error = wait == 0 ? ETIMEDOUT : EIO;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error != 0) {
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    // A Modbus request is one small write that waits for its answer: send it at once.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

struct Lookup {
    int status = 0;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> found{nullptr, ::freeaddrinfo};
};

// The addresses of `host`. getaddrinfo() waits as long as the name servers
// take, so it runs within `until` on a helper thread.
std::optional<Lookup> lookUp(const std::string& host, int port, Clock::time_point until) {
    return resultWithin(
        [host, service = std::to_string(port)] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            Lookup lookup;
            lookup.status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
            lookup.found.reset(lookup.status == 0 ? found : nullptr);
            return lookup;
        },
        until);
}

}  // namespace

SocketHandle connectSocket(const std::string& host, int port, const std::string& name, Clock::duration& connectTime,
                           std::string& errorText) {
    // The name's lookup counts within the connection's limit.
    const auto until = Clock::now() + kConnectLimit;
    const std::optional<Lookup> lookup = lookUp(host, port, until);
    if (!lookup) {
        errorText = name + ": the name " + host + " was not looked up within " + std::to_string(kConnectLimit.count()) +
                    " s (is a name server reachable?).";
        return kNoSocket;
    }
    if (lookup->status != 0) {
        errorText = name + ": unknown host " + host + " (" + ::gai_strerror(lookup->status) + ").";
        return kNoSocket;
    }
    int error = 0;
    int fd = -1;
    for (const addrinfo* address = lookup->found.get(); address && fd < 0; address = address->ai_next) {
        const auto start = Clock::now();
        fd = connectOne(*address, until);
        if (fd >= 0)
            connectTime = Clock::now() - start;
        else
            error = errno;
    }
    if (fd >= 0)
        return fd;
    switch (error) {
    case ECONNREFUSED: errorText = name + ": connection refused (no serial server listens there)."; break;
    case ETIMEDOUT:
        errorText = name + ": no answer from the server within " + std::to_string(kConnectLimit.count()) + " s.";
        break;
    default: errorText = name + ": cannot connect: " + std::strerror(error) + "."; break;
    }
    return kNoSocket;
}

int sendSome(SocketHandle socket, const uint8_t* data, std::size_t count, Clock::time_point until) {
    const int fd = static_cast<int>(socket);
    for (;;) {
        const ssize_t n = ::send(fd, data, count, MSG_NOSIGNAL);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        const int wait = waitFor(fd, POLLOUT, until);
        if (wait <= 0)
            return wait;
    }
}

int receiveSome(SocketHandle socket, uint8_t* buffer, std::size_t count, Clock::time_point until) {
    const int fd = static_cast<int>(socket);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, count, 0);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return -1;  // the server closed the connection, or it broke
        const int wait = waitFor(fd, POLLIN, until);
        if (wait <= 0)
            return wait;
    }
}

void closeSocket(SocketHandle socket, Clock::time_point until) {
    const int fd = static_cast<int>(socket);
    if (::shutdown(fd, SHUT_WR) == 0) {
        // What still comes is dropped; a server that keeps sending is left at `until`.
        uint8_t rest[256];
        while (receiveSome(socket, rest, sizeof rest, until) > 0 && Clock::now() < until) {
        }
    }
    ::close(fd);
}

}  // namespace dravolt
