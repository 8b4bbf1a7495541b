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
    std::string header;
    for (const UnitColumn& c : kUnitColumns)
        header += std::string(c.name) + ",";
    std::vector<std::string> lines{header + "steps"};
    for (const UnitRecord& r : records) {
        std::string line;
        for (const UnitColumn& c : kUnitColumns)
            line += csvField(c.get(r).value_or(""), c.type == ColumnType::Integer) + ",";
        lines.push_back(line + csvField(stepsText(r), false));
    }
    return lines;
}

}  // namespace dravolt::records
