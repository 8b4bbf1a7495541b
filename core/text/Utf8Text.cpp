#include "core/text/Utf8Text.h"

#include <cstdio>

namespace dravolt {

long nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    long codePoint = 0, lowest = 0;
    if (first < 0x80) {
        ++at;
        return first;
    }
    if ((first & 0xE0) == 0xC0) {
        length = 2, codePoint = first & 0x1F, lowest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, codePoint = first & 0x0F, lowest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, codePoint = first & 0x07, lowest = 0x10000;
    } else {
        ++at;
        return -1;
    }
    if (at + length > text.size()) {
        ++at;
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return -1;
        }
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += length;
    return codePoint;
}

bool isControlCharacter(long codePoint) {
    return (codePoint >= 0 && codePoint < 0x20) || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::string plainTextProblem(std::string_view text) {
    char said[80];
    int character = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const long codePoint = nextCodePoint(text, at);
        ++character;
        if (codePoint < 0) {
            std::snprintf(said, sizeof said, "byte %zu (0x%02x) is not UTF-8", start + 1,
                          static_cast<unsigned char>(text[start]));
            return said;
        }
        if (isControlCharacter(codePoint)) {
            std::snprintf(said, sizeof said, "character %d is a control character (U+%04lX)", character, codePoint);
            return said;
        }
    }
    return {};
}

}  // namespace dravolt
