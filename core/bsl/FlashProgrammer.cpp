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

// The programming sequence over the data records: a region (program header,
// data blocks, end of transfer) opened where the data lies, pages sent as they
// fill, the gaps inside a region filled with 0x00.
class RegionWriter {
public:
    explicit RegionWriter(LoaderLink& link) : link_(link), assembly_(link) {}

    // One data record's bytes at their full address.
    uint8_t write(uint32_t address, const uint8_t* bytes, std::size_t count) {
        bool fillGap = true;
        // The first data record opens a region wherever it lies, so no page
        // ever goes out without a program header.
        if (!regionOpen_ || address - assembly_.lastPage >= kRegionWindow) {
            if (regionOpen_)
                if (uint8_t result = closeRegion())
                    return result;
            if (uint8_t result = openRegion(address))
                return result;
            fillGap = false;
        }
        // The gap is measured on full addresses, so an extended-address record
        // (a 64 KB step, or the same upper half given again) never lets the
        // next bytes slide down onto the gap.
        if (fillGap && previousEnd_ < address)
            if (uint8_t result = assembly_.append(nullptr, static_cast<std::size_t>(address - previousEnd_)))
                return result;
        if (uint8_t result = assembly_.append(bytes, count))
            return result;
        previousEnd_ = uint64_t(address) + count;
        return kNoError;
    }

    // The last, partial page and the end of transfer (the end of transfer
    // also when no data record came).
    uint8_t closeRegion() {
        if (uint8_t result = assembly_.sendPartialPage())
            return result;
        return bl_send_EOT(link_);
    }

private:
    // A region starts at the page that holds `address`; the bytes before it
    // in that page are 0x00.
    uint8_t openRegion(uint32_t address) {
        const uint32_t pageOffset = address & 0xFF;
        const uint32_t regionStart = address - pageOffset;
        if (uint8_t result = bl_send_header(link_, kModeProgram, regionStart, 0))
            return result;
        assembly_.startRegion(regionStart, pageOffset);
        regionOpen_ = true;
        return kNoError;
    }

    LoaderLink& link_;
    PageAssembly assembly_;
    uint64_t previousEnd_ = 0;  // one past the last data byte so far, full address
    bool regionOpen_ = false;
};

// Reads the records of a checked file and programs their data, with the
// progress counted in records of `total`.
uint8_t programRecords(LoaderLink& link, RecordReader& reader, FirmwareKind kind, uint32_t total) {
    RegionWriter writer(link);
    RecordText text;
    uint32_t current = 0;  // full address of the record, from the last extended-address record
    uint32_t processed = 0;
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
        if (uint8_t result = writer.write(current, record.data.data(), record.count))
            return result;
    }
    return writer.closeRegion();
}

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
    return programRecords(link, reader, kind, total);
}

}  // namespace dravolt::bsl
