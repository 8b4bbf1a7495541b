#pragma once
// How a link is set up: the defaults every face starts from when the user
// names nothing else. The baud rate's is the port's (kDefaultBaud).

#include "platform/serial/SerialPort.h"

namespace dravolt {

// Silence after a request before it counts as unanswered, in milliseconds.
inline constexpr int kDefaultTimeoutMs = 100;
// Repeats of a failed read or parameter write.
inline constexpr int kDefaultRetries = 0;

}  // namespace dravolt
