#include "platform/serial/LineSilence.h"

#include "platform/serial/LineClock.h"

#include <algorithm>
#include <thread>

namespace dravolt {

void awaitFrameSilence(SerialPort& port) {
    const auto quietAt = port.lastActivity() + frameSilence(port.settings());
    if (quietAt > SerialPort::Clock::now())
        std::this_thread::sleep_until(quietAt);
}

int drainUntilQuiet(SerialPort& port, std::chrono::steady_clock::duration bound,
                    std::chrono::steady_clock::duration quiet) {
    using Clock = SerialPort::Clock;
    const double timeout = port.timeoutSeconds();
    // One byte at a time: each read waits the byte's own wire time plus the silence, no more.
    port.setTimeout(
        std::chrono::duration<double>(std::max<Clock::duration>(frameSilence(port.settings()), quiet)).count());
    const auto end = Clock::now() + bound;
    int discarded = 0;
    uint8_t byte = 0;
    int got = 0;
    while (Clock::now() < end && (got = port.read(&byte, 1)) == 1)
        ++discarded;
    port.setTimeout(timeout);
    if (got < 0)
        return got;
    port.flushInput();
    return discarded;
}

int discardUntil(SerialPort& port, SerialPort::Clock::time_point end) {
    using Clock = SerialPort::Clock;
    const double timeout = port.timeoutSeconds();
    int discarded = 0;
    uint8_t byte = 0;
    int got = 0;
    // One byte at a time, so that each read ends when a byte comes or at `end`.
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        port.setTimeout(std::chrono::duration<double>(end - now).count());
        if ((got = port.read(&byte, 1)) != 1)
            break;
        ++discarded;
    }
    port.setTimeout(timeout);
    if (got < 0)
        return got;
    port.flushInput();
    return discarded;
}

}  // namespace dravolt
