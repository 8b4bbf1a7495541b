// The counts a line lead's view reads: units per hour (passed, failed,
// stopped) and failures by step, with the filters of `dravolt records`,
// against a shift of records stored in an SQLite file and in PostgreSQL
// (a throw-away cluster of the test's own).

#include "records/RecordQueries.h"
#include "records/RecordSink.h"
#include "tests/records/PgCluster.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace dravolt;

namespace {

// A shift: hours 07, 08 and 10 (none in 09), units across the hour's edge,
// each result, failures in three steps.
std::vector<UnitRecord> shiftRecords() {
    struct Row {
        const char* started;
        const char* serial;
        const char* result;
        const char* failedStep;
    };
    const Row rows[] = {
        {"2027-01-02T07:05:00.000Z", "A1", "pass", ""},
        {"2027-01-02T07:40:10.000Z", "A2", "fail", "verify"},
        {"2027-01-02T07:59:59.999Z", "B3", "fail", "motion"},
        {"2027-01-02T08:00:00.000Z", "A4", "pass", ""},
        {"2027-01-02T08:30:00.000Z", "B5", "stopped", "download"},
        {"2027-01-02T08:45:00.000Z", "A6", "fail", "verify"},
        {"2027-01-02T10:10:00.000Z", "B7", "fail", "flash"},
        {"2027-01-02T10:20:00.000Z", "A8", "fail", "verify"},
        {"2027-01-02T10:50:00.000Z", "B9", "pass", ""},
    };
    std::vector<UnitRecord> records;
    int unit = 0;
    for (const Row& row : rows) {
        UnitRecord r;
        r.unit = ++unit;
        r.uuid = "7a1d0c3e-5b2f-4e61-8d90-00000000000" + std::to_string(unit);
        r.started = row.started;
        r.ended = row.started;
        r.host = "line2-pc";
        r.port = "/dev/ttyUSB0";
        r.serial = row.serial;
        r.result = row.result;
        r.failedStep = row.failedStep;
        r.steps = {{"flash", r.failedStep == "flash" ? r.result : "pass", 10.0, ""}};
        if (!r.failedStep.empty() && r.failedStep != "flash")
            r.steps.push_back({r.failedStep, r.result, 1.0, "why"});
        r.reason = r.failedStep.empty() ? "" : "why";
        records.push_back(r);
    }
    return records;
}

// "HOUR passed/failed/stopped" each, and "STEP count" each, one text each.
QString hoursText(const std::vector<HourCount>& hours) {
    QStringList parts;
    for (const HourCount& h : hours)
        parts << QString("%1 %2/%3/%4").arg(QString::fromStdString(h.hour)).arg(h.passed).arg(h.failed).arg(h.stopped);
    return parts.join(", ");
}

QString stepsText(const std::vector<StepCount>& steps) {
    QStringList parts;
    for (const StepCount& s : steps)
        parts << QString("%1 %2").arg(QString::fromStdString(s.step)).arg(s.count);
    return parts.join(", ");
}

}  // namespace

class TestRecordQueries : public QObject {
    Q_OBJECT

    PgCluster cluster_;
    QTemporaryDir dir_;
    QString home_;
    QString sqliteFile_;
    QString postgresUrl_;  // empty without a cluster

    static bool store(const QString& where) {
        std::string error, message;
        auto sink = openRecordSink(where.toStdString(), error);
        if (!sink) {
            qWarning("%s", error.c_str());
            return false;
        }
        bool stored = true;
        for (const UnitRecord& record : shiftRecords())
            stored = sink->store(record, message) && stored;
        sink->finish();
        return stored;
    }

private slots:
    void initTestCase() {
        home_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));  // the outbox's local file goes here
        sqliteFile_ = dir_.filePath("shift.sqlite");
        QVERIFY(store(sqliteFile_));
        if (cluster_.start()) {
            postgresUrl_ = cluster_.url();
            QVERIFY(store(postgresUrl_));
        } else {
            qWarning("%s", qPrintable(cluster_.why()));
        }
    }
    void cleanupTestCase() {
        QDir::setCurrent(home_);
        cluster_.end();
    }

    void counts_data() {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("failedOnly");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("steps");
        for (const bool postgres : {false, true}) {
            const QByteArray place = postgres ? "postgres: " : "sqlite: ";
            QTest::newRow(place + "all") << postgres << ""
                                         << "" << false
                                         << "2027-01-02T07:00Z 1/2/0, 2027-01-02T08:00Z 1/1/1, 2027-01-02T10:00Z 1/2/0"
                                         << "verify 3, flash 1, motion 1";
            QTest::newRow(place + "since the hour's edge")
                << postgres << "2027-01-02T08:00"
                << "" << false << "2027-01-02T08:00Z 1/1/1, 2027-01-02T10:00Z 1/2/0"
                << "verify 2, flash 1";
            QTest::newRow(place + "serial")
                << postgres << ""
                << "B" << false << "2027-01-02T07:00Z 0/1/0, 2027-01-02T08:00Z 0/0/1, 2027-01-02T10:00Z 1/1/0"
                << "flash 1, motion 1";
            QTest::newRow(place + "failed")
                << postgres << ""
                << "" << true << "2027-01-02T07:00Z 0/2/0, 2027-01-02T08:00Z 0/1/1, 2027-01-02T10:00Z 0/2/0"
                << "verify 3, flash 1, motion 1";
            QTest::newRow(place + "all filters") << postgres << "2027-01-02T07:59:59.999"
                                                 << "A" << true << "2027-01-02T08:00Z 0/1/0, 2027-01-02T10:00Z 0/1/0"
                                                 << "verify 2";
            QTest::newRow(place + "none") << postgres << "2027-01-03"
                                          << "" << false << ""
                                          << "";
        }
    }
    void counts() {
        QFETCH(bool, postgres);
        QFETCH(QString, since);
        QFETCH(QString, serial);
        QFETCH(bool, failedOnly);
        if (postgres && postgresUrl_.isEmpty())
            QSKIP(qPrintable(cluster_.why()));
        RecordFilter filter;
        if (!since.isEmpty())
            QVERIFY(parseRecordsDate(since.toStdString(), filter.since));
        filter.serial = serial.toStdString();
        filter.failedOnly = failedOnly;
        const std::string where = (postgres ? postgresUrl_ : sqliteFile_).toStdString();
        std::vector<HourCount> hours;
        std::vector<StepCount> steps;
        std::string error;
        QVERIFY2(unitsPerHour(where, filter, hours, error), error.c_str());
        QVERIFY2(failuresByStep(where, filter, steps, error), error.c_str());
        QTEST(hoursText(hours), "hours");
        QTEST(stepsText(steps), "steps");
    }

    // A place that holds no records is told apart from one with none that
    // pass: a missing file is an error, and nothing is made of it.
    void missingFileIsAnError() {
        const std::string missing = dir_.filePath("none.sqlite").toStdString();
        std::vector<HourCount> hours;
        std::vector<StepCount> steps;
        std::string error;
        QVERIFY(!unitsPerHour(missing, {}, hours, error));
        QVERIFY2(QString::fromStdString(error).contains("none.sqlite"), error.c_str());
        QVERIFY(!failuresByStep(missing, {}, steps, error));
        QVERIFY(!QFile::exists(QString::fromStdString(missing)));
    }
};

QTEST_GUILESS_MAIN(TestRecordQueries)
#include "test_record_queries.moc"
