#pragma once
// The one check of a parameter file, before its values go anywhere: the
// window's "Read from disk", the comparison's file slots, `dravolt params`
// and the station's recipe all take a file through it.
//
// A file is one of three kinds, told apart by its content:
//   the register image (ParamFile.h): exactly 400 data bytes, every 0x0A
//     stored after a 0x0D; a size its CR/LF pairs do not account for, or a
//     lone 0x0A, is no parameter file;
//   the CSV that `dravolt params show --format csv` writes: its header, then
//     one line per table row (address, name, value, default, unit, min, max,
//     access), every row once;
//   JSON: the array `--format json` writes (objects with "address" and
//     "value"), or one object with register numbers as keys.
// A CSV or JSON file gives the registers it names (at least every table
// row); the other registers keep the values they had where it is applied.
//
// Two kinds of problem: faults (the file is not a parameter set; it is never
// sent) and values outside their registers' ranges (a drive with other
// firmware may allow them, so they can be sent on purpose). Read-only and
// command registers are not range-checked: a download leaves them alone.

#include "core/DriveRegisters.h"
#include "core/params/ParamCompare.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dravolt {

// More than this many stored bytes is no parameter file of any kind.
constexpr std::size_t kParamFileMaxBytes = 1 << 20;

enum class ParamFileKind { Image, Csv, Json };

struct ParamFileCheck {
    std::string name;  // the file as the user knows it, for the messages
    ParamFileKind kind = ParamFileKind::Image;
    ParamWords words{};                     // the registers the file gives; the others 0
    std::array<bool, kParamCount> given{};  // which registers the file gives
    std::string readError;                  // "cannot read NAME: ...": nothing was read
    std::vector<std::string> faults;        // why it is not a parameter file
    std::vector<std::string> outOfRange;    // "register 17 Pulse source = 11374, allowed 0 to 1"

    bool wellFormed() const { return readError.empty() && faults.empty(); }
    // May its values go to a drive (`force`: values out of range too)?
    bool sendable(bool force) const { return wellFormed() && (force || outOfRange.empty()); }
    // One message naming the file and its first problems: why it could not
    // be read, else its faults, else its values out of range; empty when
    // there are none.
    std::string problemText() const;
    // The given registers into `words` (kParamCount of them); the others stay.
    void applyTo(uint16_t* words) const;
};

// Checks a file's stored bytes (already read whole).
ParamFileCheck CheckParamFileBytes(const std::vector<uint8_t>& stored, const std::string& name);

// Opens `path` once, reads it whole and checks those bytes (`name` is the path).
ParamFileCheck ReadCheckedParamFile(const std::string& path);

// The range rule: is the value of writable register `reg` in `words` within
// its entry limits (a 32-bit value with its high word), or the register's own
// default or start value? True for read-only, command and high-word registers.
bool ParamValueAllowed(int reg, const ParamWords& words);

// "register 17 Pulse source = 11374, allowed 0 to 1".
std::string ParamRangeText(int reg, const ParamWords& words);

// What a download of `next` changes on a drive that holds `drive`: the
// writable registers that differ (a 32-bit value once, at its low word),
// with both values as the tables show them.
struct ParamChange {
    int reg = 0;
    std::string driveText;
    std::string fileText;
    bool outOfRange = false;  // the new value fails ParamValueAllowed
};
std::vector<ParamChange> ParamDownloadChanges(const ParamWords& drive, const ParamWords& next);

}  // namespace dravolt
