// Parameter files: the register image with the text-mode line-end translation.

#include "core/params/ParamFile.h"

#include "core/params/ParamFileCheck.h"
#include "platform/WholeFile.h"

#include <algorithm>

namespace dravolt {

namespace {
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCR = 0x0D;

}  // namespace

std::vector<uint8_t> EncodeParamFile(const uint16_t* words) {
    std::vector<uint8_t> stored;
    // The extra 16 bytes are just room for some inserted 0x0D bytes; with more of them the vector
    // grows.
    stored.reserve(kParamDataBytes + 16);
    auto put = [&stored](uint8_t b) {
        if (b == kLF)
            stored.push_back(kCR);
        stored.push_back(b);
    };
    for (std::size_t i = 0; i < kParamCount; ++i) {
        // The low byte goes first, so the word 0x010A is stored as 0D 0A 01.
        put(static_cast<uint8_t>(words[i] & 0xFF));
        put(static_cast<uint8_t>(words[i] >> 8));
    }
    return stored;
}

std::size_t DecodeParamFile(const std::vector<uint8_t>& stored, uint16_t* words) {
    uint8_t data[kParamDataBytes];
    std::size_t n = 0;
    for (std::size_t k = 0; k < stored.size() && n < kParamDataBytes; ++k) {
        // Skips the 0x0D of a pair so that the 0x0A after it is taken. The stored bytes 0D 0D 0A
        // give 0D 0A: the first 0x0D is followed by another and stays, which is just how
        // EncodeParamFile stores those two data bytes.
        if (stored[k] == kCR && k + 1 < stored.size() && stored[k + 1] == kLF)
            ++k;
        data[n++] = stored[k];
    }
    // The division drops an odd last byte: five data bytes replace two words.
    const std::size_t whole = n / 2;
    for (std::size_t i = 0; i < whole; ++i)
        words[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return whole;
}

ParamFileResult ReadParamFile(const std::string& path, uint16_t* words) {
    ParamFileResult result;
    const ParamFileCheck check = ReadCheckedParamFile(path);
    // Nothing is written to `words` before this test has passed, so a refused file leaves the
    // caller's set as it was.
    if (!check.wellFormed()) {
        result.error = check.problemText();
        return result;
    }
    check.applyTo(words);
    // Counts the registers marked as given; for a register image that is all kParamCount of them.
    result.words = static_cast<std::size_t>(std::count(check.given.begin(), check.given.end(), true));
    result.ok = true;
    return result;
}

ParamFileResult WriteParamFile(const std::string& path, const uint16_t* words) {
    ParamFileResult result;
    const std::vector<uint8_t> stored = EncodeParamFile(words);
    if (!WriteWholeFile(path, stored.data(), stored.size(), result.error))
        return result;
    result.words = kParamCount;
    result.ok = true;
    return result;
}

}  // namespace dravolt
