#pragma once
// In-memory serial port for tests: records every byte written and plays
// scripted replies. A read that finds too few bytes returns what there is at
// once, as a real port would after its time-out.

#include "platform/serial/SerialPort.h"

#include <deque>
#include <functional>
#include <vector>

namespace dravolt {

class FakePort final : public SerialPort {
public:
    int write(const uint8_t* data, std::size_t count) override;
    int read(uint8_t* buffer, std::size_t count) override;
    void setTimeout(double seconds) override { timeout = seconds; }
    double timeoutSeconds() const override { return timeout; }
    void flushInput() override;
    void flushOutput() override { ++outputFlushes; }
    // Never any wire: no silence to wait for.
    Clock::time_point lastActivity() const override { return {}; }
    SerialSettings settings() const override { return {}; }

    // Appends bytes that later reads return.
    void queue(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> written;              // everything written, in order
    std::vector<std::vector<uint8_t>> writes;  // each write() call's bytes
    std::deque<uint8_t> incoming;              // what reads return next
    // Called after each write with that write's bytes; may queue a reply.
    std::function<void(const std::vector<uint8_t>&, FakePort&)> onWrite;
    bool broken = false;    // reads and writes fail as on an unplugged port
    int acceptAtMost = -1;  // a write takes no more bytes than this (-1: all), as a port that gives up
    double timeout = kFreshPortTimeoutSeconds;
    int inputFlushes = 0;
    int outputFlushes = 0;
};

}  // namespace dravolt
