// The AES-128 seam on Windows' own cryptography (CNG, bcrypt).

#include "platform/crypto/Aes128Block.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>

namespace dravolt {

namespace {

// The algorithm provider and the key it made; both released together.
struct CngKey {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    bool decrypt = false;

    ~CngKey() {
        if (key)
            BCryptDestroyKey(key);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

Aes128Block::Aes128Block(const uint8_t* key, int direction) {
    auto cng = new CngKey;
    cng->decrypt = direction == 1;
    // ECB: each block on its own; no padding is asked for, so a block stays 16 bytes.
    if (succeeded(BCryptOpenAlgorithmProvider(&cng->algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
        succeeded(BCryptSetProperty(cng->algorithm, BCRYPT_CHAINING_MODE,
                                    reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                    sizeof(BCRYPT_CHAIN_MODE_ECB), 0)) &&
        succeeded(BCryptGenerateSymmetricKey(cng->algorithm, &cng->key, nullptr, 0, const_cast<PUCHAR>(key), 16, 0))) {
        ctx_ = cng;
    } else {
        delete cng;
    }
}

Aes128Block::~Aes128Block() { delete static_cast<CngKey*>(ctx_); }

bool Aes128Block::apply(uint8_t* block) {
    if (!ctx_)
        return false;
    auto cng = static_cast<CngKey*>(ctx_);
    uint8_t out[kAesBlockSize];
    ULONG produced = 0;
    const NTSTATUS status = cng->decrypt ? BCryptDecrypt(cng->key, block, kAesBlockSize, nullptr, nullptr, 0, out,
                                                         sizeof out, &produced, 0)
                                         : BCryptEncrypt(cng->key, block, kAesBlockSize, nullptr, nullptr, 0, out,
                                                         sizeof out, &produced, 0);
    const bool ok = succeeded(status) && produced == kAesBlockSize;
    if (ok)
        std::memcpy(block, out, kAesBlockSize);
    SecureZeroMemory(out, sizeof out);
    return ok;
}

void SecureWipe(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace dravolt
