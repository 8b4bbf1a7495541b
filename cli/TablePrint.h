#pragma once
// Rows printed as an aligned table, CSV (fields quoted where they must be)
// or JSON (one object per row): `params` and `records` print their rows
// through this one printer.

#include "platform/Console.h"

#include <string>
#include <vector>

namespace dravolt::cli {

struct TableField {
    std::string text;
    bool number;  // unquoted in JSON, right-aligned in a table
};
using TableRow = std::vector<TableField>;

// `format` "csv", "json", else a table with `header` over the columns.
void printTable(Console& out, const std::string& format, const std::vector<std::string>& header,
                const std::vector<TableRow>& rows);

}  // namespace dravolt::cli
