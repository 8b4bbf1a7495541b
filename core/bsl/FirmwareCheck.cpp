// What the user is told about a file's check.

#include "core/bsl/FirmwareFile.h"
#include "core/text/Catalogue.h"

namespace dravolt::bsl {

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
    case FileProblem::NoEndRecord: why = "the file ends without an end record: it may be cut short"; break;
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
    return text(kind == FirmwareKind::Hex ? TextId::HexCheckFailed : TextId::EhexCheckFailed);
}

}  // namespace dravolt::bsl
