// The SHA-256 seam on OpenSSL's EVP interface.

#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

namespace dravolt {

bool Sha256OfBytes(std::string_view bytes, std::string& hexDigest) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return false;
    static const char kHex[] = "0123456789abcdef";
    hexDigest.clear();
    for (unsigned int i = 0; i < size; ++i) {
        hexDigest += kHex[digest[i] >> 4];
        hexDigest += kHex[digest[i] & 15];
    }
    return true;
}

}  // namespace dravolt
