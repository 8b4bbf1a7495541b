#pragma once
// Line settings and their termios form, both ways: the port sets them, the
// simulator reads back what the host set on its pty.

#include "platform/serial/SerialPort.h"

#include <termios.h>

namespace dravolt {

// The termios speed of a baud rate; 0 for a rate the port does not offer.
speed_t baudConstant(int baud);

// The baud rate of a termios speed; 0 for one not in the list above.
int baudRate(speed_t speed);

}  // namespace dravolt
