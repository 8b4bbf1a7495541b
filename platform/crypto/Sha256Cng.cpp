// The SHA-256 seam on Windows' own cryptography (CNG, bcrypt).

#include "platform/crypto/Sha256.h"
#include "platform/WideText.h"

#include <windows.h>

#include <bcrypt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

bool Sha256OfFile(const std::string& path, std::string& hexDigest, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfopen(widen(path).c_str(), L"rb"), &std::fclose);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    CngHash cng;
    if (!succeeded(BCryptOpenAlgorithmProvider(&cng.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !succeeded(BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0))) {
        error = "SHA-256 is not available";
        return false;
    }
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        if (!succeeded(BCryptHashData(cng.hash, buffer, static_cast<ULONG>(n), 0))) {
            error = "SHA-256 is not available";
            return false;
        }
    if (std::ferror(file.get())) {
        error = path + ": read error";
        return false;
    }
    unsigned char digest[32];
    if (!succeeded(BCryptFinishHash(cng.hash, digest, sizeof digest, 0))) {
        error = "SHA-256 is not available";
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    hexDigest.clear();
    for (unsigned char byte : digest) {
        hexDigest += kHex[byte >> 4];
        hexDigest += kHex[byte & 15];
    }
    return true;
}

}  // namespace dravolt
