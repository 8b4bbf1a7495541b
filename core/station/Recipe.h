#pragma once
// The end-of-line station's recipe: what every unit gets and how it is
// checked. An INI file as the settings file is (IniFile), UTF-8:
//
//     [firmware]    file, kind (hex|ehex), boot-baud, loader, key-file
//     [drive]       version ("1.04", word 94 as the status bar shows it), driver-id (word 93)
//     [parameters]  file (.vdcfg), save-eeprom (yes|no)
//     [motion]      jog-speed, seconds, speed-tolerance, pulse-tolerance,
//                   bus-voltage-min, bus-voltage-max, no-alarm (yes|no)
//
// Paths are relative to the recipe's folder. Every line is checked when the
// recipe is read, before any drive is touched: an unknown section or key, a
// key given twice, a bad number, a file that does not exist. The complaint is
// one line naming the recipe's line.

#include "core/bsl/FirmwareFile.h"
#include "core/motion/DriveVersion.h"

#include <cstdint>
#include <string>

namespace dravolt::station {

struct MotionCheck {
    bool enabled = false;      // a [motion] section was given
    int jogSpeed = 0;          // RPM, written to the jog speed (word 77); the jog runs forward
    double seconds = 0;        // how long the jog runs before the readings are judged
    int speedTolerance = 0;    // RPM: |speed reading (word 10) - jogSpeed|
    long pulseTolerance = 0;   // pulses: |external counter (14) - command counter (8)|
    double busVoltageMin = 0;  // volts, word 11 x 0.01
    double busVoltageMax = 0;
    bool noAlarm = true;  // word 0 must stay 0 throughout the jog
};

struct Recipe {
    std::string path;    // as given
    std::string name;    // the file's name without its folder, for the records
    std::string sha256;  // lower-case hex of the file's bytes as read
    // [firmware]: empty file, no flash step.
    std::string firmwarePath;
    bsl::FirmwareKind kind = bsl::FirmwareKind::Hex;
    int bootBaud = 0;        // 0: the drive's baud rate
    std::string loaderPath;  // empty: the flash command's default
    std::string keyFile;     // empty: the flash command's search
    // [drive]: -1, not checked.
    int version = -1;  // word 94
    int driverId = -1;
    // [parameters]: empty file, no download.
    std::string paramPath;
    bool saveEeprom = false;
    MotionCheck motion;
};

// Reads and checks the recipe at `path` into `recipe`; false with one line in
// `error`: "PATH:LINE: what is wrong" (LINE 0 for the file as a whole).
bool readRecipe(const std::string& path, Recipe& recipe, std::string& error);

// A version as the status bar shows it ("1.04", "1.1", "2") back into word
// 94; false when it is no such number within 0..655.35.
bool parseVersion(const std::string& text, int& word);

}  // namespace dravolt::station
