#pragma once
// Printing parameter rows for `params get`, `show` and `diff`: one row per
// parameter that has a table row, its value decoded as the parameter table
// shows it, as an aligned table, CSV or JSON.

#include "core/params/ParamCompare.h"
#include "core/params/ParamFileCheck.h"
#include "platform/Console.h"

#include <string>
#include <vector>

namespace dravolt::cli {

// One set's rows (every parameter with a row, in row order).
void printParamSet(Console& out, const std::string& format, const ParamWords& words);

// The rows `only` (counting from 1, as ParamDiffRows) of one set.
void printParamRows(Console& out, const std::string& format, const ParamWords& words, const std::vector<int>& only);

// The rows that differ between two sets, with both values; `secondName`
// heads the second value column ("b" or "drive").
void printParamDiff(Console& out, const std::string& format, const ParamWords& a, const ParamWords& b,
                    const std::vector<int>& rows, const std::string& secondName);

// What a download would change: address, name, the drive's value, the
// file's, and "out of range" where the file's value is outside its range.
void printParamChanges(Console& out, const std::string& format, const std::vector<ParamChange>& changes);

}  // namespace dravolt::cli
