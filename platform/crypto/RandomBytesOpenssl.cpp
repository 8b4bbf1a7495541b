// The random seam on OpenSSL's generator.

#include "platform/crypto/RandomBytes.h"

#include <openssl/rand.h>

#include <climits>

namespace dravolt {

bool RandomBytes(unsigned char* bytes, std::size_t count) {
    return count <= INT_MAX && RAND_bytes(bytes, static_cast<int>(count)) == 1;
}

}  // namespace dravolt
