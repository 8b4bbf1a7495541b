#include "records/UnitTallies.h"

#include <algorithm>
#include <map>

namespace dravolt::records {

std::vector<HourCount> unitsPerHour(const std::vector<UnitRecord>& records) {
    std::map<std::string, HourCount> hours;
    for (const UnitRecord& r : records) {
        const std::string hour = r.started.substr(0, 13);
        HourCount& count = hours[hour];
        count.hour = hour;
        count.passed += r.result == "pass";
        count.failed += r.result == "fail";
    }
    std::vector<HourCount> counts;
    for (const auto& entry : hours)
        counts.push_back(entry.second);
    return counts;
}

std::vector<StepCount> failuresByStep(const std::vector<UnitRecord>& records) {
    std::map<std::string, int> steps;
    for (const UnitRecord& r : records)
        if (r.result == "fail")
            ++steps[r.failedStep];
    std::vector<StepCount> counts;
    for (const auto& [step, failed] : steps)
        counts.push_back({step, failed});
    std::stable_sort(counts.begin(), counts.end(),
                     [](const StepCount& a, const StepCount& b) { return a.failed > b.failed; });
    return counts;
}

}  // namespace dravolt::records
