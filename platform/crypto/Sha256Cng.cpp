// The SHA-256 seam on Windows' own cryptography (CNG, bcrypt).

#include "platform/crypto/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace dravolt {

namespace {

// The provider and the hash object made from it; both released together.
struct CngHash {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    ~CngHash() {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

bool Sha256OfBytes(std::string_view bytes, std::string& hexDigest) {
    CngHash cng;
    unsigned char digest[32];
    if (!succeeded(BCryptOpenAlgorithmProvider(&cng.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !succeeded(BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    // BCryptHashData takes at most a ULONG at a time.
    for (std::size_t at = 0; at < bytes.size();) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        if (!succeeded(
                BCryptHashData(cng.hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), part, 0)))
            return false;
        at += part;
    }
    if (!succeeded(BCryptFinishHash(cng.hash, digest, sizeof digest, 0)))
        return false;
    static const char kHex[] = "0123456789abcdef";
    hexDigest.clear();
    for (unsigned char byte : digest) {
        hexDigest += kHex[byte >> 4];
        hexDigest += kHex[byte & 15];
    }
    return true;
}

}  // namespace dravolt
