// The ASC loader file imaged into RAM, every byte by its address.

#include "core/bsl/FileReading.h"
#include "core/bsl/FirmwareFile.h"

#include <map>

namespace dravolt::bsl {

FirmwareCheck imageLoader(std::string_view file, std::vector<uint8_t>& image, uint32_t& base) {
    image.clear();
    base = 0;
    std::map<uint32_t, uint8_t> bytes;
    FirmwareCheck check = walkRecords(file, FirmwareKind::Hex, nullptr,
                                      [&bytes](uint32_t address, const uint8_t* data, uint32_t count) {
                                          for (uint32_t i = 0; i < count; ++i) {
                                              const auto [at, added] = bytes.emplace(address + i, data[i]);
                                              if (!added && at->second != data[i])
                                                  return FileProblem::Overlap;
                                          }
                                          // Kept small: a file spread over more than the image is refused at its first
                                          // record that shows it.
                                          if (bytes.rbegin()->first - bytes.begin()->first >= kLoaderLength)
                                              return FileProblem::LoaderTooLong;
                                          return FileProblem::None;
                                      });
    if (!check.ok())
        return check;
    base = bytes.begin()->first;
    image.assign(kLoaderLength, 0x00);
    for (const auto& [address, byte] : bytes)
        image[address - base] = byte;
    return check;
}

}  // namespace dravolt::bsl
