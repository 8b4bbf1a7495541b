#include "records/RecordCsv.h"

#include "core/text/CsvField.h"
#include "records/RecordSchema.h"

#include <charconv>

namespace dravolt::records {

namespace {

// The shortest text that reads back as the same seconds.
std::string secondsText(double seconds) {
    char text[40];
    auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string stepsText(const UnitRecord& r) {
    std::string text;
    for (const auto& step : r.steps)
        text += (text.empty() ? "" : "; ") + step.name + " " + step.result + " " + secondsText(step.seconds);
    return text;
}

}  // namespace

std::vector<std::string> recordCsvLines(const std::vector<UnitRecord>& records) {
    // "steps" stands after the columns of schema version 2, where it stood
    // before later columns came, so that a script that reads the columns by
    // position still finds them.
    const auto row = [](auto cell, const std::string& steps) {
        std::string line;
        bool stepsWritten = false;
        for (const UnitColumn& c : kUnitColumns) {
            if (c.added > 2 && !stepsWritten) {
                line += steps + ",";
                stepsWritten = true;
            }
            line += cell(c) + ",";
        }
        if (!stepsWritten)
            line += steps + ",";
        line.pop_back();
        return line;
    };
    std::vector<std::string> lines{row([](const UnitColumn& c) { return std::string(c.name); }, "steps")};
    for (const UnitRecord& r : records)
        lines.push_back(row([&r](const UnitColumn& c) { return csvField(c.get(r).value_or(""), isNumber(c.type)); },
                            csvField(stepsText(r), false)));
    return lines;
}

}  // namespace dravolt::records
