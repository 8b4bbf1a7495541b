/*
 * Draws sixteen random bytes, stamps the UUID version and variant bits over six of their bits, and
 * writes the result as hex.
 */
#include "core/station/UnitId.h"

#include "platform/crypto/RandomBytes.h"

namespace dravolt::station {

std::string newUnitId() {
    unsigned char bytes[16];
    if (!RandomBytes(bytes, sizeof bytes))
        return {};
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

}  // namespace dravolt::station
