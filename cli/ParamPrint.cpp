/*
 * Prints parameter rows as CSV, JSON or an aligned table. The public functions turn row numbers
 * into registers, rowOf makes each register a list of text fields, and print lays these out
 * without knowing what they mean. The header list each caller passes must match the fields of
 * rowOf in number and order, since print pairs them by index.
 */
#include "cli/ParamPrint.h"

#include "cli/JsonText.h"

#include <algorithm>

namespace dravolt::cli {

namespace {

// One cell, already formatted; the flag alone decides how print quotes and aligns it.
struct Field {
    std::string text;
    bool number;  // unquoted in JSON, right-aligned in a table
};
using Row = std::vector<Field>;

Field number(int64_t n) { return {std::to_string(n), true}; }
Field text(const std::string& t) { return {t, false}; }

// A cell with labels counts as text only while its number is below the label count: with 3 labels,
// 1 is text, but 5 is treated as a number. Cells of other kinds are numbers.
Field valueField(int reg, const ParamWords& words) {
    ParamCell cell = ParamValueCell(reg, words, LabelTable::Parameter);
    return {cell.text, cell.kind != CellKind::Labels || cell.number >= static_cast<int64_t>(cell.labels.size())};
}

// The fields of register reg's row, with one value field per set.
Row rowOf(int reg, const std::vector<const ParamWords*>& sets) {
    const ParamDef& def = ParamMap()[static_cast<std::size_t>(reg)];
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

// Quotes a field only when it holds a comma, a quote or a line break, or begins or ends with a
// space. Quotes inside are doubled: a,"b becomes "a,""b".
std::string csvField(const std::string& t) {
    bool quote = t.find_first_of(",\"\r\n") != std::string::npos ||
                 (!t.empty() && (t.front() == ' ' || t.back() == ' '));
    if (!quote)
        return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + '"';
}

// Display width of UTF-8 text: one column per character.
std::size_t width(const std::string& t) {
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "µs" has three
    // bytes but two columns.
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Any format other than "csv" and "json" gives the table.
void print(Console& out, const std::string& format, const std::vector<std::string>& header,
           const std::vector<Row>& rows) {
    if (format == "csv") {
        std::string line;
        for (std::size_t i = 0; i < header.size(); ++i)
            line += (i ? "," : "") + header[i];
        out.line(line);
        for (const Row& row : rows) {
            line.clear();
            for (std::size_t i = 0; i < row.size(); ++i)
                line += (i ? "," : "") + csvField(row[i].text);
            out.line(line);
        }
        return;
    }
    if (format == "json") {
        if (rows.empty()) {
            out.line("[]");
            return;
        }
        out.line("[");
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::string line = "  {";
            for (std::size_t i = 0; i < header.size(); ++i) {
                const Field& f = rows[r][i];
                line += (i ? ", " : "") + jsonString(header[i]) + ": " + (f.number ? f.text : jsonString(f.text));
            }
            // JSON allows no comma after the last element, so the last row closes without one.
            out.line(line + (r + 1 < rows.size() ? "}," : "}"));
        }
        out.line("]");
        return;
    }
    // The table needs two passes: the widest text of each column, header included, must be known
    // before the first line is printed.
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i)
        widths[i] = width(header[i]);
    for (const Row& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i].text));
    auto emit = [&](const std::vector<Field>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Cannot wrap below zero, as the widths were taken from these same fields.
            const std::string pad(widths[i] - width(fields[i].text), ' ');
            if (i)
                line += "  ";
            // Numbers are padded on the left, text on the right: in a column of 5, the number 42
            // comes out as three spaces and "42". The last column gets no padding after its text.
            line += fields[i].number ? pad + fields[i].text : fields[i].text + (i + 1 < fields.size() ? pad : "");
        }
        // Empty fields at the end of a row would still leave padding and separators behind.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.line(line);
    };
    std::vector<Field> head;
    for (const std::string& h : header)
        head.push_back(text(h));
    emit(head);
    for (const Row& row : rows)
        emit(row);
}

}  // namespace

void printParamSet(Console& out, const std::string& format, const ParamWords& words) {
    // Only the number of rows is needed here; the vector is then filled with 1, 2, 3 and so on,
    // the numbering printParamRows takes.
    std::vector<int> all(ParamRows(0, static_cast<int>(kParamCount)).size());
    for (std::size_t r = 0; r < all.size(); ++r)
        all[r] = static_cast<int>(r) + 1;
    printParamRows(out, format, words, all);
}

// Row numbers count from 1 and are not checked, so each must lie between 1 and the number of rows;
// row 1 is regs[0].
void printParamRows(Console& out, const std::string& format, const ParamWords& words, const std::vector<int>& only) {
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    std::vector<Row> rows;
    for (int row : only)
        rows.push_back(rowOf(regs[static_cast<std::size_t>(row - 1)], {&words}));
    print(out, format, {"address", "name", "value", "default", "unit", "min", "max", "access"}, rows);
}

void printParamDiff(Console& out, const std::string& format, const ParamWords& a, const ParamWords& b,
                    const std::vector<int>& differing, const std::string& secondName) {
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    std::vector<Row> rows;
    for (int row : differing)
        rows.push_back(rowOf(regs[static_cast<std::size_t>(row - 1)], {&a, &b}));
    // Nine names for nine fields: address and name, the two values, then the five from the
    // register map. With one set there are eight.
    print(out, format, {"address", "name", "a", secondName, "default", "unit", "min", "max", "access"}, rows);
}

}  // namespace dravolt::cli
