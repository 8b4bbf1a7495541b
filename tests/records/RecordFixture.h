#pragma once
// Test helper: a small set of records that the filters of `dravolt records`
// tell apart (dates across midnight, serial numbers that share a prefix or
// need quoting in CSV, the three results), written through a sink.

#include "records/RecordSink.h"

#include <QTest>

#include <string>
#include <vector>

inline std::vector<dravolt::UnitRecord> fixtureRecords() {
    struct Row {
        const char* started;
        const char* serial;
        const char* result;
    };
    const Row rows[] = {
        {"2026-12-29T23:59:59.999Z", "A100", "pass"},
        {"2026-12-30T08:00:00.000Z", "A101", "fail"},
        {"2026-12-30T08:15:30.500Z", "B7, \"rev 2\"", "stopped"},
        {"2026-12-31T00:00:00.000Z", "", "pass"},
        {"2026-12-31T10:00:00.000Z", "A100", "pass"},
    };
    std::vector<dravolt::UnitRecord> records;
    int unit = 0;
    for (const Row& row : rows) {
        dravolt::UnitRecord r;
        r.uuid = "2f0c6a1e-7b3d-4c59-9e21-00000000000" + std::to_string(unit + 1);
        r.started = row.started;
        r.ended = std::string(row.started).replace(17, 2, "59");
        r.host = "line1-pc";
        r.port = "/dev/ttyUSB0";
        r.unit = ++unit;
        r.serial = row.serial;
        r.driverId = unit == 3 ? -1 : 7;
        r.versionBefore = "1.03";
        r.versionAfter = std::string(row.result) == "pass" ? "1.04" : "";
        r.firmwareName = "drive-1.04.hex";
        r.firmwareSha256 = std::string(64, 'f');
        r.paramName = "customer.txt";
        r.paramSha256 = std::string(64, 'c');
        r.steps = {{"flash", "pass", 12.5, ""}};
        r.result = row.result;
        if (r.result == "fail") {
            r.steps.push_back({"identity", "fail", 0.25, "version 1.03, not 1.04"});
            r.failedStep = "identity";
            r.reason = "version 1.03, not 1.04";
        } else if (r.result == "stopped") {
            r.steps.push_back({"identity", "pass", 0.25, ""});
            r.steps.push_back({"download", "stopped", 1.75, "stopped by the user"});
            r.failedStep = "download";
            r.reason = "stopped by the user";
        } else {
            r.steps.push_back({"identity", "pass", 0.25, ""});
        }
        r.programVersion = "1.0.0.4";
        r.operatorName = unit == 3 ? "" : "Ana";
        r.recipeName = "line1.ini";
        r.recipeSha256 = std::string(64, 'e');
        if (r.result == "pass") {
            r.motionSpeed = 199;
            r.pulseError = -2;
            r.busVoltage = 24.05;
        }
        records.push_back(r);
    }
    return records;
}

// Stores the fixture through the sink of `where`; false (after a warning)
// when a store failed.
inline bool storeFixture(const std::string& where, std::string* message = nullptr) {
    std::string error;
    auto sink = dravolt::openRecordSink(where, error);
    if (!sink) {
        qWarning("%s", error.c_str());
        return false;
    }
    for (const auto& record : fixtureRecords()) {
        std::string said;
        if (!sink->store(record, said)) {
            qWarning("%s", said.c_str());
            return false;
        }
        if (message)
            *message = said;
    }
    return true;
}
