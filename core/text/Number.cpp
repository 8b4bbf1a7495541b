#include "core/text/Number.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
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

bool parseDecimal(const std::string& text, double min, double max, double& value) {
    // std::from_chars takes "nan", "inf" and "infinity" in any format: only
    // digits and one point are let through to it.
    bool point = false;
    bool digit = false;
    for (char c : text) {
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            return false;
    }
    if (!digit)
        return false;
    double parsed = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                                std::chars_format::fixed);
    if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) || parsed < min ||
        parsed > max)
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
