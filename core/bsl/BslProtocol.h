#pragma once
// Wire constants of the chip's ASC bootstrap entry and of the ASC loader's
// block protocol. The host side (LoaderClient) and the simulated chip
// (sim/BootstrapTarget) both take them from here.
//
// Bootstrap entry, in this order on one line:
//   drive firmware  probe      01 03 00 00 00 01 84 0A   Modbus read of register 0, twice
//                   boot req.  01 06 00 5C 00 01 88 18   Modbus write 1 to 0x5C, its reply may not come
//   ROM BSL         host 0x00, host 0x6C                  -> chip 0x5D
//                   length, 4 bytes LSB first (00 10 00 00) -> chip 0x01
//                   loader image, `length` bytes         -> chip 0x01, the loader runs
//
// Loader blocks (the block type byte is outside every checksum; the checksum
// is the exclusive OR of bytes 1 .. n-2):
//
//   Header block, 16 bytes             Data block, 264 bytes      End of transfer, 16 bytes
//   byte  0     type 0x00              byte  0       type 0x01    byte  0     type 0x02
//   byte  1     mode                   byte  1       flag (0x01)  byte  1-14  0x00
//   byte  2-5   address, MSB first     byte  2-257   page bytes   byte 15     checksum (0x00)
//   byte  6-9   length, MSB first      byte  258-262 0x00
//   byte 10-14  0x00                   byte  263     checksum
//   byte 15     checksum
//
//   mode  command            address          length   answer
//   0     program a region   region start     0        acknowledge byte
//   1     closing command    0x0000F8C1       0        none
//   3     erase one sector   sector start     0x1000   acknowledge byte
//   4     read one word      word address     0        10 bytes: 01 04 addr(4) word(4), MSB first
//
// Acknowledge: 0x55 accepts every block, 0x50 also accepts a header. The
// error bytes listed below are passed on as result codes; any other byte or
// silence gives LoaderResult::UnknownError.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dravolt::bsl {

// ---- bootstrap entry ----
// The probe and the boot request are Modbus requests (ModbusMaster) to the
// drive at this address: a read of kProbeRegister, a write of kBootValue to
// kRegBootRequest (core/DriveRegisters.h).
constexpr uint8_t kDriveSlave = 1;
constexpr uint16_t kProbeRegister = 0;
constexpr uint16_t kBootValue = 1;
constexpr uint8_t kHandshakeFirst = 0x00;    // host, lets the BSL measure the baud rate
constexpr uint8_t kHandshakeAscMode = 0x6C;  // host, selects the ASC bootstrap mode
constexpr uint8_t kHandshakeReply = 0x5D;    // chip, ready for the length
constexpr uint8_t kEntryAcknowledge = 0x01;  // chip, after the length and after the loader
constexpr uint32_t kLoaderLength = 4096;     // bytes announced, imaged and sent

// Pauses of the entry, in seconds.
constexpr double kProbeReadPause = 0.2;    // after each probe
constexpr double kProbeRepeatPause = 0.5;  // between the two probes
constexpr double kHandshakePause = 0.2;    // after each handshake byte
constexpr double kLengthPause = 0.1;       // after the length, before its acknowledge

// ---- loader blocks ----
constexpr uint8_t kBlockHeader = 0x00;
constexpr uint8_t kBlockData = 0x01;
constexpr uint8_t kBlockEot = 0x02;
constexpr std::size_t kHeaderBlockSize = 16;
constexpr std::size_t kDataBlockSize = 264;
constexpr std::size_t kEotBlockSize = 16;
constexpr std::size_t kPageSize = 256;
constexpr std::size_t kDataPayloadOffset = 2;
constexpr std::size_t kReadAnswerSize = 10;

constexpr uint8_t kModeProgram = 0;
constexpr uint8_t kModeClose = 1;
constexpr uint8_t kModeErase = 3;
constexpr uint8_t kModeRead = 4;

constexpr uint32_t kCloseAddress = 0xF8C1;
constexpr uint8_t kDataFlag = 0x01;  // flag byte of every page the programming sequence sends

constexpr uint8_t kAckOk = 0x55;
constexpr uint8_t kAckHeaderOk = 0x50;

constexpr double kDataBlockPause = 0.05;   // after a data block, before its acknowledge
constexpr double kReadAnswerPause = 0.02;  // after the read answer
constexpr double kErasePause = 0.2;        // after each erased sector

// ---- flash ----
constexpr uint32_t kFlashStart = 0x10001000;
constexpr uint32_t kSectorSize = 0x1000;
constexpr int kErasedSectors = 8;           // the 32 KB area 0x10001000..0x10008FFF, whatever the device
constexpr std::size_t kRegionWindow = 512;  // a record this far above the last page opens a region

// ---- loader result codes ----
enum class LoaderResult : uint8_t {
    NoError = 0x00,
    CanBusError = 0xE9,
    UnknownError = 0xF0,
    InvalidHexfile = 0xF1,
    BslInitError = 0xF2,
    ComInitError = 0xF3,
    HexDownloadError = 0xF6,
    BootcodeError = 0xF7,
    ProtectionError = 0xF8,
    VerificationError = 0xF9,
    ProgramError = 0xFA,
    EraseError = 0xFB,
    InvalidAddress = 0xFC,
    ChecksumError = 0xFD,
    InvalidMode = 0xFE,
    BlockTypeError = 0xFF,
};

// The byte a result code travels as, in a loader's answer.
constexpr uint8_t resultByte(LoaderResult result) { return static_cast<uint8_t>(result); }

// Error bytes passed on unchanged, per block kind.
constexpr std::array<uint8_t, 7> kHeaderErrors{0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
constexpr std::array<uint8_t, 5> kDataErrors{0xF9, 0xFA, 0xFC, 0xFD, 0xFF};
constexpr std::array<uint8_t, 7> kEotErrors{0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Exclusive OR of bytes 1 .. size-2 of a block.
inline uint8_t blockChecksum(const uint8_t* block, std::size_t size) {
    uint8_t sum = 0;
    for (std::size_t i = 1; i + 1 < size; ++i)
        sum ^= block[i];
    return sum;
}

}  // namespace dravolt::bsl
