#pragma once
// The drive's live state in the status block (kDriveInfoCount registers from
// kDriveInfoFirst): decoding for the drive-information window and the CLI's
// status, and the poll that reads them.

#include "core/DriveRegisters.h"
#include "core/link/DriveLink.h"

#include <array>
#include <cstdint>

namespace dravolt {

constexpr double kDriveInfoBusStep = 0.05;  // seconds between looks at BusBusy
inline constexpr char kDriveInfoBusBusyText[] = "Bus busy";

// Register 0 ("ALM code"): the bits shown as alarm lamps, with the names
// that are the lamps' tooltips.
struct AlarmBit {
    const char* name;
    int bit;
};
inline constexpr std::array kAlarmBits{
    AlarmBit{"Inner voltage error", 0}, AlarmBit{"Over current", 1},      AlarmBit{"Over voltage", 2},
    AlarmBit{"EEPROM error", 5},        AlarmBit{"Motor phase error", 6},
};
inline constexpr std::array<const char*, 3> kInputNames{"IN1", "IN2", "IN3"};
inline constexpr char kOutputName[] = "OUT1";

struct DriveStatus {
    double busVoltage = 0;     // volts
    int16_t commandSpeed = 0;  // RPM
    int32_t commandPulse = 0;
    int32_t externalPulse = 0;
    std::array<bool, kInputNames.size()> inputs{};  // bits 0.. of kRegInputs
    bool output1 = false;                           // bit 0 of kRegOutputs
    bool driveStatus = false;                       // bit 0 of kRegDriveStatus
    uint16_t microstep = 0;
    uint16_t reg25 = 0;
    std::array<bool, kAlarmBits.size()> alarms{};  // the bits of kAlarmBits in that order
};

// Decodes words 0..25 of the register image.
DriveStatus DecodeDriveStatus(const uint16_t* words);

enum class PollOutcome {
    LinkClosed,  // nothing sent, nothing written
    BusBusy,     // the bus stayed taken: "Bus busy" written, nothing sent
    Failed,      // the read failed: its result text written
    Ok,          // RegValue 0..25 hold the drive's state
};

// One status poll: takes the bus (kDriveInfoBusStep), reads the status block
// of the link's SlaveAddr, gives the bus back. The caller stops polling on
// anything but Ok and LinkClosed. resultCode gets the read's code.
PollOutcome PollDriveInfo(DriveLink& link, ModbusResult* resultCode = nullptr);

}  // namespace dravolt
