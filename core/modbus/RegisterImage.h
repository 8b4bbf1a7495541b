#pragma once
// The drive's registers as the programs last knew them: filled by successful
// reads, and by what was written or loaded without a read. The one copy of
// the values: the parameter table, the comparison and the status windows
// all read it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace dravolt {

constexpr std::size_t kRegisterImageSize = 500;  // words of RegValue

class RegisterImage {
public:
    const std::array<uint16_t, kRegisterImageSize>& RegValue() const { return words_; }
    // Puts in what the drive holds without a read (a value just written, a file loaded).
    void StoreRegValue(std::size_t reg, uint16_t value) { words_[reg] = value; }
    void StoreRegValues(std::size_t first, const uint16_t* words, std::size_t count) {
        std::copy_n(words, count, words_.begin() + static_cast<std::ptrdiff_t>(first));
    }

private:
    std::array<uint16_t, kRegisterImageSize> words_{};
};

}  // namespace dravolt
