// Header, data and end-of-transfer blocks of the ASC loader, the erase of
// the flash area, the word read and the result texts.

#include "core/bsl/LoaderClient.h"
#include "core/text/Catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dravolt::bsl {

namespace {

// Frames the requests to the ASC loader and turns its answers into LoaderResult codes. Each
// request is built as a fixed-size block with its checksum in the last byte, written whole, and
// answered on the same port before the function returns; only the closing header has no answer
// read. Erasing and reading a word are headers with their own mode, so both pass through
// bl_send_header, while pages go out through bl_send_data and a transfer ends with bl_send_EOT.
// Nothing is kept between calls, so the caller keeps the order of header, pages and end of
// transfer.
void putBigEndian(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// The error byte as its result code when the block kind's list has it, else UnknownError.
template <std::size_t N> LoaderResult errorOf(const std::array<uint8_t, N>& list, uint8_t byte) {
    // The cast works because an error's enum value is the loader's own byte; a byte outside the
    // list is never cast, so line noise cannot pass for a known error.
    return std::find(list.begin(), list.end(), byte) != list.end() ? static_cast<LoaderResult>(byte)
                                                                   : LoaderResult::UnknownError;
}

// Writes a whole block; false when the port took less (the answer cannot come).
template <std::size_t N> bool sendBlock(SerialPort& port, const std::array<uint8_t, N>& block) {
    return port.write(block.data(), block.size()) == static_cast<int>(block.size());
}

LoaderResult readAcknowledge(SerialPort& port, BlockKind kind) {
    uint8_t byte = 0;
    // On a time-out `byte` is still 0, so `received` has to travel with it to keep that 0 from
    // being judged as an answer.
    bool received = port.read(&byte, 1) == 1;
    return acknowledgeResult(kind, byte, received);
}

}  // namespace

// Numbers go out most significant byte first: address 0x10001000 fills bytes 2-5 with 10 00 10 00.
// Bytes 10-14 stay 0.
HeaderBlock buildHeaderBlock(uint8_t mode, uint32_t address, uint32_t length) {
    HeaderBlock block{};
    block[0] = kBlockHeader;
    block[1] = mode;
    putBigEndian(&block[2], address);
    putBigEndian(&block[6], length);
    // Taken last, once all other fields are set and while byte 15 is still 0.
    block[15] = blockChecksum(block.data(), block.size());
    return block;
}

// Copies kPageSize bytes whatever `page` holds, so a short last page must be padded beforehand, as
// planFirmware does.
DataBlock buildDataBlock(const uint8_t* page, uint8_t flag) {
    DataBlock block{};
    block[0] = kBlockData;
    block[1] = flag;
    std::memcpy(&block[kDataPayloadOffset], page, kPageSize);
    block[263] = blockChecksum(block.data(), block.size());
    return block;
}

EotBlock buildEotBlock() {
    EotBlock block{};
    block[0] = kBlockEot;
    block[15] = blockChecksum(block.data(), block.size());
    return block;
}

LoaderResult acknowledgeResult(BlockKind kind, uint8_t byte, bool received) {
    if (!received)
        return LoaderResult::UnknownError;
    // 0x50 counts as success after a header only; after a page or an end of transfer it goes
    // through the error list like other bytes.
    if (byte == kAckOk || (kind == BlockKind::Header && byte == kAckHeaderOk))
        return LoaderResult::NoError;
    switch (kind) {
    case BlockKind::Header: return errorOf(kHeaderErrors, byte);
    case BlockKind::Data: return errorOf(kDataErrors, byte);
    case BlockKind::Eot: return errorOf(kEotErrors, byte);
    }
    return LoaderResult::UnknownError;
}

LoaderResult bl_send_header(LoaderLink& link, uint8_t mode, uint32_t address, uint32_t length, uint32_t* word) {
    const HeaderBlock block = buildHeaderBlock(mode, address, length);
    if (!sendBlock(link.port, block))
        return LoaderResult::UnknownError;
    // Must come before the acknowledge read; NoError here means only that the block was written.
    if (mode == kModeClose)
        return LoaderResult::NoError;
    if (mode != kModeRead)
        return readAcknowledge(link.port, BlockKind::Header);

    uint8_t answer[kReadAnswerSize] = {};
    int got = link.port.read(answer, sizeof answer);
    link.delay.pause(kReadAnswerPause);
    // A word answer is 0x01, the mode, four address bytes, then the word in bytes 6-9, most
    // significant first: 12 34 56 78 gives 0x12345678.
    if (got == static_cast<int>(kReadAnswerSize) && answer[0] == 0x01 && answer[1] == kModeRead) {
        char text[96];
        std::snprintf(text, sizeof text, "\nWord data read from location: 0x%02X%02X%02X%02X is 0x%02X%02X%02X%02X\n",
                      answer[2], answer[3], answer[4], answer[5], answer[6], answer[7], answer[8], answer[9]);
        if (link.standardOutput)
            link.standardOutput(text);
        if (word)
            *word = static_cast<uint32_t>(answer[6]) << 24 | static_cast<uint32_t>(answer[7]) << 16 |
                    static_cast<uint32_t>(answer[8]) << 8 | answer[9];
        return LoaderResult::NoError;
    }
    // A short or misshapen answer is judged by its first byte alone, as a header error; `word` is
    // left untouched.
    return got >= 1 ? errorOf(kHeaderErrors, answer[0]) : LoaderResult::UnknownError;
}

LoaderResult bl_send_data(LoaderLink& link, const uint8_t* page, uint8_t flag) {
    if (!sendBlock(link.port, buildDataBlock(page, flag)))
        return LoaderResult::UnknownError;
    // Pausing before the read means the read's time-out starts only afterwards.
    link.delay.pause(kDataBlockPause);
    return readAcknowledge(link.port, BlockKind::Data);
}

LoaderResult bl_send_EOT(LoaderLink& link) {
    if (!sendBlock(link.port, buildEotBlock()))
        return LoaderResult::UnknownError;
    return readAcknowledge(link.port, BlockKind::Eot);
}

// One header erases one sector, with no data or end-of-transfer block. An error stops the loop,
// leaving the sectors before it erased.
LoaderResult bl_erase_Wholepflash(LoaderLink& link) {
    for (int i = 0; i < kErasedSectors; ++i) {
        link.console.line(text(TextId::ErasingSector, {std::to_string(i)}));
        // The last sector, i = 7, starts at 0x10001000 + 7 * 0x1000 = 0x10008000.
        LoaderResult result = bl_send_header(link, kModeErase, kFlashStart + static_cast<uint32_t>(i) * kSectorSize,
                                             kSectorSize);
        if (result != LoaderResult::NoError)
            return result;
        link.console.line(text(TextId::Done));
        link.delay.pause(kErasePause);
    }
    return LoaderResult::NoError;
}

LoaderResult bl_read_flash(LoaderLink& link, uint32_t address, uint32_t* word) {
    char text[80];
    std::snprintf(text, sizeof text, "\nRead from Address 0x%08X (This may take a few seconds)... ", address);
    if (link.standardOutput)
        link.standardOutput(text);
    LoaderResult result = bl_send_header(link, kModeRead, address, 0, word);
    // Qualified because the local buffer `text` hides the catalogue function of that name.
    if (result == LoaderResult::NoError)
        link.console.line(dravolt::text(TextId::Done));
    return result;
}

const char* error_message(LoaderResult code) {
    switch (code) {
    case LoaderResult::NoError: return "No error";
    case LoaderResult::CanBusError: return "CAN Bus error";
    case LoaderResult::UnknownError: return "Unknown error";
    case LoaderResult::InvalidHexfile: return "Invalid hexfile";
    case LoaderResult::BslInitError: return "BSL-Init error";
    case LoaderResult::ComInitError: return "COM-Init error";
    case LoaderResult::HexDownloadError: return "hexfile download error";
    case LoaderResult::BootcodeError: return "Bootcode error";
    case LoaderResult::ProtectionError: return "Protection error";
    case LoaderResult::VerificationError: return "Verification error";
    case LoaderResult::ProgramError: return "Program error";
    case LoaderResult::EraseError: return "Erase error";
    case LoaderResult::InvalidAddress: return "Invalid address";
    case LoaderResult::ChecksumError: return "Checksum error";
    case LoaderResult::InvalidMode: return "Invalid mode";
    case LoaderResult::BlockTypeError: return "Block type error";
    // Catches codes without a text, so the result is never null.
    default: return "Unknown error";
    }
}

}  // namespace dravolt::bsl
