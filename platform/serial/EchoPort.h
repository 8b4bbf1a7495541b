#pragma once
// A two-wire RS-485 adapter hears its own sending: every byte written comes
// back in the receive queue ahead of the peer's answer. This port reads that
// echo back right after each write and compares it, so that the protocols
// above (Modbus and the bootstrap loader's blocks alike) see only the peer.
// The handling can be switched off and on while the port is open, so that a
// link that learned whether the adapter echoes keeps one port for both.

#include "platform/serial/SerialPort.h"

#include <memory>

namespace dravolt {

class EchoPort final : public SerialPort {
public:
    explicit EchoPort(std::unique_ptr<SerialPort> inner, bool on = true) : inner_(std::move(inner)), on_(on) {}

    // Writes, then (while on) reads back exactly the bytes written:
    // kWriteEchoDiffers when they differ (another sender on the line),
    // kWriteEchoMissing when fewer came back within the time-out.
    int write(const uint8_t* data, std::size_t count) override;
    int read(uint8_t* buffer, std::size_t count) override { return inner_->read(buffer, count); }
    void setTimeout(double seconds) override { inner_->setTimeout(seconds); }
    double timeoutSeconds() const override { return inner_->timeoutSeconds(); }
    void flushInput() override { inner_->flushInput(); }
    void flushOutput() override { inner_->flushOutput(); }
    Clock::time_point lastActivity() const override { return inner_->lastActivity(); }
    // The inner port's settings, adapterEcho as switched.
    SerialSettings settings() const override;
    std::string notice() const override { return inner_->notice(); }
    LineControl lineControl() const override { return inner_->lineControl(); }
    std::string lostText() const override { return inner_->lostText(); }
    std::string connectionText() const override { return inner_->connectionText(); }
    bool setAdapterEcho(bool on) override {
        on_ = on;
        return true;
    }

private:
    std::unique_ptr<SerialPort> inner_;
    bool on_;
};

// The port as the settings want it: behind an EchoPort, switched on, when the adapter echoes.
std::unique_ptr<SerialPort> withAdapterEcho(std::unique_ptr<SerialPort> port, const SerialSettings& settings);

}  // namespace dravolt
