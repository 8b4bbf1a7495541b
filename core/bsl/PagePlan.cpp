// A firmware file checked whole and laid out in the pages the programming pass sends.

#include "core/bsl/FileReading.h"
#include "core/bsl/FirmwareFile.h"

#include <vector>

namespace dravolt::bsl {

namespace {

// The regions and pages of a file's data records, taken in file order: each
// record goes behind the bytes before it in its region, gaps filled with 0x00.
class PlanBuilder {
public:
    explicit PlanBuilder(PagePlan& plan) : plan_(plan) {}

    FileProblem add(uint32_t address, const uint8_t* bytes, uint32_t count) {
        // Unsigned: a record below the last full page opens a region too.
        if (plan_.regions.empty() || uint32_t(address - lastPage()) >= kRegionWindow) {
            padToPage();
            plan_.regions.push_back({address & ~uint32_t(kPageSize - 1), {}});
        } else if (address < end_) {
            return FileProblem::OutOfOrder;
        }
        FlashRegion& region = plan_.regions.back();
        region.bytes.resize(address - region.start, 0x00);
        region.bytes.insert(region.bytes.end(), bytes, bytes + count);
        end_ = address + count;
        const uint64_t regionEnd = region.start + pageEnd(region.bytes.size());
        for (std::size_t i = 0; i + 1 < plan_.regions.size(); ++i) {
            const FlashRegion& earlier = plan_.regions[i];
            if (region.start < earlier.start + uint64_t(earlier.bytes.size()) && earlier.start < regionEnd)
                return FileProblem::PageReused;
        }
        return FileProblem::None;
    }

    // The last region's last page, padded with 0x00.
    void padToPage() {
        if (!plan_.regions.empty())
            plan_.regions.back().bytes.resize(pageEnd(plan_.regions.back().bytes.size()), 0x00);
    }

private:
    static std::size_t pageEnd(std::size_t size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }

    // The region's newest full page, the region start before the first.
    uint32_t lastPage() const {
        const FlashRegion& region = plan_.regions.back();
        const std::size_t full = (end_ - region.start) / kPageSize;
        return region.start + static_cast<uint32_t>(full > 0 ? (full - 1) * kPageSize : 0);
    }

    PagePlan& plan_;
    uint32_t end_ = 0;  // one past the open region's last byte
};

}  // namespace

std::size_t PagePlan::pageCount() const {
    std::size_t pages = 0;
    for (const FlashRegion& region : regions)
        pages += region.bytes.size() / kPageSize;
    return pages;
}

FirmwareCheck planFirmware(std::string_view file, FirmwareKind kind, const EhexKey* key, PagePlan& plan) {
    plan.regions.clear();
    // One flag per byte of the erased area: which addresses the file gave.
    constexpr uint32_t kErasedSize = kErasedSectors * kSectorSize;
    std::vector<bool> given(kErasedSize, false);
    PlanBuilder builder(plan);
    const FirmwareCheck check = walkRecords(file, kind, key,
                                            [&](uint32_t address, const uint8_t* bytes, uint32_t count) {
                                                for (uint32_t i = 0; i < count; ++i) {
                                                    // A record that runs past 0xFFFF keeps its upper half.
                                                    const uint32_t offset = address + i - kFlashStart;
                                                    if (offset >= kErasedSize)
                                                        return FileProblem::OutsideErased;
                                                    if (given[offset])
                                                        return FileProblem::Overlap;
                                                    given[offset] = true;
                                                }
                                                return builder.add(address, bytes, count);
                                            });
    if (check.ok())
        builder.padToPage();
    else
        plan.regions.clear();
    return check;
}

}  // namespace dravolt::bsl
