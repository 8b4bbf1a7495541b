#pragma once
// Reading helpers shared by the firmware file readers (records, key file,
// loader image, EHEX writer). Not part of the firmware file interface.

#include "core/bsl/FirmwareFile.h"
#include "core/text/HexDigit.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

namespace dravolt::bsl {

// Reads one line without its '\n'. Keeps at most `keep` characters, so an
// overlong line is noticed without being held. False at end of file when
// nothing was read.
bool readLine(std::istream& in, std::string& line, std::size_t keep);

// Reads a whole 16-byte block: 16, 0 at the end, anything between for a cut file.
std::size_t readBlock(std::istream& in, uint8_t* block);

// Walks the records of a file's bytes in file order, as every pass over a
// firmware or loader file does: each data record that carries bytes goes to
// `visit(address, bytes, count)` at its full address (the upper half from the
// last extended-address record), which names its problem (None when fine).
// Other record types and empty data records carry nothing and are skipped.
// The file must end with its end record: a copy cut short at a line end
// leaves whole records behind, and only the missing end record shows it.
template <class Visit>
FirmwareCheck walkRecords(std::string_view file, FirmwareKind kind, const EhexKey* key, Visit visit) {
    FirmwareCheck check;
    auto refuse = [&check](FileProblem problem, uint32_t line) {
        check.problem = problem;
        check.line = line;
        return check;
    };
    if (kind == FirmwareKind::Ehex && !key)
        return refuse(FileProblem::Unreadable, 0);
    std::istringstream in{std::string(file)};
    RecordReader reader(in, kind, key);
    RecordText text;
    bool anyData = false;
    bool ended = false;  // the last record read was the end record
    uint32_t upper = 0;
    for (uint32_t line = 1;; ++line) {
        switch (reader.next(text)) {
        case RecordReader::Status::End:
            if (!ended)
                return refuse(FileProblem::NoEndRecord, line);
            check.records = line - 1;
            return anyData ? check : refuse(FileProblem::NoData, 0);
        case RecordReader::Status::Malformed: return refuse(reader.fault(), line);
        case RecordReader::Status::Blank: continue;
        case RecordReader::Status::Record: break;
        }
        const HexRecord record = parseRecord(text);
        ended = record.type == kRecordEndOfFile;
        if (record.type == kRecordExtendedLinear)
            upper = static_cast<uint32_t>(record.upper) << 16;
        if (record.type != kRecordData || record.count == 0)
            continue;
        anyData = true;
        if (FileProblem problem = visit(upper | record.address, record.data.data(), uint32_t(record.count));
            problem != FileProblem::None)
            return refuse(problem, line);
    }
}

}  // namespace dravolt::bsl
