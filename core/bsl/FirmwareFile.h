#pragma once
// Firmware files and the loader image.
//
// Three inputs, all Intel HEX records:
//  - HEX: plain text, one record a line;
//  - EHEX: the same record texts, each padded to whole 16-byte blocks and every
//    block AES-128 encrypted by itself (ECB, no IV, no header, no line ends);
//  - the ASC loader "XMC1x_ASCLoader.hex", imaged into 4096 bytes of RAM.
//
// Each file is read into memory once (readFileBytes); the check, the page
// plan, the programming and the run's record of what it programmed all use
// those bytes, so a file rebuilt on disk during a run changes nothing of it.
// A firmware file is checked whole before the drive is touched: every line a
// well-formed record with a valid checksum, every EHEX block sequence
// decrypting to one, the end record last. The check lays out the pages as
// it goes (planFirmware); the programming pass sends that plan.
//
// The sources, by subject: EhexKey.cpp, HexDigits.cpp, RecordReader.cpp (HEX
// and EHEX records), PagePlan.cpp (the whole-file check and its pages),
// FirmwareCheck.cpp (the check's lines), LoaderImage.cpp, EhexCipher.cpp (AES
// blocks, making EHEX files); the sector tables in SectorTables.h, shared
// reading helpers (the record walk of every pass) in FileReading.h.

#include "core/bsl/BslProtocol.h"
#include "core/bsl/SectorTables.h"
#include "platform/Utf8Path.h"
#include "platform/crypto/Aes128Block.h"

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dravolt::bsl {

enum class FirmwareKind : int { Hex = 0, Ehex = 1 };

// ---- EHEX key ----
//
// The key is a setting, never part of the program: a text file holding 32
// hex digits (blanks and line ends around them are allowed). Where it is:
//   1. the path given by the user (--key-file), else
//   2. the path in the environment variable DRAVOLT_EHEX_KEY_FILE, else
//   3. "ehex.key" in the folder of the program.
// The key is never shown, logged or written anywhere; error texts name the
// file only. Its bytes are wiped when the object goes away.
constexpr const char* kEhexKeyEnvironment = "DRAVOLT_EHEX_KEY_FILE";
constexpr const char* kEhexKeyFileName = "ehex.key";

class EhexKey {
public:
    EhexKey() = default;
    explicit EhexKey(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
    EhexKey(const EhexKey&) = default;
    EhexKey& operator=(const EhexKey&) = default;
    ~EhexKey();
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::array<uint8_t, 16> bytes_{};
};

// The key file to use: `option` if not empty, else the environment variable,
// else kEhexKeyFileName inside `programDir`.
std::string ehexKeyFilePath(const std::string& option, const std::string& programDir);

// Reads the key from `path`. False with a one-line text (naming the file,
// never its content) when the file cannot be read or does not hold exactly
// 32 hex digits.
bool loadEhexKey(const std::string& path, EhexKey& key, std::string& errorText);

// Parses 32 hex digits with optional surrounding white space.
bool parseEhexKey(std::string_view text, EhexKey& key);

// ---- digits and blocks ----

// Converts n characters, most significant first, into `value` and returns n.
// 'A'-'F' and 'a'-'f' give 10-15; any other character gives its low four bits,
// so '0'-'9' give 0-9 and nibble values 0-15 pass unchanged.
int charToInt(uint32_t& value, const char* chars, int n);

// In place: '0'-'9' become 0-9, 'A'-'F' become 10-15; other bytes stay. Returns n.
int ASCIItoHEX(char* chars, int n);

// AES-128 (FIPS-197) on one 16-byte block in place; direction 1 decrypts,
// 0 encrypts.
enum class CipherResult { Done, Unavailable };
CipherResult aes_enc_dec(uint8_t* block, const uint8_t* key, int direction);

// ---- records ----

constexpr std::size_t kRecordTextSize = 80;  // longest record text accepted
constexpr std::size_t kMaxRecordData = 34;   // 2n + 11 <= 79
constexpr std::size_t kEhexBlockSize = 16;
constexpr uint8_t kRecordData = 0x00;
constexpr uint8_t kRecordEndOfFile = 0x01;
constexpr uint8_t kRecordExtendedLinear = 0x04;

// A record text as the readers hand it out: ASCII for HEX, nibble text for
// EHEX (hex digits replaced by their values); the parser reads both.
using RecordText = std::array<char, kRecordTextSize>;

struct HexRecord {
    uint8_t count = 0;     // data bytes
    uint16_t address = 0;  // low 16 bits of the first data byte's address
    uint8_t type = 0;
    uint16_t upper = 0;  // type 04: upper 16 bits of later addresses
    std::array<uint8_t, kMaxRecordData> data{};
};

// Fields by fixed character position (count 1-2, address 3-6, type 7-8,
// data from 9). Counts above kMaxRecordData are cut to it.
HexRecord parseRecord(const RecordText& text);

// Why a firmware file is refused; the file checks name the first one found.
enum class FileProblem {
    None,
    Unreadable,     // cannot be opened or read
    Character,      // no ':' at the start, or a character that is no hex digit (EHEX: wrong key or damaged)
    Length,         // the length does not match the byte count, or more than 80 characters
    Checksum,       // the bytes do not sum to 0
    RecordType,     // a record type above 5, or a type-04 record without exactly 2 data bytes
    Truncated,      // an EHEX file that ends inside a record
    NoData,         // not one data byte in the whole file
    Overlap,        // a flash address given a second time
    OutsideErased,  // data outside 0x10001000-0x10008FFF, the area a run erases
    OutOfOrder,     // a record below the bytes already pending in its region: the pages would misplace it
    PageReused,     // a region reaching into a flash page an earlier region already programmed
    LoaderTooLong,  // a loader image of more than the loader length
    NoEndRecord,    // the last record is not the end record: the file may be cut short
};

// The first fault of a record text (one line without its line end): ':', an
// even number of hex digits making count, address, type, exactly `count` data
// bytes and a checksum that brings the byte sum to 0, at most 80 characters,
// and a type-04 record carries exactly 2 data bytes.
FileProblem recordFault(std::string_view text);
inline bool recordWellFormed(std::string_view text) { return recordFault(text) == FileProblem::None; }

// Hands out the records of an open firmware file in file order.
class RecordReader {
public:
    enum class Status {
        Record,     // `text` holds the next record
        Blank,      // an empty line (HEX only); counts as a line, carries nothing
        End,        // no more records
        Malformed,  // not a record: see recordWellFormed, or an EHEX file cut inside a record
    };

    // `key` is used for EHEX only and must outlive the reader.
    RecordReader(std::istream& in, FirmwareKind kind, const EhexKey* key);
    ~RecordReader();
    Status next(RecordText& text);
    // Why the last record was Malformed.
    FileProblem fault() const { return fault_; }

private:
    Status nextHex(RecordText& text);
    Status nextEhex(RecordText& text);

    Status malformed(FileProblem fault);

    std::istream& in_;
    FirmwareKind kind_;
    std::unique_ptr<Aes128Block> cipher_;
    FileProblem fault_ = FileProblem::None;
};

// Firmware, loader and key files are read whole by the platform's reader.
using dravolt::readFileBytes;

// A file's verdict: `line` is the first bad line of a HEX file or record of an
// EHEX file (1 = the first), 0 when the problem is the file as a whole; a
// missing end record is reported on the line after the last one read.
struct FirmwareCheck {
    FileProblem problem = FileProblem::None;
    uint32_t line = 0;
    uint32_t records = 0;  // lines of a HEX file (blank ones included), records of an EHEX file
    bool ok() const { return problem == FileProblem::None; }
};

// One region of the programming pass: a program header for `start` (a page
// address), the pages of `bytes` (whole pages, 0x00 where the file gives
// nothing) as data blocks, then the end of transfer.
struct FlashRegion {
    uint32_t start = 0;
    std::vector<uint8_t> bytes;
};

// The pages a firmware file programs, in the order they are sent.
struct PagePlan {
    std::vector<FlashRegion> regions;
    std::size_t pageCount() const;
};

// Checks a firmware file's bytes whole and lays out its pages: every record
// well formed, the end record last, at least one data byte, no flash address
// given twice, all data inside the area the run erases. Regions follow the
// records in file order: a record opens a region at its page when it lies
// 512 bytes or more above the region's last full page (or below it); inside
// a region the gaps are 0x00. A record below the bytes before it in its
// region, or a region reaching into a page an earlier region holds, is
// refused, so no page is sent twice. `plan` is empty unless the check passes.
FirmwareCheck planFirmware(std::string_view file, FirmwareKind kind, const EhexKey* key, PagePlan& plan);

// The loader file's bytes imaged by address: the lowest data address is the
// image's first byte and `base`, every byte at its distance from it, 0x00
// where the file gives nothing, kLoaderLength bytes in all. File order,
// extended-address records, blank lines and other record types change
// nothing of where a byte lands. A byte given twice with different values
// (Overlap) or data reaching kLoaderLength bytes or more past the first
// (LoaderTooLong) is refused with its line; the rest as for a HEX firmware
// file. `image` is empty unless the check passes.
FirmwareCheck imageLoader(std::string_view file, std::vector<uint8_t>& image, uint32_t& base);

// The console line that follows fileCheckLine: where and why, e.g.
// "line 3: checksum wrong".
std::string fileProblemLine(const FirmwareCheck& check, FirmwareKind kind);

// The updater's file-kind rule: the fourth character from the end of the
// path must not be '.' for EHEX (a ".hex" name) nor 'e' for HEX (an ".ehex"
// name). A path shorter than four characters never fits.
bool firmwareKindFits(const std::string& path, FirmwareKind kind);

// The console line of a failed check: "hex 文件校验错误!" / "Ehex 文件校验错误!".
const char* fileCheckLine(FirmwareKind kind);

// ---- making EHEX files ----

// Encrypts the records of a HEX file into EHEX (blank lines dropped, filler
// bytes 0x00). Any other result comes with a one-line `reason` (the line
// that is not a record, the cipher, the streams).
enum class EhexWriteResult { Written, NotARecord, CipherUnavailable, ReadOrWriteFailed };
EhexWriteResult encryptHexToEhex(std::istream& hex, std::ostream& ehex, const EhexKey& key, std::string& reason);

}  // namespace dravolt::bsl
