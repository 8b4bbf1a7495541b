// Any firmware file, HEX or EHEX (the first input byte picks the kind), goes
// through the counting pass and the record reader without reading past a
// buffer; a file the check accepts yields only well-formed records.

#include "core/bsl/FirmwareFile.h"

#include <cstdlib>
#include <sstream>

using namespace dravolt::bsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const FirmwareKind kind = (data[0] & 1) ? FirmwareKind::Ehex : FirmwareKind::Hex;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const EhexKey key({0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c});

    std::istringstream counted(body);
    uint32_t count = 0;
    const uint8_t check = kind == FirmwareKind::Hex ? hexfilecheck(counted, count) : ehexfilecheck(counted, key, count);

    std::istringstream read(body);
    RecordReader reader(read, kind, &key);
    RecordText text{};
    uint32_t seen = 0;
    for (RecordReader::Status status; (status = reader.next(text)) != RecordReader::Status::End;) {
        if (status == RecordReader::Status::Malformed) {
            if (check == 0)
                std::abort();  // the check passed a file the reader refuses
            break;
        }
        ++seen;
        if (status == RecordReader::Status::Record) {
            HexRecord record = parseRecord(text);
            if (record.count > kMaxRecordData)
                std::abort();
        }
    }
    if (check == 0 && seen != count)
        std::abort();
    return 0;
}
