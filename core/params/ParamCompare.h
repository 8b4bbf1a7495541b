#pragma once
// What the parameter and comparison tables show for a register, and the
// comparison of two parameter sets. The comparison window and the CLI's
// `params show` and `params diff` share this code.

#include "core/params/ParamTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dravolt {

using ParamWords = std::array<uint16_t, kParamCount>;

// The value fields of a parameter table as register words.
ParamWords ParamTableWords(const ParamTable& table);
// The parameter words of a register image.
ParamWords ImageParamWords(const RegisterImage& image);

enum class CellKind { Unsigned16, Signed16, Signed32, Labels };

// One row's value cell as a table shows it.
struct ParamCell {
    CellKind kind = CellKind::Unsigned16;
    int64_t number = 0;               // the decoded value; for a labelled cell the label's position
    std::vector<std::string> labels;  // labelled cell: its list, value 0 first
    std::string text;                 // what the cell shows
    int32_t minValue = 0;             // limits shown beside the value (and accepted on entry)
    int32_t maxValue = 0;
    bool readOnly = false;  // shown as an indicator
};

// The cell of row register `reg` for the set `words` (200 register words).
// A labelled cell whose value has no label shows the plain number.
ParamCell ParamValueCell(int reg, const ParamWords& words, LabelTable table);

// The registers' defaults (the map's defaultValue fields) as register words.
ParamWords ParamDefaultWords();

// True when row register `reg` holds a value other than its default in
// `words`: its word, and for a 32-bit row also the high word. The parameter
// window shows such a value in bold, with the default in its tooltip.
bool ParamDiffersFromDefault(int reg, const ParamWords& words);

// Rows (counting from 1, as ParamDiffRows) of the writable parameters whose
// value differs from its default by ParamDiffersFromDefault: what a user
// changed. Read-only rows (the drive's identity) are left out.
std::vector<int> ParamDefaultDiffRows(const ParamWords& words);

// Writable registers (access RW) of a table row, 32-bit high words included,
// whose word read back differs from the word written, in register order. The
// action registers are left out: a download does not write them.
std::vector<int> ParamWriteMismatches(const ParamWords& written, const ParamWords& read);

// "R" or "RW".
const char* ParamAccessText(int16_t access);

// Rows (counting from 1, the row rule over registers 0..199) whose registers
// differ between the two sets: the row's word, and for a 32-bit row also the
// high word. Raw words are compared; registers without a row are not.
std::vector<int> ParamDiffRows(const ParamWords& a, const ParamWords& b);

// The difference index after a next (or previous) step among `count`
// differences, wrapping at both ends; 0 when there are none.
int StepDiffIndex(int index, int count, bool next);

// The comparison panel's state: the two file sets and the differences found.
struct ParamComparison {
    ParamWords File1Value{};
    ParamWords File2Value{};
    std::vector<int> DiffRow;  // table rows of the last comparison
    int DiffIndex = 0;

    int DiffCount() const { return static_cast<int>(DiffRow.size()); }
    // Compares File1Value with `other` (File2Value or the register image).
    void compare(const ParamWords& other);
    // Steps DiffIndex; false (nothing changes) when there are no differences.
    bool step(bool next);
};

}  // namespace dravolt
