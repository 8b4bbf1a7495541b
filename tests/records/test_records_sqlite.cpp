// The records in an SQLite file: every field kept, several processes
// writing one file at once, a committed record kept through a kill, the
// schema's version (a newer file refused and left as it is), and the texts
// the records command reads (dates, masked URLs).

#include "records/RecordSchema.h"
#include "records/RecordSink.h"
#include "tests/records/RecordSamples.h"
#include "tests/records/SqliteQuery.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace dravolt;

namespace {

// A writer process: `test_records_sqlite --write-records FILE TAG COUNT
// [--kill]` stores COUNT records tagged TAG, then exits, or with --kill
// kills itself the moment the last store returned.
int writeRecords(int argc, char** argv) {
    if (argc < 5)
        return 2;
    std::string error;
    auto sink = openRecordSink(argv[2], error);
    if (!sink) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int count = std::atoi(argv[4]);
    for (int unit = 1; unit <= count; ++unit) {
        std::string message;
        if (!sink->store(sampleRecord(argv[3], unit, unit % 4 == 0 ? "fail" : "pass"), message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
    }
    if (argc > 5 && std::string(argv[5]) == "--kill")
        std::raise(SIGKILL);
    return 0;
}

bool execSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<UnitRecord> listAll(const QString& path) {
    std::vector<UnitRecord> records;
    std::string error;
    if (!listRecords(path.toStdString(), {}, records, error))
        qWarning("%s", error.c_str());
    return records;
}

}  // namespace

class TestRecordsSqlite : public QObject {
    Q_OBJECT

private slots:
    // Every field of a record, its steps in order, texts with quotes and
    // non-ASCII letters, comes back as stored; the file keeps a write-ahead
    // log and says its schema's version.
    void everyFieldKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("records é.sqlite");
        std::string error;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        const UnitRecord passed = sampleRecord("a", 1);
        const UnitRecord failed = sampleRecord("a", 3, "fail");
        std::string message = "stale";
        QVERIFY2(sink->store(passed, message), message.c_str());
        QCOMPARE(message, std::string());
        QVERIFY2(sink->store(failed, message), message.c_str());
        const auto records = listAll(path);
        QCOMPARE(records.size(), std::size_t(2));
        compareRecords(records[0], passed);
        compareRecords(records[1], failed);
        QCOMPARE(queryValue(path, "PRAGMA journal_mode"), std::string("wal"));
        QCOMPARE(queryValue(path, "SELECT version FROM schema_version"), std::string("3"));
        QCOMPARE(queryValue(path, "SELECT count(*) FROM steps"), std::string("6"));
        QCOMPARE(queryValue(path, "SELECT driver_id IS NULL FROM units WHERE unit = 3"), std::string("1"));
    }

    // Three processes append to one new file at the same moment: every
    // record of each is there once.
    void processesWriteOneFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.sqlite");
        constexpr int kCount = 40;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const char* tag : {"p1", "p2", "p3"}) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writers.back()->start(QCoreApplication::applicationFilePath(),
                                  {"--write-records", path, tag, QString::number(kCount)});
        }
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(-1));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        const auto records = listAll(path);
        QCOMPARE(records.size(), std::size_t(3 * kCount));
        for (const char* tag : {"p1", "p2", "p3"})
            for (int unit = 1; unit <= kCount; ++unit) {
                int found = 0;
                for (const auto& record : records)
                    found += record.host == std::string("station-") + tag && record.unit == unit;
                QVERIFY2(found == 1, qPrintable(QString("%1 unit %2: %3 rows").arg(tag).arg(unit).arg(found)));
            }
        QCOMPARE(queryValue(path, "SELECT count(*) FROM steps"), std::to_string(3 * kCount * 3));
    }

    // The station's ports store through one sink from threads of their
    // own: every record is there once.
    void threadsShareOneSink() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ports.sqlite");
        std::string error;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        constexpr int kCount = 25;
        std::vector<std::string> failures(4);
        std::vector<std::thread> ports;
        for (int port = 0; port < 4; ++port)
            ports.emplace_back([&, port] {
                for (int unit = 1; unit <= kCount; ++unit) {
                    std::string message;
                    if (!sink->store(sampleRecord("t" + std::to_string(port), unit), message))
                        failures[static_cast<std::size_t>(port)] = message;
                }
            });
        for (auto& port : ports)
            port.join();
        for (const auto& failure : failures)
            QVERIFY2(failure.empty(), failure.c_str());
        QCOMPARE(queryValue(path, "SELECT count(DISTINCT host || unit) FROM units"), std::to_string(4 * kCount));
        QCOMPARE(queryValue(path, "SELECT count(*) FROM steps"), std::to_string(4 * kCount * 3));
    }

    // A process killed right after its store returned: the record is in the
    // file, whole, and the file opens again for the next writer.
    void committedRecordSurvivesKill() {
        QTemporaryDir dir;
        const QString path = dir.filePath("killed.sqlite");
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--write-records", path, "k", "5", "--kill"});
        QVERIFY(writer.waitForFinished(-1));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        auto records = listAll(path);
        QCOMPARE(records.size(), std::size_t(5));
        compareRecords(records[4], sampleRecord("k", 5));
        std::string error, message;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        QVERIFY2(sink->store(sampleRecord("k", 6), message), message.c_str());
        QCOMPARE(listAll(path).size(), std::size_t(6));
    }

    // The same unit twice (same host, port and start): refused with one
    // line, and nothing of the second is written, not even a step.
    void duplicateRefusedWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("twice.sqlite");
        std::string error, message;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        QVERIFY(sink->store(sampleRecord("d", 1), message));
        QVERIFY(!sink->store(sampleRecord("d", 1), message));
        QVERIFY2(message.find("UNIQUE") != std::string::npos, message.c_str());
        QVERIFY(message.find('\n') == std::string::npos);
        QCOMPARE(queryValue(path, "SELECT count(*) FROM units"), std::string("1"));
        QCOMPARE(queryValue(path, "SELECT count(*) FROM steps"), std::string("3"));
    }

    // Two units whose host, port and start agree (two PCs made from one
    // image, their clocks in step) are two records: their identifiers differ.
    void sameHostPortStartKeptApart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("twins.sqlite");
        std::string error, message;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        UnitRecord second = sampleRecord("t", 1);
        second.uuid = sampleUuid("t", 2);
        QVERIFY2(sink->store(sampleRecord("t", 1), message), message.c_str());
        QVERIFY2(sink->store(second, message), message.c_str());
        const auto records = listAll(path);
        QCOMPARE(records.size(), std::size_t(2));
        compareRecords(records[0], sampleRecord("t", 1));
        compareRecords(records[1], second);
    }

    // Files of the older versions, as the programs of those versions made
    // them: listed as they are (a unit of version 1 with the identifier made
    // of its host, port and start; the later columns empty); opened for
    // storing, brought up to this version in place, their units and steps
    // kept, the new columns NULL in the old rows; they take new records, and
    // the unit numbers go on after the highest the file's records hold.
    void olderFileBroughtUp_data() {
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<QByteArray>("unit");  // the row of units, from its uuid (a NULL one in version 1)
        QTest::addColumn<QString>("uuid");     // the unit's identifier once read
        const QByteArray columns =
            "started TEXT NOT NULL, ended TEXT NOT NULL, host TEXT NOT NULL, port TEXT NOT NULL, unit INTEGER NOT "
            "NULL, serial TEXT NOT NULL, driver_id INTEGER, version_before TEXT NOT NULL, version_after TEXT NOT "
            "NULL, firmware_name TEXT NOT NULL, firmware_sha256 TEXT NOT NULL, param_name TEXT NOT NULL, "
            "param_sha256 TEXT NOT NULL, result TEXT NOT NULL, failed_step TEXT NOT NULL, reason TEXT NOT NULL, "
            "program_version TEXT NOT NULL, waiting_for TEXT";
        const QByteArray steps =
            "CREATE TABLE steps (unit_id INTEGER NOT NULL REFERENCES units (id), position INTEGER NOT NULL, name "
            "TEXT NOT NULL, result TEXT NOT NULL, seconds REAL NOT NULL, reason TEXT NOT NULL, PRIMARY KEY (unit_id, "
            "position));";
        const QByteArray fields =
            "'2026-12-30T08:11:01.250Z', '2026-12-30T08:11:59.004Z', 'pc1', '/dev/ttyUSB0', "
            "41, 'SN-1', 7, '1.03', '1.04', 'fw.hex', 'aa', 'p.txt', 'bb', 'pass', '', '', "
            "'1.0', 'postgresql://line@db/records'";
        // The first 128 bits of the SHA-256 of the three, in the UUID's form.
        const QByteArray hex =
            QCryptographicHash::hash("pc1\n/dev/ttyUSB0\n2026-12-30T08:11:01.250Z", QCryptographicHash::Sha256).toHex();
        const QString legacy = hex.mid(0, 8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
                               hex.mid(20, 12);
        QCOMPARE(QString::fromStdString(records::legacyUnitId("pc1", "/dev/ttyUSB0", "2026-12-30T08:11:01.250Z")),
                 legacy);
        QTest::newRow("version 1") << "INSERT INTO schema_version VALUES (1); CREATE TABLE units (id INTEGER "
                                      "PRIMARY KEY, " +
                                          columns + ", UNIQUE (host, port, started));" + steps
                                   << "INSERT INTO units VALUES (7, " + fields + ");" << legacy;
        const QString uuid = "5b1f7c2a-93d4-4e8b-a1c6-0d2e3f4a5b6c";
        QTest::newRow("version 2") << "INSERT INTO schema_version VALUES (2); CREATE TABLE units (id INTEGER "
                                      "PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, " +
                                          columns + ", waiting_server TEXT, set_aside TEXT);" + steps +
                                          "CREATE INDEX units_started ON units (started);"
                                   << "INSERT INTO units VALUES (7, '" + uuid.toUtf8() + "', " + fields +
                                          ", NULL, NULL);"
                                   << uuid;
    }
    void olderFileBroughtUp() {
        QFETCH(QByteArray, schema);
        QFETCH(QByteArray, unit);
        QFETCH(QString, uuid);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sqlite");
        QVERIFY(execSql(path, ("CREATE TABLE schema_version (version INTEGER NOT NULL); " + schema + unit +
                               "INSERT INTO steps VALUES (7, 1, 'identity', 'pass', 0.5, '');")
                                  .constData()));
        const std::string expected = uuid.toStdString();
        const QByteArray before = fileBytes(path);
        auto old = listAll(path);
        QCOMPARE(old.size(), std::size_t(1));
        QCOMPARE(old[0].uuid, expected);
        QCOMPARE(old[0].unit, 41);
        QCOMPARE(old[0].recipeName, std::string());
        QVERIFY(!old[0].motionSpeed);
        QCOMPARE(fileBytes(path), before);

        std::string error, message;
        auto sink = openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        QCOMPARE(queryValue(path, "SELECT version FROM schema_version"), std::string("3"));
        QCOMPARE(queryValue(path, "SELECT uuid || ' ' || id || ' ' || waiting_for FROM units"),
                 expected + " 7 postgresql://line@db/records");
        QCOMPARE(queryValue(path,
                            "SELECT count(*) FROM units WHERE operator IS NULL AND recipe_name IS NULL AND "
                            "recipe_sha256 IS NULL AND motion_speed IS NULL AND pulse_error IS NULL AND "
                            "bus_voltage IS NULL"),
                 std::string("1"));
        QVERIFY2(sink->store(sampleRecord("u", 1), message), message.c_str());
        const auto records = listAll(path);
        QCOMPARE(records.size(), std::size_t(2));
        QCOMPARE(records[0].uuid, expected);
        QCOMPARE(records[0].steps.size(), std::size_t(1));
        QCOMPARE(records[0].steps[0].name, std::string("identity"));
        compareRecords(records[1], sampleRecord("u", 1));
        int number = 0;
        QVERIFY2(sink->takeUnitNumber("pc1", number, message), message.c_str());
        QCOMPARE(number, 42);
    }

    // Unit numbers: one count per station PC, on across sinks (runs), each
    // number once when two connections (two ports, two processes) take
    // them at once, and past a number a record holds.
    void unitNumbersGoOn() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("numbers.sqlite").toStdString();
        std::string error;
        auto first = openRecordSink(path, error);
        auto second = openRecordSink(path, error);
        QVERIFY2(first && second, error.c_str());
        constexpr int kEach = 40;
        std::vector<int> taken[2];
        std::atomic<bool> failed{false};
        std::thread threads[2];
        RecordSink* sinks[] = {first.get(), second.get()};
        for (int t = 0; t < 2; ++t)
            threads[t] = std::thread([&, t] {
                std::string message;
                for (int i = 0; i < kEach; ++i) {
                    int number = 0;
                    if (!sinks[t]->takeUnitNumber("pc1", number, message))
                        failed = true;
                    taken[t].push_back(number);
                }
            });
        for (auto& thread : threads)
            thread.join();
        QVERIFY(!failed);
        std::vector<int> all = taken[0];
        all.insert(all.end(), taken[1].begin(), taken[1].end());
        std::sort(all.begin(), all.end());
        std::vector<int> expected(2 * kEach);
        std::iota(expected.begin(), expected.end(), 1);
        QCOMPARE(all, expected);

        std::string message;
        int number = 0;
        QVERIFY2(first->takeUnitNumber("pc2", number, message), message.c_str());
        QCOMPARE(number, 1);  // another PC's count
        first.reset();
        second.reset();
        auto later = openRecordSink(path, error);
        QVERIFY2(later, error.c_str());
        QVERIFY2(later->takeUnitNumber("pc1", number, message), message.c_str());
        QCOMPARE(number, 2 * kEach + 1);
        UnitRecord far = sampleRecord("n", 500);
        far.host = "pc1";
        QVERIFY2(later->store(far, message), message.c_str());
        QVERIFY2(later->takeUnitNumber("pc1", number, message), message.c_str());
        QCOMPARE(number, 501);
    }

    // Files this program must not write into: refused with one line naming
    // the file, and left byte for byte as they were (a newer schema's file
    // is not even switched to the write-ahead log).
    void foreignFilesRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("said");
        QTest::newRow("newer schema") << "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                                         "INSERT INTO schema_version VALUES (4);"
                                         "CREATE TABLE units (id INTEGER PRIMARY KEY, future TEXT);"
                                      << "holds records of a newer dravolt (schema version 4, this one knows up to "
                                         "3): it is left as it is";
        QTest::newRow("another program's file") << "CREATE TABLE customers (name TEXT)"
                                                << "is not a dravolt records file (it has tables but no "
                                                   "schema_version)";
        QTest::newRow("empty version table") << "CREATE TABLE schema_version (version INTEGER NOT NULL)"
                                             << "is not a dravolt records file (its schema_version table is empty)";
    }
    void foreignFilesRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath("foreign.sqlite");
        QVERIFY(execSql(path, sql.toUtf8().constData()));
        const QByteArray before = fileBytes(path);
        std::string error;
        QVERIFY(!openRecordSink(path.toStdString(), error));
        QCOMPARE(QString::fromStdString(error), path + " " + said);
        std::vector<UnitRecord> records;
        QVERIFY(!listRecords(path.toStdString(), {}, records, error));
        QCOMPARE(QString::fromStdString(error), path + " " + said);
        QCOMPARE(fileBytes(path), before);
        QVERIFY(!QFile::exists(path + "-wal"));
    }

    // Listing never makes a file.
    void missingFileListedAsError() {
        QTemporaryDir dir;
        const QString path = dir.filePath("none.sqlite");
        std::vector<UnitRecord> records;
        std::string error;
        QVERIFY(!listRecords(path.toStdString(), {}, records, error));
        QCOMPARE(QString::fromStdString(error),
                 path + ": no records file here: no station has written records there yet");
        QVERIFY(!QFile::exists(path));
    }

    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");  // empty: refused
        QTest::newRow("date") << "2026-12-31"
                              << "2026-12-31";
        QTest::newRow("minute") << "2026-12-31T02:15"
                                << "2026-12-31T02:15";
        QTest::newRow("second, Z") << "2026-12-31T02:15:07Z"
                                   << "2026-12-31T02:15:07";
        QTest::newRow("fraction") << "2026-12-31t02:15:07.5"
                                  << "2026-12-31T02:15:07.5";
        QTest::newRow("leap day") << "2028-02-29"
                                  << "2028-02-29";
        QTest::newRow("no leap day") << "2027-02-29"
                                     << "";
        QTest::newRow("century no leap") << "2100-02-29"
                                         << "";
        QTest::newRow("month 13") << "2026-13-01"
                                  << "";
        QTest::newRow("day 31 of April") << "2026-04-31"
                                         << "";
        QTest::newRow("hour 24") << "2026-12-31T24:00"
                                 << "";
        QTest::newRow("minute 60") << "2026-12-31T23:60"
                                   << "";
        QTest::newRow("hour only") << "2026-12-31T02"
                                   << "";
        QTest::newRow("Z after a date") << "2026-12-31Z"
                                        << "";
        QTest::newRow("short year") << "26-12-31"
                                    << "";
        QTest::newRow("slashes") << "2026/12/31"
                                 << "";
        QTest::newRow("empty fraction") << "2026-12-31T02:15:07."
                                        << "";
        QTest::newRow("words") << "yesterday"
                               << "";
        QTest::newRow("trailing text") << "2026-12-31 02:15"
                                       << "";
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        std::string out;
        QCOMPARE(parseRecordsDate(text.toStdString(), out), !normalized.isEmpty());
        if (!normalized.isEmpty())
            QCOMPARE(QString::fromStdString(out), normalized);
    }

    void masked_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "postgresql://line:s3cr%40t@db.local:5432/records"
                                           << "postgresql://line:***@db.local:5432/records";
        QTest::newRow("parameter") << "postgres://line@db/records?sslmode=require&password=x&application_name=a"
                                   << "postgres://line@db/records?sslmode=require&password=***&application_name=a";
        QTest::newRow("no password") << "postgresql://line@db/records"
                                     << "postgresql://line@db/records";
        QTest::newRow("port but no user") << "postgresql://db:5432/records"
                                          << "postgresql://db:5432/records";
        QTest::newRow("a file") << "a:b@c.sqlite"
                                << "a:b@c.sqlite";
        QTest::newRow("password holds ?") << "postgresql://station:se?cret@127.0.0.1:25432/dravolt"
                                          << "postgresql://station:***@127.0.0.1:25432/dravolt";
        QTest::newRow("password holds /") << "postgresql://station:se/cret@127.0.0.1:25432/dravolt"
                                          << "postgresql://station:***@127.0.0.1:25432/dravolt";
        QTest::newRow("password holds @") << "postgresql://station:p@ss@db/records"
                                          << "postgresql://station:***@db/records";
        QTest::newRow("parameter and user part") << "postgresql://station:one@db/records?password=two"
                                                 << "postgresql://station:***@db/records?password=***";
        QTest::newRow("conninfo") << "host=db user=station password=secret dbname=records"
                                  << "host=db user=station password=*** dbname=records";
        QTest::newRow("conninfo, quoted") << "host=db password = 'se cr\\'et' dbname=records"
                                          << "host=db password = *** dbname=records";
        QTest::newRow("conninfo, first") << "password=abc host=db"
                                         << "password=*** host=db";
        QTest::newRow("conninfo, no password") << "host=db dbname=records"
                                               << "host=db dbname=records";
    }
    void masked() {
        QFETCH(QString, place);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(maskedPlace(place.toStdString())), shown);
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--write-records")
        return writeRecords(argc, argv);
    QCoreApplication app(argc, argv);
    TestRecordsSqlite test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_records_sqlite.moc"
