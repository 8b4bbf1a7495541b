#pragma once
// Two ptys joined like a null-modem cable: bytes written to one end's device
// come out of the other's. Each party opens its end by path with its own
// serial code (our termios port, libmodbus's), as it would a real port.

#include <atomic>
#include <string>
#include <thread>

class NullModem {
public:
    NullModem();
    ~NullModem();
    NullModem(const NullModem&) = delete;
    NullModem& operator=(const NullModem&) = delete;

    bool ok() const { return ok_; }
    std::string endA;  // device path of one end
    std::string endB;  // and of the other

private:
    void pump();

    int masterA_ = -1, masterB_ = -1;
    int holdA_ = -1, holdB_ = -1;  // our own slave descriptors: no hang-up while a party reopens
    int wake_[2] = {-1, -1};
    bool ok_ = false;
    std::thread thread_;
};
