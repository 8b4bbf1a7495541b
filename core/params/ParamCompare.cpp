// Value cells and the comparison of parameter sets.

#include "core/params/ParamCompare.h"

#include "core/DriveRegisters.h"

#include <algorithm>

namespace dravolt {

ParamWords ParamTableWords(const ParamTable& table) {
    ParamWords words{};
    for (std::size_t i = 0; i < kParamCount; ++i)
        words[i] = table.value(i);
    return words;
}

ParamWords ImageParamWords(const RegisterImage& image) {
    ParamWords words{};
    // Copies the first kParamCount words, so the image must hold at least that many.
    std::copy_n(image.RegValue().begin(), kParamCount, words.begin());
    return words;
}

ParamWords ParamDefaultWords() {
    ParamWords words{};
    for (std::size_t i = 0; i < kParamCount; ++i)
        words[i] = ParamMap()[i].defaultValue;
    return words;
}

bool ParamDiffersFromDefault(int reg, const ParamWords& words) {
    const auto& map = ParamMap();
    const auto i = static_cast<std::size_t>(reg);
    if (words[i] != map[i].defaultValue)
        return true;
    // The low word alone is not enough: with a default of 0, the value 65536 has low word 0 and
    // high word 1 and differs in the high word alone. The bound on i + 1 keeps a 32-bit entry in
    // the last register from reading past the array.
    return map[i].dataType == PARAM_32LO && i + 1 < kParamCount && words[i + 1] != map[i + 1].defaultValue;
}

// Decodes by the map entry: an enumerated register becomes a labelled cell and returns early, the
// others are decoded by data type and shown as a decimal number. `reg` indexes the map and the
// words unchecked, so it must be 0 to kParamCount - 1.
ParamCell ParamValueCell(int reg, const ParamWords& words, LabelTable table) {
    const ParamDef& def = ParamMap()[static_cast<std::size_t>(reg)];
    ParamCell cell;
    cell.readOnly = def.access != ACCESS_RW;
    cell.minValue = ParamEntryMin(def);
    cell.maxValue = ParamEntryMax(def);
    const uint16_t word = words[static_cast<std::size_t>(reg)];
    if (def.enumerated) {
        cell.kind = CellKind::Labels;
        cell.labels = ParamLabels(reg, table);
        // The number is the raw word whatever the data type, because it serves as the position in
        // the label list.
        cell.number = word;
        // With three labels, word 1 shows the second label and word 7 shows "7". With no labels at
        // all the text stays empty, which ParamDownloadChanges relies on when it falls back to the
        // number.
        if (word < cell.labels.size())
            cell.text = cell.labels[word];
        else if (!cell.labels.empty())
            cell.text = std::to_string(word);
        return cell;
    }
    switch (def.dataType) {
    case PARAM_S16:
        cell.kind = CellKind::Signed16;
        cell.number = ParamSigned16(word);
        break;
    case PARAM_32LO:
        cell.kind = CellKind::Signed32;
        // The row's own word is the low half and the next register the high half, so words 1 and 1
        // give 65537.
        cell.number = reg + 1 < static_cast<int>(kParamCount)
                          ? ParamValue32(word, words[static_cast<std::size_t>(reg) + 1])
                          : word;
        break;
    default:
        cell.kind = CellKind::Unsigned16;
        cell.number = word;
        break;
    }
    cell.text = std::to_string(cell.number);
    return cell;
}

const char* ParamAccessText(int16_t access) { return access == ACCESS_RW ? "RW" : "R"; }

// A row number is the position in the ParamRows list plus one, not the register number: if the
// list began 0, 1, 3, a difference in register 3 would be reported as row 3. ParamDefaultDiffRows
// counts the same way, so both results fit the same table.
std::vector<int> ParamDiffRows(const ParamWords& a, const ParamWords& b) {
    std::vector<int> rows;
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    for (std::size_t r = 0; r < regs.size(); ++r) {
        const auto i = static_cast<std::size_t>(regs[r]);
        bool differs = a[i] != b[i];
        if (ParamMap()[i].dataType == PARAM_32LO && i + 1 < kParamCount)
            differs = differs || a[i + 1] != b[i + 1];
        if (differs)
            rows.push_back(static_cast<int>(r) + 1);
    }
    return rows;
}

std::vector<int> ParamDefaultDiffRows(const ParamWords& words) {
    std::vector<int> rows;
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    for (std::size_t r = 0; r < regs.size(); ++r)
        if (ParamMap()[static_cast<std::size_t>(regs[r])].access == ACCESS_RW &&
            ParamDiffersFromDefault(regs[r], words))
            rows.push_back(static_cast<int>(r) + 1);
    return rows;
}

std::vector<int> ParamWriteMismatches(const ParamWords& written, const ParamWords& read) {
    std::vector<int> regs;
    for (int reg : ParamRows(0, static_cast<int>(kParamCount))) {
        const auto i = static_cast<std::size_t>(reg);
        const bool wide = ParamMap()[i].dataType == PARAM_32LO && i + 1 < kParamCount;
        // Each half is tested by its own access and action rule and reported by its own register
        // number. If just the high word of a 32-bit row came back different, the list gets i + 1
        // and not i.
        for (std::size_t k = i; k <= (wide ? i + 1 : i); ++k)
            if (ParamMap()[k].access == ACCESS_RW && !IsActionRegister(k) && written[k] != read[k])
                regs.push_back(static_cast<int>(k));
    }
    return regs;
}

// With three differences, next from index 2 gives 0 and previous from index 0 gives 2.
int StepDiffIndex(int index, int count, bool next) {
    if (count <= 0)
        return 0;
    if (next)
        return index + 1 >= count ? 0 : index + 1;
    return index <= 0 ? count - 1 : index - 1;
}

void ParamComparison::compare(const ParamWords& other) {
    DiffRow = ParamDiffRows(File1Value, other);
    // The old index may lie beyond the new list, so each comparison starts again at the first
    // difference. With an empty list the index is still 0, so DiffCount has to be looked at before
    // DiffRow is indexed.
    DiffIndex = 0;
}

bool ParamComparison::step(bool next) {
    if (DiffRow.empty())
        return false;
    DiffIndex = StepDiffIndex(DiffIndex, DiffCount(), next);
    return true;
}

}  // namespace dravolt
