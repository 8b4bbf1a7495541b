#pragma once
// The ASC loader the simulator accepts. The real loader comes from the chip's
// maker and never enters this repository; this one is generated, byte for
// byte the same on every build: an extended-address record for 0x2000, then
// kTestLoaderSize deterministic bytes from 0x20000200 in 16-byte records, then
// the end-of-file record. The build writes it to XMC1300/XMC1x_ASCLoader.hex.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravolt::sim {

constexpr std::size_t kTestLoaderSize = 3000;
constexpr uint32_t kTestLoaderBase = 0x20000200;

// The loader's bytes as the chip holds them in RAM (kTestLoaderSize bytes).
std::vector<uint8_t> testLoaderBytes();

// The Intel HEX text of the loader file (CR LF line ends).
std::string testLoaderHex();

// The image the host sends: the bytes, then 0x00 up to `length`.
std::vector<uint8_t> testLoaderImage(std::size_t length);

}  // namespace dravolt::sim
