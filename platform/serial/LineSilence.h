#pragma once
// Frames on a Modbus RTU line are told apart by silence alone, so a master
// keeps the line quiet between them and cleans up after a failed exchange.

#include "platform/serial/SerialPort.h"

#include <chrono>

namespace dravolt {

// USB adapters hand received bytes over in bursts, up to 16 ms apart (an
// FTDI's latency timer), and a busy machine wakes a reader late: a pause of
// 3.5 characters in what a read sees does not yet mean a quiet line.
constexpr std::chrono::milliseconds kDrainQuiet{20};

// Returns once the line has been silent for a frame separation since the
// last byte on it in either direction, on the port's own record.
void awaitFrameSilence(SerialPort& port);

// Discards bytes until the line has been quiet for a frame separation, and
// for no less than `quiet`, but for no longer than `bound` in all, then
// empties the receive queue. Returns
// how many bytes were discarded before the queue was emptied, or a negative
// value on a port error. The port's time-out is as before afterwards.
int drainUntilQuiet(SerialPort& port, std::chrono::steady_clock::duration bound,
                    std::chrono::steady_clock::duration quiet = kDrainQuiet);

// Discards every byte that arrives until `end`, quiet or not, then empties
// the receive queue. Returns how many bytes were discarded, or a negative
// value on a port error. The port's time-out is as before afterwards.
int discardUntil(SerialPort& port, SerialPort::Clock::time_point end);

}  // namespace dravolt
