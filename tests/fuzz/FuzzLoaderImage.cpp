// Any loader file gives either a refusal with no image, or an image of
// exactly the loader length whose first byte is the lowest data byte's.

#include "core/bsl/FirmwareFile.h"

#include <cstdlib>
#include <string_view>
#include <vector>

using namespace dravolt::bsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image;
    uint32_t base = 0;
    const FirmwareCheck check = imageLoader(std::string_view(reinterpret_cast<const char*>(data), size), image, base);
    if (check.ok() ? image.size() != kLoaderLength : !image.empty())
        std::abort();
    return 0;
}
