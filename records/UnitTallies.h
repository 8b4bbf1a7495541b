#pragma once
// The counts the records view draws, made of listed records: units per hour
// passed and failed, and the failures by the step they ended in.

#include "core/station/UnitRecord.h"

#include <string>
#include <vector>

namespace dravolt::records {

struct HourCount {
    std::string hour;  // the UTC hour the units started in: "2026-12-30T08"
    int passed = 0;
    int failed = 0;  // result "fail"; a unit stopped by the user is neither
};

struct StepCount {
    std::string step;
    int failed = 0;
};

// One entry per hour that started a unit, oldest first.
std::vector<HourCount> unitsPerHour(const std::vector<UnitRecord>& records);

// The failed units by their failed step, most first (equal counts by name).
std::vector<StepCount> failuresByStep(const std::vector<UnitRecord>& records);

}  // namespace dravolt::records
