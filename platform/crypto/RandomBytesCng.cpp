// The random seam on Windows' own cryptography (CNG, the system's preferred
// generator).

#include "platform/crypto/RandomBytes.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace dravolt {

bool RandomBytes(unsigned char* bytes, std::size_t count) {
    return count <= ULONG_MAX &&
           BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

}  // namespace dravolt
