#pragma once
// The simulator's timed line (--wire): what a real serial line adds to the
// pty, where bytes cost no time. A byte from the host reaches the drive when
// its last bit would have arrived, one character time after the byte before
// it, so a request is seen only once it has wholly arrived; the drive's reply
// goes out one character time after another. Character times follow the
// format the host has set on the port at that moment.

#include "platform/serial/LineClock.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace dravolt::sim {

class TimedLine {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes the host wrote, read from the pty at `now`.
    void fromHost(const uint8_t* data, std::size_t count, Clock::time_point now, const SerialSettings& format);

    // The bytes from the host that have arrived by `now`; `arrivedAt` is when
    // the last of them did. Empty when none.
    std::vector<uint8_t> arrived(Clock::time_point now, Clock::time_point& arrivedAt);

    // Bytes the drive sends at `now`; they follow those still on their way.
    void toHost(const std::vector<uint8_t>& bytes, Clock::time_point now, const SerialSettings& format);

    // The bytes to the host whose last bit has left by `now`.
    std::vector<uint8_t> delivered(Clock::time_point now);

    // When the next byte arrives or is delivered.
    std::optional<Clock::time_point> nextDeadline() const;

    // The line is cut: bytes on their way are lost.
    void clear();

    // Requests from the host that began (were read from the pty) less than
    // a frame separation (3.5 characters, 1.75 ms above 19200 baud) after the
    // drive's last byte was delivered.
    int earlyRequests() const { return earlyRequests_; }

private:
    struct Timed {
        uint8_t byte;
        Clock::time_point due;
    };
    static std::vector<uint8_t> takeDue(std::deque<Timed>& queue, Clock::time_point now, Clock::time_point* last);

    LineClock fromHost_;
    LineClock toHost_;
    std::deque<Timed> inbound_;
    std::deque<Timed> outbound_;
    // When the drive's last byte was handed to the host: the host cannot
    // have heard it earlier, however its wire time was modelled.
    std::optional<Clock::time_point> deliveredAt_;
    int earlyRequests_ = 0;
};

}  // namespace dravolt::sim
