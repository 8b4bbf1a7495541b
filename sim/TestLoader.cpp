/*
 * Generates a fixed byte sequence and gives it out either as Intel HEX text or as a zero-padded
 * memory image. Both forms start from testLoaderBytes(), so they carry the same bytes. Nothing is
 * kept between calls.
 */
#include "sim/TestLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dravolt::sim {

namespace {

// The checksum makes all bytes of a record sum to 0 modulo 256. The address record for 0x2000 sums
// to 02+04+20 = 0x26, so it ends in DA.
std::string record(uint8_t type, uint16_t address, const uint8_t* data, std::size_t count) {
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(count), address, type);
    std::string line = text;
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        line += text;
        sum += data[i];
    }
    // The outer mask turns 0x100 into 00 when the sum is already a multiple of 256.
    std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

}  // namespace

std::vector<uint8_t> testLoaderBytes() {
    static const char kMark[] = "DRAVOLT SIMULATOR ASC LOADER 1";
    std::vector<uint8_t> bytes(kTestLoaderSize);
    std::memcpy(bytes.data(), kMark, sizeof kMark);
    uint32_t state = 0x2545F491;  // xorshift32: fixed seed, fixed sequence
    for (std::size_t i = sizeof kMark; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::string testLoaderHex() {
    const std::vector<uint8_t> bytes = testLoaderBytes();
    const uint8_t upper[2] = {static_cast<uint8_t>(kTestLoaderBase >> 24), static_cast<uint8_t>(kTestLoaderBase >> 16)};
    std::string text = record(0x04, 0x0000, upper, 2);
    // 3000 bytes give 187 full records and a last one of 8. Offsets stay below 0x10000, so one
    // upper-address record is enough.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        std::size_t count = std::min<std::size_t>(16, bytes.size() - at);
        text += record(0x00, static_cast<uint16_t>((kTestLoaderBase & 0xFFFF) + at), &bytes[at], count);
    }
    text += record(0x01, 0x0000, nullptr, 0);
    return text;
}

std::vector<uint8_t> testLoaderImage(std::size_t length) {
    std::vector<uint8_t> image = testLoaderBytes();
    // A length below the loader's size never truncates it.
    image.resize(std::max(length, image.size()), 0x00);
    return image;
}

}  // namespace dravolt::sim
