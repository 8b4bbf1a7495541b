#pragma once
// Time on a real serial line. Each character costs a start bit, its data
// bits, a parity bit unless parity is off, and its stop bits at the baud
// rate: 10 bits at 8N1, 11 at 8E1 or 8N2. The kernel and USB adapters take a
// whole write at once and return from tcdrain() before the last byte has
// left, so the port keeps its own account of when the line falls silent.

#include "platform/serial/SerialPort.h"

#include <chrono>
#include <cstddef>

namespace dravolt {

// Bits one character takes on the line with these settings.
int bitsPerCharacter(const SerialSettings& settings);

// How long `count` characters take on the line.
std::chrono::steady_clock::duration wireTime(std::size_t count, const SerialSettings& settings);

// The silence that separates frames: 3.5 character times, or 1.75 ms
// above 19200 baud, where the character time no longer bounds a slave's timer.
std::chrono::steady_clock::duration frameSilence(const SerialSettings& settings);

// One direction of a line: when its last character has been sent.
class LineClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit LineClock(const SerialSettings& settings = {}) : settings_(settings) {}

    // The format of the characters from now on (the line's format may change
    // while it is silent; characters already sent keep their time).
    void setSettings(const SerialSettings& settings) { settings_ = settings; }
    const SerialSettings& settings() const { return settings_; }

    // `count` characters handed to the line at `now` follow those before
    // them; returns when the last of them has left it.
    Clock::time_point send(Clock::time_point now, std::size_t count);

    // When the line is silent again.
    Clock::time_point silentAt() const { return silentAt_; }

    // The deadline of an exchange that waits for `count` characters: what was
    // sent has left the line (`now` if that is later), the awaited characters
    // take their own wire time, and the peer may then be silent for `timeout`.
    Clock::time_point deadline(Clock::time_point now, std::size_t count, Clock::duration timeout) const;

private:
    SerialSettings settings_;
    Clock::time_point silentAt_{};
};

}  // namespace dravolt
