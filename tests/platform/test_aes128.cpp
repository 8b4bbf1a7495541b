// The AES-128 seam against the FIPS-197 vectors, in both directions, on
// whichever implementation this build has (OpenSSL on Linux, CNG on
// Windows). Plain C++ without Qt, so it also runs in the Windows build.

#include "platform/crypto/Aes128Block.h"
#include "tests/platform/PlainCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace dravolt;

namespace {

void fromHex(const char* hex, uint8_t* out) {
    for (std::size_t i = 0; i < kAesBlockSize; ++i)
        std::sscanf(hex + 2 * i, "%2hhx", &out[i]);
}

struct Vector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix C.1 and appendix B.
constexpr Vector kVectors[] = {
    {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
};

}  // namespace

int main() {
    for (const auto& v : kVectors) {
        uint8_t key[kAesBlockSize], plain[kAesBlockSize], cipher[kAesBlockSize], block[kAesBlockSize];
        fromHex(v.key, key);
        fromHex(v.plain, plain);
        fromHex(v.cipher, cipher);

        Aes128Block encrypt(key, 0);
        std::memcpy(block, plain, sizeof block);
        check(encrypt.apply(block) && std::memcmp(block, cipher, sizeof block) == 0, std::string(v.name) + " encrypt");
        // One key schedule for many blocks: the second block is as right as the first.
        std::memcpy(block, plain, sizeof block);
        check(encrypt.apply(block) && std::memcmp(block, cipher, sizeof block) == 0,
              std::string(v.name) + " encrypt again");

        Aes128Block decrypt(key, 1);
        std::memcpy(block, cipher, sizeof block);
        check(decrypt.apply(block) && std::memcmp(block, plain, sizeof block) == 0, std::string(v.name) + " decrypt");
    }

    uint8_t secret[24];
    std::memset(secret, 0xA5, sizeof secret);
    SecureWipe(secret, sizeof secret);
    bool wiped = true;
    for (uint8_t b : secret)
        wiped = wiped && b == 0;
    check(wiped, "SecureWipe zeroes every byte");

    std::printf("%s: %d failure(s)\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}
