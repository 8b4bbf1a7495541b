#pragma once
// Integers typed by a user (command-line options, simulator control lines).

#include <string>

namespace dravolt {

// Decimal, or hexadecimal after 0x, optionally negative; false when the text
// is not such a number within min..max (blanks and '+' are not accepted).
bool parseNumber(const std::string& text, long min, long max, long& value);

}  // namespace dravolt
