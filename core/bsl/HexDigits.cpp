// Hex digits of record texts.

#include "core/bsl/FirmwareFile.h"

namespace dravolt::bsl {

// Turns hex digits into one number or, in place, into nibble values, which the number conversion
// reads as well as text.
int charToInt(uint32_t& value, const char* chars, int n) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        char c = chars[i];
        uint32_t digit;
        if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            digit = static_cast<uint32_t>(c) & 0x0F;
        // "1F" gives 1, then 1 << 4 | 15 = 31; beyond eight digits the leading ones are shifted
        // out.
        value = value << 4 | digit;
    }
    return n;
}

int ASCIItoHEX(char* chars, int n) {
    for (int i = 0; i < n; ++i) {
        char c = chars[i];
        // Results 0-15 lie outside both ranges, so a second pass changes nothing.
        if (c >= '0' && c <= '9')
            chars[i] = static_cast<char>(c - '0');
        else if (c >= 'A' && c <= 'F')
            chars[i] = static_cast<char>(c - 'A' + 10);
    }
    return n;
}

}  // namespace dravolt::bsl
