#pragma once
// The host side of the chip's bootstrap loader: entering the ROM bootstrap
// loader from the running drive firmware, sending it the ASC loader, and
// driving the loader's block protocol to erase and program the flash.
//
// The entry's Modbus requests go through a ModbusMaster on the port; the
// other functions work on a LoaderLink: the open port, the console that gets
// the user's lines, the pauses, and an optional progress observer. They keep
// no state of their own, so any thread may run them (one at a time per port).
// Results are loader result codes (LoaderResult, BslProtocol.h); error_message names them.

#include "core/ProgressObserver.h"
#include "core/modbus/Modbus.h"
#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/SerialPort.h"
#include "core/bsl/BslProtocol.h"
#include "core/bsl/FirmwareFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace dravolt::bsl {

struct LoaderLink {
    SerialPort& port;
    Console& console;
    Delay& delay;
    ProgressObserver* progress = nullptr;  // told once per page
    // Texts of the word-read command that go to standard output rather than to
    // the console, exactly as formatted (line ends included); may be empty.
    std::function<void(const std::string&)> standardOutput;
};

// ---- bootstrap entry ----

// Probes the running drive firmware twice with a one-register read through
// the master's transaction path, pausing on `delay` after each; NoError when
// the second read is answered whole and right, else BslInitError.
LoaderResult PingToDrv(ModbusMaster& master, Delay& delay);

// Sends the boot request that restarts the chip into its bootstrap loader: a
// write whose answer may not come (the drive restarts). The master's result:
// MB_SUCCESS when answered right or not at all.
ModbusResult ResetBMI(ModbusMaster& master);

// The BSL handshake (0x00, 0x6C -> 0x5D): NoError or BslInitError.
LoaderResult init_ASC_BSL(LoaderLink& link);

// Announces the loader length, LSB firstNoError on acknowledge 0x01, else BslInitError.
LoaderResult send_4_length(LoaderLink& link, uint32_t length);

// Sends the loader image in one writeNoError on acknowledge 0x01, else BootcodeError.
LoaderResult send_ASCloader(LoaderLink& link, const uint8_t* image, std::size_t count);

// ---- loader blocks ----

using HeaderBlock = std::array<uint8_t, kHeaderBlockSize>;
using DataBlock = std::array<uint8_t, kDataBlockSize>;
using EotBlock = std::array<uint8_t, kEotBlockSize>;

HeaderBlock buildHeaderBlock(uint8_t mode, uint32_t address, uint32_t length);
DataBlock buildDataBlock(const uint8_t* page, uint8_t flag);
EotBlock buildEotBlock();

enum class BlockKind { Header, Data, Eot };

// The result of an acknowledge: 0 for 0x55 (and 0x50 after a header), the byte
// itself when it is an error byte of that block kind, else LoaderResult::UnknownError.
// `received` false means nothing came within the time-out.
LoaderResult acknowledgeResult(BlockKind kind, uint8_t byte, bool received = true);

// Sends a header block and collects its answer (mode 1: nothing read, 0 once
// the block is written whole; LoaderResult::UnknownError when it cannot be).
// Mode 4 reads the 10-byte word answer; `word` receives the word on success.
LoaderResult bl_send_header(LoaderLink& link, uint8_t mode, uint32_t address, uint32_t length,
                            uint32_t* word = nullptr);

// Sends one 256-byte page, pauses 50 ms, reads its acknowledge.
LoaderResult bl_send_data(LoaderLink& link, const uint8_t* page, uint8_t flag);

// Sends an end-of-transfer block and reads its acknowledge.
LoaderResult bl_send_EOT(LoaderLink& link);

// Erases the 8 sectors from 0x10001000 with console lines; 0 or the first error.
LoaderResult bl_erase_Wholepflash(LoaderLink& link);

// Reads one word of flash; 0 or an error code. `word` receives it on success.
LoaderResult bl_read_flash(LoaderLink& link, uint32_t address, uint32_t* word = nullptr);

// Text of a loader result code; "Unknown error" for codes without one.
const char* error_message(LoaderResult code);

// ---- programming ----

// Programs a firmware file's page plan (planFirmware, made before the drive
// was touched): erases the flash area, then sends each region's program
// header, its pages and its end of transfer, progress counted in pages. 0, or
// the first code of the erase ("Erase Flash failed!") or of a block.
LoaderResult bl_download_pflash(LoaderLink& link, const PagePlan& plan);

}  // namespace dravolt::bsl
