#pragma once
// Text from outside the program (serial numbers, a drive's or a server's
// words) made harmless on a terminal: an escape sequence in a serial number
// could otherwise move the cursor, retitle the window or hide the lines before.

#include <string>

namespace dravolt {

// `text` with every control character but tab and newline (C0, DEL and the
// C1 range U+0080..U+009F), and every byte that is not part of valid UTF-8,
// written as \xNN per byte. Other UTF-8 text passes unchanged.
std::string terminalText(const std::string& text);

}  // namespace dravolt
