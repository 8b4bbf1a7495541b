// The SHA-256 seam on OpenSSL's EVP interface.

#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dravolt {

bool Sha256OfFile(const std::string& path, std::string& hexDigest, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        error = "SHA-256 is not available";
        return false;
    }
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        if (EVP_DigestUpdate(ctx.get(), buffer, n) != 1) {
            error = "SHA-256 is not available";
            return false;
        }
    if (std::ferror(file.get())) {
        error = path + ": read error";
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        error = "SHA-256 is not available";
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    hexDigest.clear();
    for (unsigned int i = 0; i < size; ++i) {
        hexDigest += kHex[digest[i] >> 4];
        hexDigest += kHex[digest[i] & 15];
    }
    return true;
}

}  // namespace dravolt
