#include "core/motion/DriveVersion.h"

namespace dravolt {

std::string versionText(uint16_t word, VersionDigits digits) {
    std::string text = std::to_string(word / 100);
    const int hundredths = word % 100;
    if (hundredths == 0 && digits == VersionDigits::Shortest)
        return text;
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0 || digits == VersionDigits::Two)
        text += static_cast<char>('0' + hundredths % 10);
    return text;
}

}  // namespace dravolt
