#pragma once
// Reading helpers shared by the firmware file readers (records, key file,
// loader image, EHEX writer). Not part of the firmware file interface.

#include "core/text/HexDigit.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace dravolt::bsl {

// Reads one line without its '\n'. Keeps at most `keep` characters, so an
// overlong line is noticed without being held. False at end of file when
// nothing was read.
bool readLine(std::istream& in, std::string& line, std::size_t keep);

// Reads a whole 16-byte block: 16, 0 at the end, anything between for a cut file.
std::size_t readBlock(std::istream& in, uint8_t* block);

// A path that can name a firmware file: not empty, not a folder.
bool openable(const std::string& path);

}  // namespace dravolt::bsl
