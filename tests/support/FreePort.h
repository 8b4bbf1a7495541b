#pragma once
// A TCP port for a server a test or a benchmark starts: one that nothing
// listens on now, chosen by the system on a loopback address.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// 0 when the system gives none.
inline int freeLoopbackPort(const std::string& address = "127.0.0.1") {
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        size = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        size = sizeof *in4;
    }
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) == 0)
        port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    ::close(fd);
    return port;
}
