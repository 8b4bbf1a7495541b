#include "core/text/Number.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdlib>

namespace dravolt {

bool parseNumber(const std::string& text, long min, long max, long& value) {
    std::string digits = text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    }
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0')
        return false;
    if (negative)
        parsed = -parsed;
    if (parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

std::string formatFixed(double value, int decimals) {
    char text[400];  // the widest double in fixed notation fits
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

}  // namespace dravolt
