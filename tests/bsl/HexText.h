#pragma once
// Intel HEX text for tests, written independently of the reader under test:
// records with their checksums, runs of data with the extended-address
// records they need, and the memory the file describes.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace hextext {

using Memory = std::map<uint32_t, uint8_t>;

inline std::string record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    std::string line = text;
    for (uint8_t byte : data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        line += text;
        sum += byte;
    }
    std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

inline std::string extended(uint16_t upper) {
    return record(0x04, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}

inline std::string endOfFile() { return record(0x01, 0, {}); }

// A deterministic byte for an address, never 0 (so padding shows).
inline uint8_t patternByte(uint32_t address, uint32_t seed) {
    uint32_t x = address * 2654435761u ^ seed;
    x ^= x >> 15;
    return static_cast<uint8_t>((x & 0xFF) | 0x01);
}

// Data records for [start, start + length) with `perRecord` bytes each,
// preceded by an extended-address record whenever the upper half changes
// (`upper` tracks the current one across calls; start with -1). Adds the
// bytes to `memory`.
inline std::vector<std::string> dataRun(uint32_t start, uint32_t length, Memory& memory, long& upper,
                                        uint32_t perRecord = 16, uint32_t seed = 7) {
    std::vector<std::string> lines;
    uint32_t at = start;
    const uint32_t end = start + length;
    while (at < end) {
        if (static_cast<long>(at >> 16) != upper) {
            upper = at >> 16;
            lines.push_back(extended(static_cast<uint16_t>(upper)));
        }
        uint32_t count = std::min(perRecord, end - at);
        count = std::min(count, 0x10000 - (at & 0xFFFF));  // a record never crosses 64 KB
        std::vector<uint8_t> data;
        for (uint32_t i = 0; i < count; ++i) {
            data.push_back(patternByte(at + i, seed));
            memory[at + i] = data.back();
        }
        lines.push_back(record(0x00, static_cast<uint16_t>(at & 0xFFFF), data));
        at += count;
    }
    return lines;
}

inline std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const auto& line : lines)
        text += line + end;
    return text;
}

}  // namespace hextext
