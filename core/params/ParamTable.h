#pragma once
// The drive's register map: 200 holding registers 0..199, one ParamDef per
// register, record i describing register i. The map is constant data; the
// values live in the register image only, and a ParamTable reads them there.

#include "core/DriveRegisters.h"
#include "core/modbus/RegisterImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravolt {

// dataType
constexpr int16_t PARAM_U16 = 0;   // unsigned 16-bit
constexpr int16_t PARAM_S16 = 1;   // signed 16-bit, two's complement in the register
constexpr int16_t PARAM_32LO = 2;  // low word of a signed 32-bit value; the high word is the next register
constexpr int16_t PARAM_32HI = 3;  // that high word

// access
constexpr int16_t ACCESS_R = 0;   // read-only, shown as "R"
constexpr int16_t ACCESS_RW = 1;  // read-write, shown as "RW"

// A 32-bit value is entered and shown within these bounds, whatever the
// records' minValue and maxValue say.
constexpr int32_t kParam32Min = -0x40000000;
constexpr int32_t kParam32Max = 0x3FFFFFFF;

struct ParamDef {
    const char* name;       // display name (UTF-8)
    uint16_t startValue;    // the image's word before anything was read, written or loaded
    uint16_t defaultValue;  // the drive's own default
    const char* unit;
    int32_t minValue;
    int32_t maxValue;
    int16_t access;      // ACCESS_R or ACCESS_RW
    int16_t dataType;    // PARAM_U16 .. PARAM_32HI
    int16_t enumerated;  // 1: the value is the position of a label
    int16_t visible;     // 1: the register may own a table row (see ParamRows)
};

// The compiled-in map.
const std::array<ParamDef, kParamCount>& ParamMap();

// Puts each register's startValue into the image (a link's image at start).
void StoreParamStartValues(RegisterImage& image);

// The map seen with the values of one register image.
class ParamTable {
public:
    explicit ParamTable(const RegisterImage& image) : image_(image) {}

    const ParamDef& operator[](std::size_t i) const { return ParamMap()[i]; }
    // The value of register i: its word in the image.
    uint16_t value(std::size_t i) const { return image_.RegValue()[i]; }
    static constexpr std::size_t size() { return kParamCount; }
    auto begin() const { return ParamMap().begin(); }
    auto end() const { return ParamMap().end(); }

private:
    const RegisterImage& image_;
};

// Register range of a parameter group: 0 -> 0..200, 1 -> 0..100, 2 -> 100..200
// (first register and one past the last). Returns false, leaving first and
// end untouched, for any other group.
bool ParamGroupRange(int group, int& first, int& end);

// True when register `reg` owns a table row: visible and of type U16, S16 or 32LO.
bool ParamHasRow(int reg);

// The row rule: the register owning each table row of first..end-1, in row
// order (row 1 first). A 32LO row stands for its high word as well.
std::vector<int> ParamRows(int first, int end);

// Value decoding of register words.
int32_t ParamSigned16(uint16_t word);               // 65535 -> -1
int32_t ParamValue32(uint16_t low, uint16_t high);  // high * 65536 + low, as signed 32-bit
// The value of register `reg` as the tables show it, from the image:
// U16 as is, S16 signed, 32LO combined with the next record, 32HI its own word.
int32_t ParamDecodedValue(const ParamTable& table, int reg);

// Lowest and highest value accepted for entry: 32-bit values within
// kParam32Min..kParam32Max, others within minValue..maxValue.
int32_t ParamEntryMin(const ParamDef& def);
int32_t ParamEntryMax(const ParamDef& def);

// Which table a label list is meant for; they differ only for "Motion mode".
enum class LabelTable { Parameter, Comparison };

// The labels of an enumerated register, value 0 first; empty when the
// register has no list (also register 35, enumerated without one).
std::vector<std::string> ParamLabels(int reg, LabelTable table);

}  // namespace dravolt
