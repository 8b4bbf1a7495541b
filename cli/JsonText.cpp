/*
 * Writes strings and doubles as JSON text, escaping byte by byte and leaving the bytes of UTF-8
 * characters as they are.
 */
#include "cli/JsonText.h"

#include <charconv>
#include <cstdio>

namespace dravolt::cli {

std::string jsonString(const std::string& t) {
    std::string j = "\"";
    // Unsigned matters: as a negative char, a byte from 0x80 up would pass the test for control
    // characters below.
    for (unsigned char c : t) {
        switch (c) {
        case '"': j += "\\\""; break;
        case '\\': j += "\\\\"; break;
        case '\n': j += "\\n"; break;
        case '\r': j += "\\r"; break;
        case '\t': j += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                j += esc;
            } else {
                j += static_cast<char>(c);
            }
        }
    }
    return j + '"';
}

std::string jsonNumber(double v) {
    char text[40];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

}  // namespace dravolt::cli
