// Any loader file gives either a refusal or an image within its capacity.

#include "core/bsl/FirmwareFile.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace dravolt::bsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/dravolt-fuzz-loader-" + std::to_string(::getpid()) + ".hex";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<uint8_t> image(kLoaderLength + 16, 0xA5);
    uint32_t base = 0, length = 0;
    const uint8_t result = make_flash_image(path, image.data(), kLoaderLength, base, length);
    if (result == 0 && length > kLoaderLength)
        std::abort();
    for (std::size_t i = kLoaderLength; i < image.size(); ++i)
        if (image[i] != 0xA5)
            std::abort();  // wrote past the capacity
    return 0;
}
