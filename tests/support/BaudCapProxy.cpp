#include "tests/support/BaudCapProxy.h"

#include "platform/serial/Telnet.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace dravolt::telnet;

constexpr int kPollMs = 20;                  // how often the stop flag is looked at
constexpr std::chrono::seconds kGuard{120};  // a guard against a hang, never a time limit
constexpr uint8_t kSetBaud = 1;

// Finds IAC SB COM-PORT SET-BAUDRATE and its four value bytes in the
// client's stream, over any split, and caps the value. Enough for the
// settings our client sends: data holding IAC SB 44 1 would be taken too.
class BaudRewriter {
public:
    explicit BaudRewriter(uint32_t cap) : cap_(cap) {}

    void feed(const uint8_t* bytes, std::size_t count, std::vector<uint8_t>& out) {
        static constexpr uint8_t kHead[] = {kIac, kSb, kComPort, kSetBaud};
        for (std::size_t i = 0; i < count; ++i) {
            pending_.push_back(bytes[i]);
            const std::size_t k = pending_.size();
            if (k <= sizeof kHead && pending_[k - 1] != kHead[k - 1]) {
                const uint8_t last = pending_.back();
                pending_.pop_back();
                out.insert(out.end(), pending_.begin(), pending_.end());
                pending_.clear();
                if (last == kIac)
                    pending_.push_back(last);
                else
                    out.push_back(last);
            } else if (k == sizeof kHead + 4) {
                const uint32_t asked = uint32_t{pending_[4]} << 24 | uint32_t{pending_[5]} << 16 |
                                       uint32_t{pending_[6]} << 8 | pending_[7];
                if (asked > cap_)
                    for (int b = 0; b < 4; ++b)
                        pending_[4 + b] = static_cast<uint8_t>(cap_ >> (24 - 8 * b));
                out.insert(out.end(), pending_.begin(), pending_.end());
                pending_.clear();
            }
        }
    }

private:
    uint32_t cap_;
    std::vector<uint8_t> pending_;
};

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

BaudCapProxy::BaudCapProxy(int serverPort, uint32_t cap) : serverPort_(serverPort), cap_(cap) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listen_, 4) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

BaudCapProxy::~BaudCapProxy() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_ >= 0)
        ::close(listen_);
}

void BaudCapProxy::run() {
    const auto end = std::chrono::steady_clock::now() + kGuard;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd pfd{listen_, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = connectLoopback(serverPort_);
        if (server >= 0) {
            relay(client, server);
            ::close(server);
        }
        ::close(client);
    }
}

void BaudCapProxy::relay(int client, int server) {
    BaudRewriter rewriter(cap_);
    const auto end = std::chrono::steady_clock::now() + kGuard;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0)
            continue;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            uint8_t bytes[512];
            const ssize_t n = ::recv(fds[side].fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                return;
            std::vector<uint8_t> out;
            if (side == 0)
                rewriter.feed(bytes, static_cast<std::size_t>(n), out);
            else
                out.assign(bytes, bytes + n);
            if (!sendAll(fds[1 - side].fd, out))
                return;
        }
    }
}
