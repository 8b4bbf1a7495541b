#include "platform/serial/LineClock.h"

#include <algorithm>

namespace dravolt {

int bitsPerCharacter(const SerialSettings& settings) {
    const int parityBits = settings.parity == ParityNone ? 0 : 1;
    return 1 + settings.dataBits + parityBits + settings.stopBits;
}

std::chrono::steady_clock::duration wireTime(std::size_t count, const SerialSettings& settings) {
    if (settings.baud <= 0)
        return {};
    // Whole ticks, rounded up: a deadline made of them is never early.
    const auto bits = static_cast<long double>(count) * bitsPerCharacter(settings);
    const auto seconds = std::chrono::duration<long double>(bits / settings.baud);
    return std::chrono::ceil<std::chrono::steady_clock::duration>(seconds);
}

std::chrono::steady_clock::duration frameSilence(const SerialSettings& settings) {
    if (settings.baud > 19200)
        return std::chrono::microseconds(1750);
    return (wireTime(7, settings) + std::chrono::steady_clock::duration(1)) / 2;
}

LineClock::Clock::time_point LineClock::send(Clock::time_point now, std::size_t count) {
    silentAt_ = std::max(now, silentAt_) + wireTime(count, settings_);
    return silentAt_;
}

LineClock::Clock::time_point LineClock::deadline(Clock::time_point now, std::size_t count,
                                                 Clock::duration timeout) const {
    return std::max(now, silentAt_) + wireTime(count, settings_) + timeout;
}

}  // namespace dravolt
