#include "tests/support/QuietProxy.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace

QuietProxy::QuietProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(listener_, 16) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

QuietProxy::~QuietProxy() {
    running_ = false;
    thread_.join();
    for (const Pair& pair : pairs_) {
        ::close(pair.client);
        ::close(pair.server);
    }
    if (listener_ >= 0)
        ::close(listener_);
}

void QuietProxy::quietAt(const std::string& text) {
    std::lock_guard hold(lock_);
    quietText_ = text;
}

void QuietProxy::forward() {
    std::lock_guard hold(lock_);
    quietText_.clear();
    wentQuiet_ = false;
}

bool QuietProxy::waitQuiet(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!wentQuiet_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return wentQuiet_;
}

void QuietProxy::run() {
    while (running_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Pair& pair : pairs_)
            if (!pair.quiet) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            const int server = client >= 0 ? connectLoopback(serverPort_) : -1;
            if (server >= 0)
                pairs_.push_back({client, server, false});
            else if (client >= 0)
                ::close(client);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (Pair& pair : pairs_) {
                if (pair.quiet || (fds[i].fd != pair.client && fds[i].fd != pair.server))
                    continue;
                const bool fromClient = fds[i].fd == pair.client;
                char buffer[65536];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    // One side closed: so does the other (a quiet pair never gets here).
                    ::shutdown(pair.client, SHUT_RDWR);
                    ::shutdown(pair.server, SHUT_RDWR);
                    pair.quiet = true;
                    break;
                }
                {
                    std::lock_guard hold(lock_);
                    if (fromClient && !quietText_.empty() &&
                        std::string(buffer, static_cast<std::size_t>(got)).find(quietText_) != std::string::npos) {
                        pair.quiet = true;
                        wentQuiet_ = true;
                        break;
                    }
                }
                const int to = fromClient ? pair.server : pair.client;
                for (ssize_t sent = 0, n = 0; sent < got; sent += n)
                    if ((n = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent))) <= 0)
                        break;
                break;
            }
        }
    }
}
