// The ASC loader file imaged into RAM.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace dravolt::bsl {

uint8_t make_flash_image(const std::string& path, uint8_t* image, uint32_t capacity, uint32_t& base, uint32_t& length) {
    if (capacity > 65535 || !openable(path))
        return kInvalidHexfile;
    std::ifstream file = openInputFile(path, std::ios::in);
    if (!file)
        return kInvalidHexfile;

    // Big enough that any byte count a line claims is read inside it (as zeros).
    std::array<char, 9 + 2 * 255 + 2> text{};
    std::string line;
    uint32_t written = 0;
    uint32_t address = 0;
    uint32_t count = 0;
    bool sawExtended = false;
    bool noGapNext = false;
    bool wantBaseLow = false;
    base = 0;

    auto fits = [&](uint32_t more) { return written + more <= capacity; };

    while (readLine(file, line, 79)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text.fill('\0');
        std::copy(line.begin(), line.end(), text.begin());

        const uint32_t previousAddress = address;
        const uint32_t previousCount = count;
        charToInt(count, &text[1], 2);
        charToInt(address, &text[3], 4);
        if (!noGapNext && address > previousAddress + previousCount) {
            uint32_t gap = address - (previousAddress + previousCount);
            if (!fits(gap))
                return kInvalidHexfile;
            std::fill_n(image + written, gap, 0x00);
            written += gap;
        }
        noGapNext = false;

        uint32_t type = 0;
        charToInt(type, &text[7], 2);
        if (type == kRecordData) {
            if (wantBaseLow) {
                base |= address & 0xFFFF;
                wantBaseLow = false;
            }
            if (!fits(count))
                return kInvalidHexfile;
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t byte = 0;
                charToInt(byte, &text[9 + 2 * i], 2);
                image[written++] = static_cast<uint8_t>(byte);
            }
        } else if (type == kRecordExtendedLinear && !sawExtended) {
            uint32_t upper = 0;
            charToInt(upper, &text[9], 4);
            base = upper << 16;
            sawExtended = true;
            noGapNext = true;
            wantBaseLow = true;
        }
    }
    if (written == 0 || written > capacity)
        return kInvalidHexfile;
    if (written < kLoaderLength)
        std::fill(image + written, image + kLoaderLength, 0x00);
    length = std::max(written, kLoaderLength);
    return kNoError;
}

}  // namespace dravolt::bsl
