#pragma once
// Word 94 (kRegDriverVer: the firmware version in hundredths) as text, for
// every face that shows it.

#include <cstdint>
#include <string>

namespace dravolt {

enum class VersionDigits {
    // As the configurator's status bar shows it (word x 0.01 in the shortest
    // form), and the station's lines and records: 104 "1.04", 110 "1.1",
    // 100 "1", 65535 "655.35".
    Shortest,
    // Always two decimals, as the drive's documentation writes it (dravolt
    // scan, the drive found by the communication setup): 110 "1.10", 100 "1.00".
    Two,
};

std::string versionText(uint16_t word, VersionDigits digits = VersionDigits::Shortest);

}  // namespace dravolt
