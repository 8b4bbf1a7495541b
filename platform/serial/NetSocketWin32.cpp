// The network ports' connection on Winsock: non-blocking, with select() deadlines.

#include "platform/serial/NetSocket.h"

#include "platform/ResultWithin.h"
#include "platform/WideText.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

// Winsock is started once for the process and left to its end.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET asSocket(SocketHandle handle) { return static_cast<SOCKET>(handle); }

// Milliseconds from now to `until`, rounded up: a wait cut to whole
// milliseconds must not end before the deadline.
long long millisecondsTo(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return std::clamp<long long>(left, 0, 24LL * 3600 * 1000);
}

// 1 ready (or failed: the next call says), 0 deadline passed, -1 failed.
// The socket goes into one set only: Wine's server (8.0) can fail an
// assertion and end, stranding every program it runs, when one select()
// polls a socket twice. A broken connection shows as ready, and the recv()
// or send() that follows says why.
int waitFor(SOCKET socket, bool forWrite, Clock::time_point until) {
    const long long wait = millisecondsTo(until);
    if (wait == 0)
        return 0;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    timeval limit{static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
    const int r = ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, nullptr, &limit);
    if (r == SOCKET_ERROR)
        return -1;
    return r == 0 ? 0 : 1;
}

// The outcome of a connect started on `socket`, by `until`: 0 connected, or
// the error. Windows tells a failed connect only in select()'s third set,
// which would poll the socket twice (above); FD_CONNECT tells both outcomes.
int connectOutcome(SOCKET socket, WSAEVENT event, Clock::time_point until) {
    const DWORD wait = ::WSAWaitForMultipleEvents(1, &event, FALSE, static_cast<DWORD>(millisecondsTo(until)), FALSE);
    if (wait == WSA_WAIT_TIMEOUT)
        return WSAETIMEDOUT;
    WSANETWORKEVENTS events{};
    if (wait != WSA_WAIT_EVENT_0 || ::WSAEnumNetworkEvents(socket, event, &events) != 0)
        return WSAGetLastError();
    return (events.lNetworkEvents & FD_CONNECT) ? events.iErrorCode[FD_CONNECT_BIT] : WSAETIMEDOUT;
}

SOCKET connectOne(const addrinfo& address, Clock::time_point until, int& error) {
    SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return INVALID_SOCKET;
    }
    // The event is chosen before the connect starts, so its outcome cannot be
    // missed; the choice makes the socket non-blocking, and it stays so.
    WSAEVENT event = ::WSACreateEvent();
    error = event == WSA_INVALID_EVENT || ::WSAEventSelect(s, event, FD_CONNECT) != 0 ? WSAGetLastError() : 0;
    if (error == 0 && ::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            error = connectOutcome(s, event, until);
    }
    if (event != WSA_INVALID_EVENT) {
        ::WSAEventSelect(s, nullptr, 0);
        ::WSACloseEvent(event);
    }
    u_long nonBlocking = 1;
    if (error == 0 && ::ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        error = WSAGetLastError();
    if (error != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    // A Modbus request is one small write that waits for its answer: send it at once.
    BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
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
            hints.ai_protocol = IPPROTO_TCP;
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
    if (!winsockStarted()) {
        errorText = name + ": the system's network (Winsock) does not start.";
        return kNoSocket;
    }
    // The name's lookup counts within the connection's limit.
    const auto until = Clock::now() + kConnectLimit;
    const std::optional<Lookup> lookup = lookUp(host, port, until);
    if (!lookup) {
        errorText = name + ": the name " + host + " was not looked up within " + std::to_string(kConnectLimit.count()) +
                    " s (is a name server reachable?).";
        return kNoSocket;
    }
    if (lookup->status != 0) {
        errorText = name + ": unknown host " + host + " (" +
                    win32ErrorText(static_cast<unsigned long>(lookup->status)) + ").";
        return kNoSocket;
    }
    int error = 0;
    SOCKET s = INVALID_SOCKET;
    for (const addrinfo* address = lookup->found.get(); address && s == INVALID_SOCKET; address = address->ai_next) {
        const auto start = Clock::now();
        s = connectOne(*address, until, error);
        if (s != INVALID_SOCKET)
            connectTime = Clock::now() - start;
    }
    if (s != INVALID_SOCKET)
        return static_cast<SocketHandle>(s);
    switch (error) {
    case WSAECONNREFUSED: errorText = name + ": connection refused (no serial server listens there)."; break;
    case WSAETIMEDOUT:
        errorText = name + ": no answer from the server within " + std::to_string(kConnectLimit.count()) + " s.";
        break;
    default: errorText = name + ": cannot connect: " + win32ErrorText(static_cast<unsigned long>(error)) + "."; break;
    }
    return kNoSocket;
}

int sendSome(SocketHandle handle, const uint8_t* data, std::size_t count, Clock::time_point until) {
    const SOCKET s = asSocket(handle);
    for (;;) {
        const int n = ::send(s, reinterpret_cast<const char*>(data),
                             static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
        if (n > 0)
            return n;
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return -1;
        const int wait = waitFor(s, true, until);
        if (wait <= 0)
            return wait;
    }
}

int receiveSome(SocketHandle handle, uint8_t* buffer, std::size_t count, Clock::time_point until) {
    const SOCKET s = asSocket(handle);
    for (;;) {
        const int n = ::recv(s, reinterpret_cast<char*>(buffer),
                             static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
        if (n > 0)
            return n;
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            return -1;  // the server closed the connection, or it broke
        const int wait = waitFor(s, false, until);
        if (wait <= 0)
            return wait;
    }
}

void closeSocket(SocketHandle handle, Clock::time_point until) {
    const SOCKET s = asSocket(handle);
    if (::shutdown(s, SD_SEND) == 0) {
        // What still comes is dropped; a server that keeps sending is left at `until`.
        uint8_t rest[256];
        while (receiveSome(handle, rest, sizeof rest, until) > 0 && Clock::now() < until) {
        }
    }
    ::closesocket(s);
}

}  // namespace dravolt
