#pragma once
// Numbers typed by a user (command-line options, simulator control lines,
// recipes), and decimal numbers written to files.

#include <string>

namespace dravolt {

// Decimal, or hexadecimal after 0x, optionally negative; false when the text
// is not such a number within min..max (blanks and '+' are not accepted).
bool parseNumber(const std::string& text, long min, long max, long& value);

// A plain decimal number ("2", "0.5", "27.5"), whatever the user's locale:
// digits with at most one '.', no sign, no exponent, and never "nan" or
// "inf", which would pass any range check; false when the text is not such a
// number within min..max.
bool parseDecimal(const std::string& text, double min, double max, double& value);

// `value` with `decimals` digits after a '.' point, whatever the user's
// locale: files keep one format ("1.250", never "1,250", which would shift
// every column of a CSV file).
std::string formatFixed(double value, int decimals);

}  // namespace dravolt
