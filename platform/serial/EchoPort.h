#pragma once
// A two-wire RS-485 adapter hears its own sending: every byte written comes
// back in the receive queue ahead of the peer's answer. This port reads that
// echo back right after each write and compares it, so that the protocols
// above (Modbus and the bootstrap loader's blocks alike) see only the peer.

#include "platform/serial/SerialPort.h"

#include <memory>

namespace dravolt {

class EchoPort final : public SerialPort {
public:
    explicit EchoPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}

    // Writes, then reads back exactly the bytes written: kWriteEchoDiffers
    // when they differ (another sender on the line), kWriteEchoMissing when
    // fewer came back within the time-out.
    int write(const uint8_t* data, std::size_t count) override;
    int read(uint8_t* buffer, std::size_t count) override { return inner_->read(buffer, count); }
    void setTimeout(double seconds) override { inner_->setTimeout(seconds); }
    double timeoutSeconds() const override { return inner_->timeoutSeconds(); }
    void flushInput() override { inner_->flushInput(); }
    void flushOutput() override { inner_->flushOutput(); }
    Clock::time_point lastActivity() const override { return inner_->lastActivity(); }
    SerialSettings settings() const override { return inner_->settings(); }
    std::string notice() const override { return inner_->notice(); }

private:
    std::unique_ptr<SerialPort> inner_;
};

// The port as the settings want it: behind an EchoPort when the adapter echoes.
std::unique_ptr<SerialPort> withAdapterEcho(std::unique_ptr<SerialPort> port, const SerialSettings& settings);

}  // namespace dravolt
