#pragma once
// Flash layout: the sector lists of the device sizes.

#include "core/bsl/BslProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dravolt::bsl {

struct SectorEntry {
    uint32_t start;
    uint32_t size;
};

// Sector lists of the device sizes, ascending, ended by a zero entry.
template <std::size_t N> constexpr std::array<SectorEntry, N + 1> makeSectorTable() {
    std::array<SectorEntry, N + 1> table{};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = {kFlashStart + static_cast<uint32_t>(i) * kSectorSize, kSectorSize};
    return table;
}
inline constexpr auto XMC1000_8_FLASH_SectorTable = makeSectorTable<2>();
inline constexpr auto XMC1000_16_FLASH_SectorTable = makeSectorTable<4>();
inline constexpr auto XMC1000_32_FLASH_SectorTable = makeSectorTable<8>();
inline constexpr auto XMC1000_64_FLASH_SectorTable = makeSectorTable<16>();
inline constexpr auto XMC1000_128_FLASH_SectorTable = makeSectorTable<32>();
inline constexpr auto XMC1000_200_FLASH_SectorTable = makeSectorTable<50>();

}  // namespace dravolt::bsl
