#pragma once
// Integers typed by a user (command-line options, simulator control lines),
// and decimal numbers written to files.

#include <string>

namespace dravolt {

// Decimal, or hexadecimal after 0x, optionally negative; false when the text
// is not such a number within min..max (blanks and '+' are not accepted).
bool parseNumber(const std::string& text, long min, long max, long& value);

// `value` with `decimals` digits after a '.' point, whatever the user's
// locale: files keep one format ("1.250", never "1,250", which would shift
// every column of a CSV file).
std::string formatFixed(double value, int decimals);

}  // namespace dravolt
