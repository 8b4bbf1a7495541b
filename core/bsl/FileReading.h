#pragma once
// Reading helpers shared by the firmware file readers (records, key file,
// loader image, EHEX writer). Not part of the firmware file interface.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace dravolt::bsl {

// 0-15 for a hex digit of either case, -1 for any other character.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads one line without its '\n'. Keeps at most `keep` characters, so an
// overlong line is noticed without being held. False at end of file when
// nothing was read.
bool readLine(std::istream& in, std::string& line, std::size_t keep);

// Reads a whole 16-byte block: 16, 0 at the end, anything between for a cut file.
std::size_t readBlock(std::istream& in, uint8_t* block);

// A path that can name a firmware file: not empty, not a folder.
bool openable(const std::string& path);

}  // namespace dravolt::bsl
