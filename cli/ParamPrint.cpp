/*
 * Turns parameter sets and comparison results into table rows and hands them to printTable, which
 * does the formatting. A whole set, chosen rows and a two-set diff share rowOf, so a parameter's
 * columns come out alike in them; the changes of a download get shorter rows of their own. Row
 * numbers count from 1 and are mapped to registers through ParamRows.
 */
#include "cli/ParamPrint.h"

#include "cli/TablePrint.h"

namespace dravolt::cli {

namespace {

using Field = TableField;
using Row = TableRow;

Field number(int64_t n) { return {std::to_string(n), true}; }
Field text(const std::string& t) { return {t, false}; }

Field valueField(int reg, const ParamWords& words) {
    ParamCell cell = ParamValueCell(reg, words, LabelTable::Parameter);
    // A label is text, anything else a number. A Labels cell whose number has no label, say 7 with
    // 3 labels, counts as a number too, so JSON leaves it unquoted.
    return {cell.text, cell.kind != CellKind::Labels || cell.number >= static_cast<int64_t>(cell.labels.size())};
}

// The fields of register reg's row, with one value field per set.
Row rowOf(int reg, const std::vector<const ParamWords*>& sets) {
    const ParamDef& def = ParamMap()[static_cast<std::size_t>(reg)];
    // The field order must match the header lists below, with the set values between name and
    // default.
    Row row{number(reg), text(def.name)};
    for (const ParamWords* words : sets)
        row.push_back(valueField(reg, *words));
    row.push_back(number(def.defaultValue));
    row.push_back(text(def.unit));
    row.push_back(number(ParamEntryMin(def)));
    row.push_back(number(ParamEntryMax(def)));
    row.push_back(text(ParamAccessText(def.access)));
    return row;
}

}  // namespace

void printParamSet(Console& out, const std::string& format, const ParamWords& words) {
    std::vector<int> all(ParamRows(0, static_cast<int>(kParamCount)).size());
    // With three rows this gives 1, 2, 3, the numbering printParamRows expects.
    for (std::size_t r = 0; r < all.size(); ++r)
        all[r] = static_cast<int>(r) + 1;
    printParamRows(out, format, words, all);
}

void printParamRows(Console& out, const std::string& format, const ParamWords& words, const std::vector<int>& only) {
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    std::vector<Row> rows;
    for (int row : only)
        rows.push_back(rowOf(regs[static_cast<std::size_t>(row - 1)], {&words}));
    printTable(out, format, {"address", "name", "value", "default", "unit", "min", "max", "access"}, rows);
}

void printParamDiff(Console& out, const std::string& format, const ParamWords& a, const ParamWords& b,
                    const std::vector<int>& differing, const std::string& secondName) {
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    std::vector<Row> rows;
    for (int row : differing)
        rows.push_back(rowOf(regs[static_cast<std::size_t>(row - 1)], {&a, &b}));
    printTable(out, format, {"address", "name", "a", secondName, "default", "unit", "min", "max", "access"}, rows);
}

void printParamChanges(Console& out, const std::string& format, const std::vector<ParamChange>& changes) {
    // Labels are text, numbers numbers, as in the other tables.
    auto valueField = [](const std::string& shown) {
        // "-5" counts as a number; an empty text or a label with any letter does not.
        const bool numeric = !shown.empty() && shown.find_first_not_of("-0123456789") == std::string::npos;
        return Field{shown, numeric};
    };
    std::vector<Row> rows;
    for (const ParamChange& change : changes)
        rows.push_back({number(change.reg), text(ParamMap()[static_cast<std::size_t>(change.reg)].name),
                        valueField(change.driveText), valueField(change.fileText),
                        text(change.outOfRange ? "out of range" : "ok")});
    printTable(out, format, {"address", "name", "drive", "file", "range"}, rows);
}

}  // namespace dravolt::cli
