#pragma once
// Counts of the station's records for a line lead's view: the units of each
// hour that passed, failed or were stopped, and the failures by the step
// they ended in. Read from the same places as listRecords (an SQLite file or
// a PostgreSQL database), through the same filter; nothing is created or
// changed, and a missing file is an error.

#include "records/RecordSink.h"

#include <string>
#include <vector>

namespace dravolt {

// One hour (UTC) in which units started.
struct HourCount {
    std::string hour;  // its start: "2027-01-03T08:00Z"
    int passed = 0;
    int failed = 0;
    int stopped = 0;
};

// The units that failed in one step.
struct StepCount {
    std::string step;  // as the record names it ("verify", "motion", ...)
    int count = 0;
};

// The hours in which units that pass `filter` started, oldest first, with
// their counts; an hour without units is not among them. False with one
// line in `error`.
bool unitsPerHour(const std::string& where, const RecordFilter& filter, std::vector<HourCount>& hours,
                  std::string& error);

// The failed units that pass `filter`, counted by the step each failed in,
// most first (equal counts by the step's name). Stopped units are no
// failures. False with one line in `error`.
bool failuresByStep(const std::string& where, const RecordFilter& filter, std::vector<StepCount>& steps,
                    std::string& error);

}  // namespace dravolt
