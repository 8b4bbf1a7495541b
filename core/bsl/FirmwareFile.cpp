// Firmware file readers, counting passes, EHEX cipher and the loader image.

#include "core/bsl/FirmwareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace dravolt::bsl {

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads one line without its '\n'. Keeps at most `keep` characters, so an
// overlong line is noticed without being held. False at end of file when
// nothing was read.
bool readLine(std::istream& in, std::string& line, std::size_t keep) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return false;
    bool any = false;
    for (;;) {
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < keep)
            line.push_back(static_cast<char>(c));
    }
}

// Reads a whole 16-byte block: 16, 0 at the end, anything between for a cut file.
std::size_t readBlock(std::istream& in, uint8_t* block) {
    in.read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(kEhexBlockSize));
    return static_cast<std::size_t>(in.gcount());
}

bool openable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && !std::filesystem::is_directory(path, ec);
}

}  // namespace

// ---- key ----

EhexKey::~EhexKey() { SecureWipe(bytes_.data(), bytes_.size()); }

std::string ehexKeyFilePath(const std::string& option, const std::string& programDir) {
    if (!option.empty())
        return option;
    if (const char* env = std::getenv(kEhexKeyEnvironment); env && *env)
        return env;
    return (std::filesystem::path(programDir) / kEhexKeyFileName).string();
}

bool parseEhexKey(std::string_view text, EhexKey& key) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.size() != 32)
        return false;
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        int high = hexDigitValue(text[2 * i]);
        int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            SecureWipe(bytes.data(), bytes.size());
            return false;
        }
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    key = EhexKey(bytes);
    SecureWipe(bytes.data(), bytes.size());
    return true;
}

bool loadEhexKey(const std::string& path, EhexKey& key, std::string& errorText) {
    if (path.empty()) {
        errorText = "ERROR: no EHEX key file given.";
        return false;
    }
    if (!openable(path)) {
        errorText = "ERROR: the EHEX key file '" + path + "' is not a file.";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int error = errno;
        errorText = "ERROR: cannot read the EHEX key file '" + path + "': " +
                    (error ? std::strerror(error) : "open failed") + ".";
        return false;
    }
    // A key file is tiny; read a little more than a key so junk is noticed.
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    bool ok = parseEhexKey(text, key);
    SecureWipe(text.data(), text.size());
    if (!ok)
        errorText = "ERROR: the EHEX key file '" + path + "' must hold exactly 32 hex digits.";
    return ok;
}

// ---- digits ----

int charToInt(uint32_t& value, const char* chars, int n) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        char c = chars[i];
        uint32_t digit;
        if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            digit = static_cast<uint32_t>(c) & 0x0F;
        value = value << 4 | digit;
    }
    return n;
}

int ASCIItoHEX(char* chars, int n) {
    for (int i = 0; i < n; ++i) {
        char c = chars[i];
        if (c >= '0' && c <= '9')
            chars[i] = static_cast<char>(c - '0');
        else if (c >= 'A' && c <= 'F')
            chars[i] = static_cast<char>(c - 'A' + 10);
    }
    return n;
}

// ---- cipher ----

int aes_enc_dec(uint8_t* block, const uint8_t* key, int direction) {
    Aes128Block cipher(key, direction);
    return cipher.apply(block) ? 0 : -1;
}

// ---- records ----

HexRecord parseRecord(const RecordText& text) {
    HexRecord record;
    uint32_t value = 0;
    charToInt(value, &text[1], 2);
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

FileProblem recordFault(std::string_view text) {
    if (text.empty() || text[0] != ':')
        return FileProblem::Character;
    for (std::size_t i = 1; i < text.size() && i <= kRecordTextSize; ++i)
        if (hexDigitValue(text[i]) < 0)
            return FileProblem::Character;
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
    if (text.size() != 2 * count + 11)
        return FileProblem::Length;
    if ((sum & 0xFF) != 0)
        return FileProblem::Checksum;
    if (type > 5 || (type == kRecordExtendedLinear && count != 2))
        return FileProblem::RecordType;
    return FileProblem::None;
}

RecordReader::RecordReader(std::istream& in, FirmwareKind kind, const EhexKey* key) : in_(in), kind_(kind) {
    if (kind_ == FirmwareKind::Ehex && key)
        cipher_ = std::make_unique<Aes128Block>(key->data(), 1);
}

RecordReader::~RecordReader() = default;

RecordReader::Status RecordReader::malformed(FileProblem fault) {
    fault_ = fault;
    return Status::Malformed;
}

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
    if (in_.bad())
        return malformed(FileProblem::Unreadable);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return Status::Blank;
    if (FileProblem fault = recordFault(line); fault != FileProblem::None)
        return malformed(fault);
    std::copy(line.begin(), line.end(), text.begin());
    return Status::Record;
}

RecordReader::Status RecordReader::nextEhex(RecordText& text) {
    if (!cipher_)
        return malformed(FileProblem::Unreadable);
    uint8_t block[kEhexBlockSize];
    std::size_t got = readBlock(in_, block);
    if (got == 0)
        return in_.bad() ? malformed(FileProblem::Unreadable) : Status::End;
    if (got != kEhexBlockSize || !cipher_->apply(block) || block[0] != ':') {
        SecureWipe(block, sizeof block);
        return malformed(got != kEhexBlockSize ? FileProblem::Truncated : FileProblem::Character);
    }
    int high = hexDigitValue(static_cast<char>(block[1]));
    int low = hexDigitValue(static_cast<char>(block[2]));
    std::size_t length = high < 0 || low < 0 ? kRecordTextSize + 1 : 2 * static_cast<std::size_t>(high * 16 + low) + 11;
    if (length > kRecordTextSize) {
        SecureWipe(block, sizeof block);
        return malformed(high < 0 || low < 0 ? FileProblem::Character : FileProblem::Length);
    }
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
    if (FileProblem fault = recordFault(std::string_view(text.data(), length)); fault != FileProblem::None)
        return malformed(fault);
    ASCIItoHEX(text.data(), static_cast<int>(blocks * kEhexBlockSize));
    return Status::Record;
}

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
    std::ifstream file(path, std::ios::binary);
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
    std::ifstream file(path, std::ios::binary);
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

// ---- loader image ----

uint8_t make_flash_image(const std::string& path, uint8_t* image, uint32_t capacity, uint32_t& base,
                         uint32_t& length) {
    if (capacity > 65535 || !openable(path))
        return kInvalidHexfile;
    std::ifstream file(path);
    if (!file)
        return kInvalidHexfile;

    // Big enough that any byte count a line claims is read inside it (as zeros).
    std::array<char, 9 + 2 * 255 + 2> text{};
    std::string line;
    uint32_t written = 0;
    uint32_t address = 0;
    uint32_t count = 0;
    bool sawExtended = false;
    bool noGapNext = false;
    bool wantBaseLow = false;
    base = 0;

    auto fits = [&](uint32_t more) { return written + more <= capacity; };

    while (readLine(file, line, 79)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text.fill('\0');
        std::copy(line.begin(), line.end(), text.begin());

        const uint32_t previousAddress = address;
        const uint32_t previousCount = count;
        charToInt(count, &text[1], 2);
        charToInt(address, &text[3], 4);
        if (!noGapNext && address > previousAddress + previousCount) {
            uint32_t gap = address - (previousAddress + previousCount);
            if (!fits(gap))
                return kInvalidHexfile;
            std::fill_n(image + written, gap, 0x00);
            written += gap;
        }
        noGapNext = false;

        uint32_t type = 0;
        charToInt(type, &text[7], 2);
        if (type == kRecordData) {
            if (wantBaseLow) {
                base |= address & 0xFFFF;
                wantBaseLow = false;
            }
            if (!fits(count))
                return kInvalidHexfile;
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t byte = 0;
                charToInt(byte, &text[9 + 2 * i], 2);
                image[written++] = static_cast<uint8_t>(byte);
            }
        } else if (type == kRecordExtendedLinear && !sawExtended) {
            uint32_t upper = 0;
            charToInt(upper, &text[9], 4);
            base = upper << 16;
            sawExtended = true;
            noGapNext = true;
            wantBaseLow = true;
        }
    }
    if (written == 0 || written > capacity)
        return kInvalidHexfile;
    if (written < kLoaderLength)
        std::fill(image + written, image + kLoaderLength, 0x00);
    length = std::max(written, kLoaderLength);
    return kNoError;
}

// ---- making EHEX files ----

bool encryptHexToEhex(std::istream& hex, std::ostream& ehex, const EhexKey& key, std::string& errorText) {
    Aes128Block cipher(key.data(), 0);
    std::string line;
    int lineNumber = 0;
    while (readLine(hex, line, kRecordTextSize + 2)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!recordWellFormed(line)) {
            errorText = "line " + std::to_string(lineNumber) + " is not an Intel HEX record of at most 80 characters";
            return false;
        }
        std::string padded = line;
        padded.resize((line.size() + kEhexBlockSize - 1) / kEhexBlockSize * kEhexBlockSize, '\0');
        for (std::size_t at = 0; at < padded.size(); at += kEhexBlockSize) {
            uint8_t block[kEhexBlockSize];
            std::memcpy(block, padded.data() + at, kEhexBlockSize);
            if (!cipher.apply(block)) {
                errorText = "the AES-128 cipher is not available";
                return false;
            }
            ehex.write(reinterpret_cast<const char*>(block), kEhexBlockSize);
        }
    }
    if (hex.bad() || !ehex) {
        errorText = "read or write failed";
        return false;
    }
    return true;
}

}  // namespace dravolt::bsl
