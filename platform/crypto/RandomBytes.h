#pragma once
// Bytes from the system's cryptographic random source (OpenSSL's on Linux,
// which the kernel seeds; BCryptGenRandom on Windows): for identifiers that
// must differ on every PC, never a seeded or time-based generator.

#include <cstddef>

namespace dravolt {

// Fills `count` bytes at `bytes`; false when the source has nothing to give.
bool RandomBytes(unsigned char* bytes, std::size_t count);

}  // namespace dravolt
