#pragma once
// The records as CSV, the one form `dravolt records --format csv` prints
// and the records view exports: a header of the units' columns in the
// database's order and "steps", then one line per record.

#include "core/station/UnitRecord.h"

#include <string>
#include <vector>

namespace dravolt::records {

// The header line, then a line per record in the order given (no line
// ends). A NULL field (a driver id never read) is empty; the steps are one
// field: "flash pass 12.4; identity pass 0.1; ...".
std::vector<std::string> recordCsvLines(const std::vector<UnitRecord>& records);

}  // namespace dravolt::records
