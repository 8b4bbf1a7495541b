#pragma once
// Test fixture: an RFC 2217 server that takes no baud rate above its cap, as
// some serial servers and their UARTs do. It is a proxy on loopback, on a
// free port, in front of a real RFC 2217 server (ser2net): every byte passes
// unchanged, except that a SET-BAUDRATE above the cap asks for the cap, so
// the server sets the cap and its answer says so. One client at a time; the
// destructor ends it.
//
//     BaudCapProxy capped(server.port(0), 57600);
//     runDravolt({"--port", capped.portName(), "--boot-baud", "115200", "flash", hex});

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

class BaudCapProxy {
public:
    BaudCapProxy(int serverPort, uint32_t cap);
    ~BaudCapProxy();
    BaudCapProxy(const BaudCapProxy&) = delete;
    BaudCapProxy& operator=(const BaudCapProxy&) = delete;

    bool isReady() const { return port_ != 0; }
    QString portName() const { return QString("rfc2217:127.0.0.1:%1").arg(port_); }

private:
    void run();
    void relay(int client, int server);

    int serverPort_;
    uint32_t cap_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
