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
        case RecordReader::Status::Blank:
            ++count;
            break;
        case RecordReader::Status::End:
            return kNoError;
        case RecordReader::Status::Malformed:
            return kInvalidHexfile;
        }
    }
}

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

FirmwareCheck inspectFirmwareFile(const std::string& path, FirmwareKind kind, const EhexKey* key) {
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

    // One bit per byte of the erased area: which addresses the file gave.
    constexpr uint32_t kErasedSize = kErasedSectors * kSectorSize;
    std::vector<bool> given(kErasedSize, false);
    bool anyData = false;
    uint32_t upper = 0;
    RecordReader reader(file, kind, key);
    RecordText text;
    for (uint32_t line = 1;; ++line) {
        switch (reader.next(text)) {
        case RecordReader::Status::End:
            check.records = line - 1;
            return anyData ? check : refuse(FileProblem::NoData, 0);
        case RecordReader::Status::Malformed:
            return refuse(reader.fault(), line);
        case RecordReader::Status::Blank:
            continue;
        case RecordReader::Status::Record:
            break;
        }
        const HexRecord record = parseRecord(text);
        if (record.type == kRecordExtendedLinear)
            upper = static_cast<uint32_t>(record.upper) << 16;
        if (record.type != kRecordData)
            continue;
        for (uint32_t i = 0; i < record.count; ++i) {
            // The programming pass keeps the upper half across a record that runs past 0xFFFF.
            const uint32_t offset = (upper | record.address) + i - kFlashStart;
            if (offset >= kErasedSize)
                return refuse(FileProblem::OutsideErased, line);
            if (given[offset])
                return refuse(FileProblem::Overlap, line);
            given[offset] = true;
            anyData = true;
        }
    }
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
