#pragma once
// The one decoder of hex digits (firmware records, the EHEX key, the
// settings file's language id, the simulator's control line).

namespace dravolt {

// 0-15 for a hex digit of either case, -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace dravolt
