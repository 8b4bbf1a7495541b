#pragma once
// The drive's holding registers that the programs act on by number: one home
// for the core, the CLI and the simulator. Names, units and limits of all of
// them are the register map's (core/params/ParamTable.cpp); a 32-bit value
// takes two registers, the low word first.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace dravolt {

constexpr std::size_t kParamCount = 200;  // holding registers from 0: the map, the image, a parameter file

// The live status block, read by one poll (drive information, dravolt status).
constexpr uint16_t kDriveInfoFirst = 0;
constexpr uint16_t kDriveInfoCount = 26;
constexpr uint16_t kRegAlarm = 0;           // "ALM code": alarm bits
constexpr uint16_t kRegDriveStatus = 1;     // bit 0: a move or jog runs
constexpr uint16_t kRegInputs = 2;          // bits 0..2: IN1..IN3
constexpr uint16_t kRegOutputs = 3;         // bit 0: OUT1
constexpr uint16_t kRegCommandPulse = 8;    // 32-bit, signed
constexpr uint16_t kRegCommandSpeed = 10;   // signed, RPM
constexpr uint16_t kRegBusVoltage = 11;     // 0.01 V
constexpr uint16_t kRegExternalPulse = 14;  // 32-bit, signed
constexpr uint16_t kRegClear16 = 16;        // the second clear button writes 1 here
constexpr uint16_t kRegMotionCommand = 18;  // one of MotionCommandValue
constexpr uint16_t kRegMicrostep = 24;
constexpr uint16_t kRegStatus25 = 25;  // "rsvd" in the map; shown as it is

// Values written to kRegMotionCommand.
enum MotionCommandValue : uint16_t {
    kMoveForward = 1,  // a positioning move of kRegPpPulse pulses
    kMoveReverse = 2,
    kJogForward = 3,  // a jog until kMotionStop
    kJogReverse = 4,
    kMotionStop = 6,
};

// Input and output configuration words (function and polarity bits).
constexpr uint16_t kRegIn1 = 60;
constexpr uint16_t kRegIn2 = 61;
constexpr uint16_t kRegIn3 = 62;
constexpr uint16_t kRegOut1 = 66;

// Positioning move and jog.
constexpr uint16_t kRegPpAcc = 70;
constexpr uint16_t kRegPpSpeed = 72;
constexpr uint16_t kRegPpPulse = 73;  // 32-bit: the low word; the high word is kRegPpPulseHigh
constexpr uint16_t kRegPpPulseHigh = 74;
constexpr uint16_t kRegJogAcc = 75;
constexpr uint16_t kRegJogDec = 76;
constexpr uint16_t kRegJogSpeed = 77;
constexpr uint16_t kRegMotionMode = 84;  // 0 incremental, 1 absolute

// Commands: writing 1 starts them.
constexpr uint16_t kRegClearPulse = 85;       // "Clear pulse counter": both counters to 0
constexpr uint16_t kRegSaveToEeprom = 90;     // the registers into the drive's EEPROM
constexpr uint16_t kRegRestoreDefaults = 91;  // the drive's defaults into the registers
constexpr uint16_t kRegBootRequest = 0x5C;    // restart into the bootstrap loader (its reply may not come)

// The registers whose write makes the drive act rather than hold a value
// (clear, start a move, save, restore, boot into the loader). A download
// never writes them, whatever the image or a file holds there: a parameter
// set read back from one drive must not replay a command into another. They
// are still read, shown and kept in files like every other register.
constexpr std::array<uint16_t, 6> kActionRegisters{kRegClear16,      kRegMotionCommand,   kRegClearPulse,
                                                   kRegSaveToEeprom, kRegRestoreDefaults, kRegBootRequest};
constexpr bool IsActionRegister(std::size_t reg) {
    return std::find(kActionRegisters.begin(), kActionRegisters.end(), reg) != kActionRegisters.end();
}

// Identity.
constexpr uint16_t kRegDriverId = 93;
constexpr uint16_t kRegDriverVer = 94;  // firmware version x 100: 104 is 1.04
constexpr uint16_t kRegMicrostepPerRev = 96;

}  // namespace dravolt
