// The AES-128 seam on OpenSSL's EVP interface.

#include "platform/crypto/Aes128Block.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace dravolt {

Aes128Block::Aes128Block(const uint8_t* key, int direction) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx && EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, direction == 1 ? 0 : 1) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1) {
        ctx_ = ctx;
    } else {
        EVP_CIPHER_CTX_free(ctx);
    }
}

Aes128Block::~Aes128Block() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

bool Aes128Block::apply(uint8_t* block) {
    if (!ctx_)
        return false;
    uint8_t out[kAesBlockSize + 16];
    int produced = 0;
    if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(ctx_), out, &produced, block, static_cast<int>(kAesBlockSize)) !=
            1 ||
        produced != static_cast<int>(kAesBlockSize))
        return false;
    std::memcpy(block, out, kAesBlockSize);
    OPENSSL_cleanse(out, sizeof out);
    return true;
}

void SecureWipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

}  // namespace dravolt
