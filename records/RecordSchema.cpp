#include "records/RecordSchema.h"

#include "platform/crypto/Sha256.h"

#include <charconv>
#include <cstdlib>

namespace dravolt::records {

namespace {

std::string text(const Field& field) { return field.value_or(std::string()); }

// The shortest text that reads back as the same double, so that seconds
// survive the trip through a text column.
std::string numberText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

std::vector<Field> unitFields(const UnitRecord& r) {
    return {r.uuid,          r.started,
            r.ended,         r.host,
            r.port,          std::to_string(r.unit),
            r.serial,        r.driverId < 0 ? Field() : Field(std::to_string(r.driverId)),
            r.versionBefore, r.versionAfter,
            r.firmwareName,  r.firmwareSha256,
            r.paramName,     r.paramSha256,
            r.result,        r.failedStep,
            r.reason,        r.programVersion};
}

UnitRecord unitFromFields(const std::vector<Field>& f) {
    UnitRecord r;
    r.uuid = text(f[0]);
    r.started = text(f[1]);
    r.ended = text(f[2]);
    r.host = text(f[3]);
    r.port = text(f[4]);
    r.unit = std::atoi(text(f[5]).c_str());
    r.serial = text(f[6]);
    r.driverId = f[7] ? std::atoi(f[7]->c_str()) : -1;
    r.versionBefore = text(f[8]);
    r.versionAfter = text(f[9]);
    r.firmwareName = text(f[10]);
    r.firmwareSha256 = text(f[11]);
    r.paramName = text(f[12]);
    r.paramSha256 = text(f[13]);
    r.result = text(f[14]);
    r.failedStep = text(f[15]);
    r.reason = text(f[16]);
    r.programVersion = text(f[17]);
    return r;
}

std::vector<Field> stepFields(const StepRecord& step, int position) {
    return {std::to_string(position), step.name, step.result, numberText(step.seconds), step.reason};
}

StepRecord stepFromFields(const std::vector<Field>& f) {
    StepRecord step;
    step.name = text(f[0]);
    step.result = text(f[1]);
    const std::string seconds = text(f[2]);
    std::from_chars(seconds.data(), seconds.data() + seconds.size(), step.seconds);
    step.reason = text(f[3]);
    return step;
}

std::string placeholders(char placeholder, int first, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += (list.empty() ? "" : ", ") + std::string(1, placeholder) + std::to_string(first + static_cast<int>(i));
    return list;
}

std::string filterCondition(bool postgres) {
    const char p = postgres ? '$' : '?';
    const std::string since = std::string(1, p) + "1", serial = std::string(1, p) + "2",
                      failed = std::string(1, p) + "3";
    const std::string contains = postgres ? "strpos(serial, " + serial + ") > 0" : "instr(serial, " + serial + ") > 0";
    return "(" + since + " = '' OR started >= " + since + ") AND (" + serial + " = '' OR " + contains + ") AND (" +
           failed + " = '0' OR result <> 'pass')";
}

std::string newerSchemaText(const std::string& place, long long found) {
    return place + " holds records of a newer dravolt (schema version " + std::to_string(found) +
           ", this one knows up to " + std::to_string(kSchemaVersion) + "): it is left as it is";
}

std::string legacyUnitId(const std::string& host, const std::string& port, const std::string& started) {
    std::string digest;
    if (!Sha256OfBytes(host + "\n" + port + "\n" + started, digest))
        return {};
    return digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-" + digest.substr(12, 4) + "-" + digest.substr(16, 4) +
           "-" + digest.substr(20, 12);
}

}  // namespace dravolt::records
