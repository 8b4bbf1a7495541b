#pragma once
// The two contents save_loop writes in turns, shared with the test that
// checks what a kill left behind.

#include "core/params/ParamFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace saveloop {

// Image 0 holds words 0x0A0A (stored with added 0x0D bytes), image 1 none.
inline std::array<uint16_t, dravolt::kParamCount> paramImage(int which) {
    std::array<uint16_t, dravolt::kParamCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = which == 0 ? (i % 3 == 0 ? 0x0A0A : static_cast<uint16_t>(0x1100 + i))
                              : static_cast<uint16_t>(0x8000 + 7 * i);
    return words;
}

inline std::string settingsText(int which) {
    std::string text = which == 0 ? "[Language]\r\nLang = 1033\r\n[ComPort]\r\nComNum = 3\r\nComBaud = 9600\r\n"
                                  : "[Language]\r\nLang = 2052\r\n[ComPort]\r\nComNum = 251\r\nComBaud = 115200\r\n"
                                    "ComStopBit = 2\r\nComCheck = 4\r\nComTimeOut = 2500\r\n";
    // Long enough that a write is not one tiny block.
    for (int i = 0; i < 40; ++i)
        text += "; padding line " + std::to_string(which) + " " + std::to_string(i) + "\r\n";
    return text;
}

}  // namespace saveloop
