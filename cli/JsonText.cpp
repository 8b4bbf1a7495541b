#include "cli/JsonText.h"

#include "core/text/Utf8Text.h"

#include <charconv>
#include <cstdio>

namespace dravolt::cli {

std::string jsonString(const std::string& t) {
    std::string j = "\"";
    for (std::size_t at = 0; at < t.size();) {
        const std::size_t start = at;
        const long c = nextCodePoint(t, at);
        switch (c) {
        case '"': j += "\\\""; break;
        case '\\': j += "\\\\"; break;
        case '\n': j += "\\n"; break;
        case '\r': j += "\\r"; break;
        case '\t': j += "\\t"; break;
        default:
            // Controls and the two line separators JavaScript takes for line
            // ends are escaped; a byte that is no UTF-8 (an older file's) is
            // shown as the replacement character, so the document is always
            // valid UTF-8.
            if (c < 0) {
                j += "\\ufffd";
            } else if (isControlCharacter(c) || c == 0x2028 || c == 0x2029) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04lx", c);
                j += esc;
            } else {
                j.append(t, start, at - start);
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
