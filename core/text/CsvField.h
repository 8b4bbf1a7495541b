#pragma once
// One CSV cell as every CSV file of ours writes it (the command line's
// tables, the records' export of the windows): quoted where it must be, and
// never a formula for a spreadsheet.

#include <string>

namespace dravolt {

// `text` as a CSV cell: quoted where a comma, a quote, a line end or edge
// blanks would change the columns, and a formula-like cell (one that starts
// with = + - or @, or with a tab or carriage return) shown as text, a quote
// mark before it inside the quotes, so that a spreadsheet never runs it. A
// number of ours (`number`, such as "-12") is no formula and stays a number.
std::string csvField(const std::string& text, bool number);

}  // namespace dravolt
