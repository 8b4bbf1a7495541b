// bl_download_pflash: firmware records -> 256-byte pages -> regions of
// program header, data blocks and end of transfer.

#include "core/bsl/LoaderClient.h"
#include "platform/Utf8Path.h"

#include <algorithm>
#include <fstream>

namespace dravolt::bsl {

namespace {

constexpr std::size_t kAssemblySize = 1024;

// Pending bytes of the open region, starting at `nextPage`.
class PageAssembly {
public:
    explicit PageAssembly(LoaderLink& link) : link_(link) {}

    void startRegion(uint32_t regionStart, std::size_t leadingZeros) {
        fill_ = 0;
        lastPage = nextPage = regionStart;
        std::fill_n(buffer_.begin(), leadingZeros, 0x00);
        fill_ = leadingZeros;
    }

    // Appends bytes and sends every page that becomes full. A full buffer
    // sends its pages before it takes more: the same blocks in the same order
    // as sending them after the whole record.
    uint8_t append(const uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (fill_ == kAssemblySize)
                if (uint8_t result = sendFullPages())
                    return result;
            buffer_[fill_++] = bytes ? bytes[i] : 0x00;
        }
        return sendFullPages();
    }

    // The last, partial page of a region, padded with 0x00; nothing when empty.
    uint8_t sendPartialPage() {
        if (fill_ == 0)
            return kNoError;
        std::array<uint8_t, kPageSize> page{};
        std::copy_n(buffer_.begin(), fill_, page.begin());
        fill_ = 0;
        return bl_send_data(link_, page.data(), kDataFlag);
    }

    uint32_t lastPage = 0;
    uint32_t nextPage = 0;

private:
    uint8_t sendFullPages() {
        while (fill_ >= kPageSize) {
            if (uint8_t result = bl_send_data(link_, buffer_.data(), kDataFlag))
                return result;
            lastPage = nextPage;
            nextPage += kPageSize;
            std::copy(buffer_.begin() + kPageSize, buffer_.begin() + static_cast<long>(fill_), buffer_.begin());
            fill_ -= kPageSize;
        }
        return kNoError;
    }

    LoaderLink& link_;
    std::array<uint8_t, kAssemblySize> buffer_{};
    std::size_t fill_ = 0;
};

}  // namespace

uint8_t bl_download_pflash(LoaderLink& link, const std::string& path, FirmwareKind kind, const EhexKey* key) {
    // The whole file is checked before the flash is touched: a damaged file or
    // a wrong key must not leave an erased drive behind.
    uint32_t total = 0;
    if (checkFirmwareFile(path, kind, key, total) != kNoError) {
        link.console.line(fileCheckLine(kind));
        return kInvalidHexfile;
    }

    if (uint8_t result = bl_erase_Wholepflash(link)) {
        link.console.line("Erase Flash failed!");
        return result;
    }

    std::ifstream file = openInputFile(path);
    if (!file) {
        link.console.line(fileCheckLine(kind));
        return kInvalidHexfile;
    }
    RecordReader reader(file, kind, key);
    PageAssembly assembly(link);
    RecordText text;
    uint32_t current = 0;
    uint32_t processed = 0;
    uint64_t previousEnd = 0;  // one past the last data byte so far, full address
    bool regionOpen = false;

    for (;;) {
        RecordReader::Status status = reader.next(text);
        if (status == RecordReader::Status::End)
            break;
        if (status == RecordReader::Status::Malformed) {
            // The file changed since its check.
            link.console.line(fileCheckLine(kind));
            return kInvalidHexfile;
        }
        ++processed;
        if (link.progress && total > 0)
            link.progress->setPercent(100.0 * std::min(processed, total) / total);
        if (status == RecordReader::Status::Blank)
            continue;

        const HexRecord record = parseRecord(text);
        if (record.type == kRecordExtendedLinear) {
            current = static_cast<uint32_t>(record.upper) << 16;
            continue;
        }
        if (record.type != kRecordData)
            continue;

        current = (current & 0xFFFF0000u) | record.address;

        bool fillGap = true;
        // The first data record opens a region wherever it lies, so no page
        // ever goes out without a program header.
        if (!regionOpen || current - assembly.lastPage >= kRegionWindow) {
            if (regionOpen) {
                if (uint8_t result = assembly.sendPartialPage())
                    return result;
                if (uint8_t result = bl_send_EOT(link))
                    return result;
            }
            const uint32_t pageOffset = current & 0xFF;
            const uint32_t regionStart = current - pageOffset;
            if (uint8_t result = bl_send_header(link, kModeProgram, regionStart, 0))
                return result;
            assembly.startRegion(regionStart, pageOffset);
            regionOpen = true;
            fillGap = false;
        }
        // The gap is measured on full addresses, so an extended-address record
        // (a 64 KB step, or the same upper half given again) never lets the
        // next bytes slide down onto the gap.
        if (fillGap && previousEnd < current)
            if (uint8_t result = assembly.append(nullptr, static_cast<std::size_t>(current - previousEnd)))
                return result;
        if (uint8_t result = assembly.append(record.data.data(), record.count))
            return result;
        previousEnd = uint64_t(current) + record.count;
    }

    if (uint8_t result = assembly.sendPartialPage())
        return result;
    return bl_send_EOT(link);
}

}  // namespace dravolt::bsl
