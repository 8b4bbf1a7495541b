// Records of HEX and EHEX files, one at a time.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace dravolt::bsl {

// Checks nothing itself, so the text must already have passed recordFault. The fields sit at fixed
// places after the colon: count at 1, address at 3, type at 7, data from 9. In ":020000041000EA"
// the count is 2, the type 4 and the upper half 0x1000.
HexRecord parseRecord(const RecordText& text) {
    HexRecord record;
    uint32_t value = 0;
    charToInt(value, &text[1], 2);
    // The cap bounds the loop below, which would otherwise write past record.data for a larger
    // count.
    record.count = static_cast<uint8_t>(std::min<uint32_t>(value, kMaxRecordData));
    charToInt(value, &text[3], 4);
    record.address = static_cast<uint16_t>(value);
    charToInt(value, &text[7], 2);
    record.type = static_cast<uint8_t>(value);
    for (std::size_t i = 0; i < record.count; ++i) {
        charToInt(value, &text[9 + 2 * i], 2);
        record.data[i] = static_cast<uint8_t>(value & 0xFF);
    }
    if (record.type == kRecordExtendedLinear) {
        charToInt(value, &text[9], 4);
        record.upper = static_cast<uint16_t>(value);
    }
    return record;
}

// Checks run from characters to length, checksum and type, and the first fault found is returned.
// The later steps index into the text and rely on the earlier ones.
FileProblem recordFault(std::string_view text) {
    if (text.empty() || text[0] != ':')
        return FileProblem::Character;
    // The scan stops at kRecordTextSize, so an overlong text whose checked part is clean hex is
    // reported as a length fault.
    for (std::size_t i = 1; i < text.size() && i <= kRecordTextSize; ++i)
        if (hexDigitValue(text[i]) < 0)
            return FileProblem::Character;
    // Eleven characters are the colon plus count, address, type and checksum without data. An even
    // number of digits also keeps text[i + 1] below inside the text.
    if (text.size() < 11 || text.size() > kRecordTextSize || (text.size() - 1) % 2 != 0)
        return FileProblem::Length;
    unsigned sum = 0;
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned>(hexDigitValue(text[i]) << 4 | hexDigitValue(text[i + 1])));
        sum += bytes.back();
    }
    const unsigned count = bytes[0];
    const unsigned type = bytes[3];
    // Each data byte takes two characters, so a count of 16 needs exactly 43.
    if (text.size() != 2 * count + 11)
        return FileProblem::Length;
    // The sum includes the checksum byte and must end in 00: ":00000001FF" adds up to 0x100.
    if ((sum & 0xFF) != 0)
        return FileProblem::Checksum;
    if (type > 5 || (type == kRecordExtendedLinear && count != 2))
        return FileProblem::RecordType;
    return FileProblem::None;
}

// An EHEX reader built without a key has no cipher, and nextEhex then answers Malformed with
// Unreadable.
RecordReader::RecordReader(std::istream& in, FirmwareKind kind, const EhexKey* key) : in_(in), kind_(kind) {
    if (kind_ == FirmwareKind::Ehex && key)
        cipher_ = std::make_unique<Aes128Block>(key->data(), 1);
}

RecordReader::~RecordReader() = default;

RecordReader::Status RecordReader::malformed(FileProblem fault) {
    fault_ = fault;
    return Status::Malformed;
}

// Clearing the text first leaves zeros behind a short record instead of characters from the one
// before.
RecordReader::Status RecordReader::next(RecordText& text) {
    text.fill('\0');
    fault_ = FileProblem::None;
    return kind_ == FirmwareKind::Hex ? nextHex(text) : nextEhex(text);
}

RecordReader::Status RecordReader::nextHex(RecordText& text) {
    std::string line;
    // Room for a CR and one character more than a record may have.
    if (!readLine(in_, line, kRecordTextSize + 2))
        return in_.bad() ? malformed(FileProblem::Unreadable) : Status::End;
    // A stream error can also strike after part of a line was read, and that part must not be
    // taken for a record.
    if (in_.bad())
        return malformed(FileProblem::Unreadable);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return Status::Blank;
    if (FileProblem fault = recordFault(line); fault != FileProblem::None)
        return malformed(fault);
    // Fits because recordFault has already refused lines longer than kRecordTextSize.
    std::copy(line.begin(), line.end(), text.begin());
    return Status::Record;
}

// The first decrypted block reveals the record's count, and from it how many more blocks belong to
// the record. Records therefore start on block boundaries, and the file may end only there.
RecordReader::Status RecordReader::nextEhex(RecordText& text) {
    if (!cipher_)
        return malformed(FileProblem::Unreadable);
    uint8_t block[kEhexBlockSize];
    std::size_t got = readBlock(in_, block);
    if (got == 0)
        return in_.bad() ? malformed(FileProblem::Unreadable) : Status::End;
    // The order matters: a short block is never given to the cipher. A wrong key usually shows
    // here, as a first character other than the colon.
    if (got != kEhexBlockSize || !cipher_->apply(block) || block[0] != ':') {
        SecureWipe(block, sizeof block);
        return malformed(got != kEhexBlockSize ? FileProblem::Truncated : FileProblem::Character);
    }
    int high = hexDigitValue(static_cast<char>(block[1]));
    int low = hexDigitValue(static_cast<char>(block[2]));
    // Bad digits get a length just over the limit, so they share the rejection below, which then
    // picks the fault. Digits "10" give 2 * 16 + 11 = 43.
    std::size_t length = high < 0 || low < 0 ? kRecordTextSize + 1 : 2 * static_cast<std::size_t>(high * 16 + low) + 11;
    if (length > kRecordTextSize) {
        SecureWipe(block, sizeof block);
        return malformed(high < 0 || low < 0 ? FileProblem::Character : FileProblem::Length);
    }
    // Rounds up to whole blocks: 43 characters take three blocks of 16. The text must have room
    // for the rounded size, since whole blocks are copied into it.
    std::size_t blocks = (length + kEhexBlockSize - 1) / kEhexBlockSize;
    std::memcpy(text.data(), block, kEhexBlockSize);
    for (std::size_t k = 1; k < blocks; ++k) {
        if (readBlock(in_, block) != kEhexBlockSize || !cipher_->apply(block)) {
            SecureWipe(block, sizeof block);
            return malformed(FileProblem::Truncated);
        }
        std::memcpy(text.data() + k * kEhexBlockSize, block, kEhexBlockSize);
    }
    SecureWipe(block, sizeof block);
    // Only the record's own characters are checked; the padding after them in the last block is
    // ignored.
    if (FileProblem fault = recordFault(std::string_view(text.data(), length)); fault != FileProblem::None)
        return malformed(fault);
    // Comes after the check, which needs the hex characters as they were decrypted, and covers the
    // padding too.
    ASCIItoHEX(text.data(), static_cast<int>(blocks * kEhexBlockSize));
    return Status::Record;
}

}  // namespace dravolt::bsl
