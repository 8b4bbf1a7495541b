#pragma once
// SHA-256 of a file, for the record of which firmware went into a drive: the
// seam to the system's cryptography (OpenSSL on Linux).

#include <string>

namespace dravolt {

// The digest of the file's bytes as 64 lower-case hex digits; false with the
// reason in `error` when the file cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hexDigest, std::string& error);

}  // namespace dravolt
