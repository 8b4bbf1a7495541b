#pragma once
// Test helper: unit records with every field set, told apart by a tag, and
// their comparison field by field.

#include "core/station/UnitRecord.h"

#include <QTest>

#include <cmath>
#include <cstdio>
#include <string>

// An identifier of the UUID form made of a tag and a unit, the same at
// every call.
inline std::string sampleUuid(const std::string& tag, int unit) {
    unsigned hash = 2166136261u;  // FNV-1a of the tag
    for (unsigned char c : tag)
        hash = (hash ^ c) * 16777619u;
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", hash, static_cast<unsigned>(unit));
    return text;
}

inline dravolt::UnitRecord sampleRecord(const std::string& tag, int unit, const std::string& result = "pass") {
    dravolt::UnitRecord r;
    r.uuid = sampleUuid(tag, unit);
    const std::string second = std::to_string(10 + unit % 50);
    r.started = "2026-12-30T08:" + second + ":01.250Z";
    r.ended = "2026-12-30T08:" + second + ":59.004Z";
    r.host = "station-" + tag;
    r.port = "/dev/ttyUSB" + std::to_string(unit % 2);
    r.unit = unit;
    r.serial = "SN-" + tag + "-" + std::to_string(unit) + " 'quoted'; -- \"Ü\"";
    r.driverId = unit % 3 == 0 ? -1 : 7;
    r.versionBefore = "1.03";
    r.versionAfter = result == "pass" ? "1.04" : "";
    r.firmwareName = "drive 1.04.hex";
    r.firmwareSha256 = std::string(64, 'a');
    r.paramName = "customer.txt";
    r.paramSha256 = std::string(64, 'b');
    r.steps = {{"flash", "pass", 12.375, ""}, {"identity", "pass", 0.1, ""}};
    if (result == "pass") {
        r.steps.push_back({"download", "pass", 1.0 / 3.0, ""});
    } else {
        r.steps.push_back({"download", result, 2.5, "register 12: no reply"});
        r.failedStep = "download";
        r.reason = "register 12: no reply";
    }
    r.result = result;
    r.programVersion = "1.0.0.4";
    r.operatorName = "Li Wei \"李伟\", shift B";
    r.recipeName = "line 2 recipe.ini";
    r.recipeSha256 = std::string(64, 'c');
    if (unit % 4 != 0) {  // a unit of every fourth has no jog
        r.motionSpeed = unit % 2 ? -300 : 300;
        r.pulseError = unit % 2 ? -5000000000LL : 3;
        r.busVoltage = std::round(2400.0 + unit) / 100;  // the drive's resolution: 0.01 V
    }
    return r;
}

inline void compareRecords(const dravolt::UnitRecord& a, const dravolt::UnitRecord& b) {
    QCOMPARE(a.uuid, b.uuid);
    QCOMPARE(a.started, b.started);
    QCOMPARE(a.ended, b.ended);
    QCOMPARE(a.host, b.host);
    QCOMPARE(a.port, b.port);
    QCOMPARE(a.unit, b.unit);
    QCOMPARE(a.serial, b.serial);
    QCOMPARE(a.driverId, b.driverId);
    QCOMPARE(a.versionBefore, b.versionBefore);
    QCOMPARE(a.versionAfter, b.versionAfter);
    QCOMPARE(a.firmwareName, b.firmwareName);
    QCOMPARE(a.firmwareSha256, b.firmwareSha256);
    QCOMPARE(a.paramName, b.paramName);
    QCOMPARE(a.paramSha256, b.paramSha256);
    QCOMPARE(a.result, b.result);
    QCOMPARE(a.failedStep, b.failedStep);
    QCOMPARE(a.reason, b.reason);
    QCOMPARE(a.programVersion, b.programVersion);
    QCOMPARE(a.operatorName, b.operatorName);
    QCOMPARE(a.recipeName, b.recipeName);
    QCOMPARE(a.recipeSha256, b.recipeSha256);
    QCOMPARE(a.motionSpeed, b.motionSpeed);
    QCOMPARE(a.pulseError, b.pulseError);
    QCOMPARE(a.busVoltage, b.busVoltage);
    QCOMPARE(a.steps.size(), b.steps.size());
    for (std::size_t i = 0; i < a.steps.size(); ++i) {
        QCOMPARE(a.steps[i].name, b.steps[i].name);
        QCOMPARE(a.steps[i].result, b.steps[i].result);
        QCOMPARE(a.steps[i].seconds, b.steps[i].seconds);
        QCOMPARE(a.steps[i].reason, b.steps[i].reason);
    }
}
