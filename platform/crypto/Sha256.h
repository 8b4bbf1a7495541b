#pragma once
// SHA-256 of bytes in memory, for the record of which firmware went into a
// drive (the bytes a run read, checked and programmed): the seam to the
// system's cryptography (OpenSSL on Linux).

#include <string>
#include <string_view>

namespace dravolt {

// The digest of `bytes` as 64 lower-case hex digits; false when the system
// offers no SHA-256.
bool Sha256OfBytes(std::string_view bytes, std::string& hexDigest);

}  // namespace dravolt
