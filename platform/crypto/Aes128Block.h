#pragma once
// AES-128 (FIPS-197) on single 16-byte blocks, electronic-codebook fashion,
// and a wipe of secret bytes that the optimiser cannot drop: the seam between
// the core and the system's cryptography (OpenSSL on Linux; Windows has its
// own implementation of the same class).

#include <cstddef>
#include <cstdint>

namespace dravolt {

inline constexpr std::size_t kAesBlockSize = 16;

// One key schedule for many blocks (the firmware readers decrypt thousands).
class Aes128Block {
public:
    // direction 1 decrypts, 0 encrypts. A cipher that cannot be set up makes
    // every apply() fail.
    Aes128Block(const uint8_t* key, int direction);
    ~Aes128Block();
    Aes128Block(const Aes128Block&) = delete;
    Aes128Block& operator=(const Aes128Block&) = delete;
    // Transforms one 16-byte block in place; false when the cipher is unavailable.
    bool apply(uint8_t* block);

private:
    void* ctx_ = nullptr;  // the implementation's context, kept out of this header
};

// Overwrites `size` bytes with zeros (keys, decrypted records).
void SecureWipe(void* data, std::size_t size);

}  // namespace dravolt
