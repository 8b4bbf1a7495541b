/*
 * Prints the same rows as CSV, JSON or an aligned table, chosen by the format name. CSV and JSON
 * are written row by row, while the table first measures every field to find its column widths.
 * Rows need one field per header entry, since the JSON branch indexes rows by header and the table
 * indexes widths by row.
 */
#include "cli/TablePrint.h"

#include "cli/JsonText.h"
#include "core/text/CsvField.h"

#include <algorithm>

namespace dravolt::cli {

namespace {

// Display width of UTF-8 text: one column per character.
std::size_t width(const std::string& t) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte "°" has
    // width 1.
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void printTable(Console& out, const std::string& format, const std::vector<std::string>& header,
                const std::vector<TableRow>& rows) {
    if (format == "csv") {
        std::string line;
        for (std::size_t i = 0; i < header.size(); ++i)
            line += (i ? "," : "") + header[i];
        out.line(line);
        for (const TableRow& row : rows) {
            line.clear();
            for (std::size_t i = 0; i < row.size(); ++i)
                line += (i ? "," : "") + csvField(row[i].text, row[i].number);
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
                const TableField& f = rows[r][i];
                line += (i ? ", " : "") + jsonString(header[i]) + ": " + (f.number ? f.text : jsonString(f.text));
            }
            out.line(line + (r + 1 < rows.size() ? "}," : "}"));
        }
        out.line("]");
        return;
    }
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i)
        widths[i] = width(header[i]);
    for (const TableRow& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i].text));
    auto emit = [&](const std::vector<TableField>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Cannot go below zero: widths holds the maximum over the header and these same rows.
            const std::string pad(widths[i] - width(fields[i].text), ' ');
            if (i)
                line += "  ";
            // Numbers are padded on the left, text on the right; a text in the last column needs
            // no padding.
            line += fields[i].number ? pad + fields[i].text : fields[i].text + (i + 1 < fields.size() ? pad : "");
        }
        // An empty last field would otherwise leave the gap before it at the line's end.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.line(line);
    };
    std::vector<TableField> head;
    for (const std::string& h : header)
        head.push_back({h, false});
    emit(head);
    for (const TableRow& row : rows)
        emit(row);
}

}  // namespace dravolt::cli
