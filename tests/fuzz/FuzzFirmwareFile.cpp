// Any firmware file, HEX or EHEX (the first input byte picks the kind), goes
// through the check and the record reader without reading past a buffer; a
// file the check accepts yields only well-formed records, ends with its end
// record, and has a page plan of whole pages inside the erased area, none
// sent twice.

#include "core/bsl/FirmwareFile.h"

#include <cstdlib>
#include <set>
#include <sstream>

using namespace dravolt::bsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const FirmwareKind kind = (data[0] & 1) ? FirmwareKind::Ehex : FirmwareKind::Hex;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const EhexKey key({0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c});

    PagePlan plan;
    const FirmwareCheck check = planFirmware(body, kind, &key, plan);

    std::istringstream read(body);
    RecordReader reader(read, kind, &key);
    RecordText text{};
    uint32_t seen = 0;
    uint8_t lastType = 0xFF;
    for (RecordReader::Status status; (status = reader.next(text)) != RecordReader::Status::End;) {
        if (status == RecordReader::Status::Malformed) {
            if (check.ok())
                std::abort();  // the check passed a file the reader refuses
            break;
        }
        ++seen;
        if (status == RecordReader::Status::Record) {
            HexRecord record = parseRecord(text);
            if (record.count > kMaxRecordData)
                std::abort();
            lastType = record.type;
        }
    }
    if (!check.ok()) {
        if (!plan.regions.empty())
            std::abort();
        return 0;
    }
    if (seen != check.records || lastType != kRecordEndOfFile || plan.pageCount() == 0)
        std::abort();
    std::set<uint32_t> pages;
    for (const FlashRegion& region : plan.regions) {
        if (region.start % kPageSize != 0 || region.bytes.empty() || region.bytes.size() % kPageSize != 0)
            std::abort();
        for (std::size_t at = 0; at < region.bytes.size(); at += kPageSize) {
            const uint32_t page = region.start + static_cast<uint32_t>(at);
            if (page + kPageSize <= kFlashStart || page >= kFlashStart + kErasedSectors * kSectorSize ||
                !pages.insert(page).second)
                std::abort();
        }
    }
    return 0;
}
