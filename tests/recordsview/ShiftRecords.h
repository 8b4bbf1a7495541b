#pragma once
// Test helper: a shift of units as a line makes them, five hours from the
// shift's start, each hour a row of units: P passed, S stopped by the user,
// else failed at a step (D download, I identity, M motion); and two units
// before the shift, one of them failed at download. Serial numbers SN0001,
// SN0002, ... in the order the units started.

#include "core/station/UnitRecord.h"

#include <QDateTime>
#include <QString>

#include <vector>

inline std::vector<dravolt::UnitRecord> shiftRecords(const QDateTime& shiftStart) {
    struct Row {
        qint64 offset;  // seconds after the shift's start
        char result;
    };
    std::vector<Row> rows = {{-26 * 3600, 'P'}, {-1800, 'D'}};
    const char* hours[] = {"PPPPPM", "PPPPDPPM", "PPSPPPMP", "PPIPPPPD", "PPPPMPP"};
    for (int h = 0; h < 5; ++h)
        for (int k = 0; hours[h][k]; ++k)
            rows.push_back({h * 3600 + k * 400 + 17, hours[h][k]});
    std::vector<dravolt::UnitRecord> records;
    for (const Row& row : rows) {
        dravolt::UnitRecord r;
        const int unit = int(records.size()) + 1;
        r.uuid = QString("5a1e0c2d-0000-4000-8000-%1").arg(unit, 12, 10, QChar('0')).toStdString();
        const QDateTime started = shiftStart.toUTC().addSecs(row.offset);
        r.started = started.toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
        r.ended = started.addSecs(95).toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
        r.host = "line2-pc";
        r.port = unit % 2 ? "/dev/ttyUSB0" : "/dev/ttyUSB1";
        r.unit = unit;
        r.serial = QString("SN%1").arg(unit, 4, 10, QChar('0')).toStdString();
        r.driverId = 7;
        r.versionBefore = "1.03";
        r.firmwareName = "drive-1.04.hex";
        r.firmwareSha256 = std::string(64, 'e');
        r.programVersion = "1.0.0.4";
        r.steps = {{"flash", "pass", 31.5, ""}, {"identity", "pass", 0.2, ""}};
        const char* failedStep = row.result == 'D' || row.result == 'S' ? "download"
                                 : row.result == 'I'                    ? "identity"
                                 : row.result == 'M'                    ? "motion"
                                                                        : "";
        if (row.result == 'P') {
            r.result = "pass";
            r.versionAfter = "1.04";
            r.steps.push_back({"download", "pass", 2.25, ""});
            r.steps.push_back({"motion", "pass", 4.0, ""});
        } else {
            r.result = row.result == 'S' ? "stopped" : "fail";
            r.failedStep = failedStep;
            r.reason = row.result == 'S' ? "stopped by the user" : "register 12: no reply";
            if (r.failedStep == "identity")
                r.steps.pop_back();
            r.steps.push_back({failedStep, r.result, 1.5, r.reason});
        }
        records.push_back(r);
    }
    return records;
}
