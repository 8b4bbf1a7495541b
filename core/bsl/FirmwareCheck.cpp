// A firmware file checked whole before the drive is touched, and what the user is told.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"
#include "platform/Utf8Path.h"

#include <fstream>
#include <vector>

namespace dravolt::bsl {

namespace {

uint8_t countingPass(std::istream& file, FirmwareKind kind, const EhexKey* key, uint32_t& count) {
    count = 0;
    if (!file)
        return kInvalidHexfile;
    RecordReader reader(file, kind, key);
    RecordText text;
    for (;;) {
        switch (reader.next(text)) {
        case RecordReader::Status::Record:
        case RecordReader::Status::Blank: ++count; break;
        case RecordReader::Status::End: return kNoError;
        case RecordReader::Status::Malformed: return kInvalidHexfile;
        }
    }
}

// Follows the regions and pages of the programming pass (bl_download_pflash),
// which appends each record of a region behind the bytes pending before it
// and sends each page of a region once. Records that it would misplace, or
// that would have a page programmed a second time, are refused instead.
class RegionTracker {
public:
    FileProblem add(uint32_t address, uint32_t count) {
        if (!open_ || address - lastPage() >= kRegionWindow) {
            if (open_)
                closed_.push_back({regionStart_, pageEnd(end_)});
            regionStart_ = address & ~uint32_t(kPageSize - 1);
            open_ = true;
        } else if (address < end_) {
            return FileProblem::OutOfOrder;
        }
        end_ = uint64_t(address) + count;
        const uint64_t regionEnd = pageEnd(end_);
        for (const auto& [from, to] : closed_)
            if (regionStart_ < to && from < regionEnd)
                return FileProblem::PageReused;
        return FileProblem::None;
    }

private:
    static uint64_t pageEnd(uint64_t end) { return (end + kPageSize - 1) / kPageSize * kPageSize; }

    // The pass's last page address: the newest page sent, the region start before the first.
    uint64_t lastPage() const {
        const uint64_t sent = (end_ - regionStart_) / kPageSize;
        return regionStart_ + (sent > 0 ? (sent - 1) * kPageSize : 0);
    }

    bool open_ = false;
    uint64_t regionStart_ = 0;
    uint64_t end_ = 0;                                   // one past the region's pending bytes
    std::vector<std::pair<uint64_t, uint64_t>> closed_;  // page ranges of the regions before
};

}  // namespace

uint8_t hexfilecheck(std::istream& file, uint32_t& count) {
    return countingPass(file, FirmwareKind::Hex, nullptr, count);
}

uint8_t ehexfilecheck(std::istream& file, const EhexKey& key, uint32_t& count) {
    return countingPass(file, FirmwareKind::Ehex, &key, count);
}

uint8_t checkFirmwareFile(const std::string& path, FirmwareKind kind, const EhexKey* key, uint32_t& count) {
    count = 0;
    if (kind == FirmwareKind::Ehex && !key)
        return kInvalidHexfile;
    if (!openable(path))
        return kInvalidHexfile;
    std::ifstream file = openInputFile(path);
    if (!file)
        return kInvalidHexfile;
    return kind == FirmwareKind::Hex ? hexfilecheck(file, count) : ehexfilecheck(file, *key, count);
}

namespace {

// Reads every record of the file, well formed or the first fault, and hands
// each parsed record to `visit`, which names its problem (None when fine).
template <class Visit>
FirmwareCheck inspectRecords(const std::string& path, FirmwareKind kind, const EhexKey* key, Visit visit) {
    FirmwareCheck check;
    auto refuse = [&check](FileProblem problem, uint32_t line) {
        check.problem = problem;
        check.line = line;
        return check;
    };
    if ((kind == FirmwareKind::Ehex && !key) || !openable(path))
        return refuse(FileProblem::Unreadable, 0);
    std::ifstream file = openInputFile(path);
    if (!file)
        return refuse(FileProblem::Unreadable, 0);

    bool anyData = false;
    RecordReader reader(file, kind, key);
    RecordText text;
    for (uint32_t line = 1;; ++line) {
        switch (reader.next(text)) {
        case RecordReader::Status::End:
            check.records = line - 1;
            return anyData ? check : refuse(FileProblem::NoData, 0);
        case RecordReader::Status::Malformed: return refuse(reader.fault(), line);
        case RecordReader::Status::Blank: continue;
        case RecordReader::Status::Record: break;
        }
        const HexRecord record = parseRecord(text);
        anyData = anyData || (record.type == kRecordData && record.count > 0);
        if (FileProblem problem = visit(record); problem != FileProblem::None)
            return refuse(problem, line);
    }
}

}  // namespace

FirmwareCheck inspectFirmwareFile(const std::string& path, FirmwareKind kind, const EhexKey* key) {
    // One bit per byte of the erased area: which addresses the file gave.
    constexpr uint32_t kErasedSize = kErasedSectors * kSectorSize;
    std::vector<bool> given(kErasedSize, false);
    uint32_t upper = 0;
    RegionTracker regions;
    return inspectRecords(path, kind, key, [&](const HexRecord& record) {
        if (record.type == kRecordExtendedLinear)
            upper = static_cast<uint32_t>(record.upper) << 16;
        if (record.type != kRecordData)
            return FileProblem::None;
        for (uint32_t i = 0; i < record.count; ++i) {
            // The programming pass keeps the upper half across a record that runs past 0xFFFF.
            const uint32_t offset = (upper | record.address) + i - kFlashStart;
            if (offset >= kErasedSize)
                return FileProblem::OutsideErased;
            if (given[offset])
                return FileProblem::Overlap;
            given[offset] = true;
        }
        return regions.add(upper | record.address, record.count);
    });
}

FirmwareCheck inspectLoaderFile(const std::string& path) {
    return inspectRecords(path, FirmwareKind::Hex, nullptr, [](const HexRecord&) { return FileProblem::None; });
}

std::string fileProblemLine(const FirmwareCheck& check, FirmwareKind kind) {
    const char* why = "";
    switch (check.problem) {
    case FileProblem::None: return {};
    case FileProblem::Unreadable: why = "the file cannot be read"; break;
    case FileProblem::Character:
        why = kind == FirmwareKind::Ehex ? "no record here (another key, or a damaged file)"
                                         : "a character that does not belong in a record";
        break;
    case FileProblem::Length: why = "its length does not match its byte count"; break;
    case FileProblem::Checksum: why = "checksum wrong"; break;
    case FileProblem::RecordType: why = "unknown record type"; break;
    case FileProblem::Truncated: why = "the file ends inside this record"; break;
    case FileProblem::NoData: why = "the file holds no data records"; break;
    case FileProblem::Overlap: why = "gives a flash address that an earlier record gave"; break;
    case FileProblem::OutsideErased: why = "data outside the erased area 0x10001000-0x10008FFF"; break;
    case FileProblem::OutOfOrder: why = "a record below the bytes before it in the same 512-byte window"; break;
    case FileProblem::PageReused: why = "a flash page that an earlier run of records already filled"; break;
    case FileProblem::LoaderTooLong: why = "more data than the loader's 4096 bytes"; break;
    }
    if (check.line == 0)
        return why;
    return std::string(kind == FirmwareKind::Ehex ? "record " : "line ") + std::to_string(check.line) + ": " + why;
}

bool firmwareKindFits(const std::string& path, FirmwareKind kind) {
    if (path.size() < 4)
        return false;
    const char c = path[path.size() - 4];
    return kind == FirmwareKind::Ehex ? c != '.' : c != 'e';
}

const char* fileCheckLine(FirmwareKind kind) {
    return kind == FirmwareKind::Hex ? "hex 文件校验错误!" : "Ehex 文件校验错误!";
}

}  // namespace dravolt::bsl
