// dravolt records on a fixture file: the filters, the three formats (CSV
// quoted where it must be, JSON through a parser), the default file in the
// working folder, and the refusals (a bad date, a missing or newer file).

#include "tests/records/RecordFixture.h"
#include "tests/support/CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

class TestCliRecords : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file_;

    // The bytes the command line writes to stdout, unchanged.
    static QByteArray rawOutput(const QStringList& arguments) {
        QProcess cli;
        startDravolt(cli, arguments);
        if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
            qWarning("dravolt %s: exit %d", qPrintable(arguments.join(' ')), cli.exitCode());
        return cli.readAllStandardOutput();
    }

    CliResult records(const QStringList& arguments) {
        return runDravolt(QStringList{"records", "--records", file_} + arguments);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath("line.sqlite");
        QVERIFY(storeFixture(file_.toStdString()));
    }

    // Which units each filter lists (by the unit column of the CSV), oldest
    // first.
    void filters_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("units");
        QTest::newRow("all") << QStringList{} << "1 2 3 4 5";
        QTest::newRow("since a date") << QStringList{"--since", "2026-12-30"} << "2 3 4 5";
        QTest::newRow("since a minute") << QStringList{"--since", "2026-12-30T08:15"} << "3 4 5";
        QTest::newRow("since the very millisecond") << QStringList{"--since", "2026-12-30T08:15:30.500Z"} << "3 4 5";
        QTest::newRow("since just after") << QStringList{"--since", "2026-12-30T08:15:30.501"} << "4 5";
        QTest::newRow("since midnight, Z") << QStringList{"--since=2026-12-31T00:00:00Z"} << "4 5";
        QTest::newRow("since after all") << QStringList{"--since", "2027-01-01"} << "";
        QTest::newRow("serial") << QStringList{"--serial", "A100"} << "1 5";
        QTest::newRow("serial part") << QStringList{"--serial", "A10"} << "1 2 5";
        QTest::newRow("serial with quotes") << QStringList{"--serial", "\"rev 2\""} << "3";
        QTest::newRow("serial no wildcard") << QStringList{"--serial", "A%"} << "";
        QTest::newRow("serial quote") << QStringList{"--serial", "'"} << "";
        QTest::newRow("failed") << QStringList{"--failed"} << "2 3";
        QTest::newRow("failed since") << QStringList{"--failed", "--since", "2026-12-30T08:10"} << "3";
        QTest::newRow("failed serial") << QStringList{"--failed", "--serial", "A100"} << "";
    }
    void filters() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, units);
        const CliResult run = records(arguments + QStringList{"--format", "csv"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.isEmpty());
        QVERIFY(run.out[0].startsWith("uuid,started,ended,host,port,unit,serial,"));
        QStringList listed;
        for (int i = 1; i < run.out.size(); ++i)
            listed << run.out[i].section(',', 5, 5);
        QCOMPARE(listed.join(' '), units);
    }

    // Every field in CSV, quoted where a comma or a quote is in it.
    void csvRows() {
        const CliResult run = records({"--format", "csv", "--failed"});
        QCOMPARE(run.exitCode, 0);
        const QString f(64, 'f'), c(64, 'c'), e(64, 'e');
        QCOMPARE(run.out,
                 QStringList(
                     {"uuid,started,ended,host,port,unit,serial,driver_id,version_before,version_after,"
                      "firmware_name,firmware_sha256,param_name,param_sha256,result,failed_step,reason,"
                      "program_version,steps,operator,recipe_name,recipe_sha256,motion_speed,pulse_error,bus_voltage",
                      "2f0c6a1e-7b3d-4c59-9e21-000000000002,2026-12-30T08:00:00.000Z,2026-12-30T08:00:59.000Z,line1-pc,"
                      "/dev/ttyUSB0,2,A101,7,1.03,,"
                      "drive-1.04.hex," +
                          f + ",customer.txt," + c +
                          ",fail,identity,\"version 1.03, not 1.04\",1.0.0.4,flash pass 12.5; identity fail 0.25,"
                          "Ana,line1.ini," +
                          e + ",,,",
                      "2f0c6a1e-7b3d-4c59-9e21-000000000003,2026-12-30T08:15:30.500Z,2026-12-30T08:15:59.500Z,line1-pc,"
                      "/dev/ttyUSB0,3,"
                      "\"B7, \"\"rev 2\"\"\",,1.03,,drive-1.04.hex," +
                          f + ",customer.txt," + c +
                          ",stopped,download,stopped by the user,1.0.0.4,"
                          "flash pass 12.5; identity pass 0.25; download stopped 1.75,,line1.ini," +
                          e + ",,,"}));
    }

    // A cell a spreadsheet would run as a formula is written as text: a
    // quote mark before it, inside the cell's quotes. Numbers of ours stay
    // numbers; other cells are untouched.
    void csvFormulaCells_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("cell");
        QTest::newRow("=") << "=HYPERLINK(\"http://x\")"
                           << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("+") << "+1+2"
                           << "\"'+1+2\"";
        QTest::newRow("-") << "-2+3"
                           << "\"'-2+3\"";
        QTest::newRow("@") << "@SUM(A1)"
                           << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\t=1"
                             << "\"'\t=1\"";
        // The carriage return itself is written escaped, as every control
        // character of outside text that dravolt prints.
        QTest::newRow("carriage return") << "\r=1"
                                         << "\"'\\x0d=1\"";
        QTest::newRow("inside") << "A=1"
                                << "A=1";
        QTest::newRow("plain") << "SN-7"
                               << "SN-7";
    }
    void csvFormulaCells() {
        QFETCH(QString, serial);
        QFETCH(QString, cell);
        QTemporaryDir here;
        const QString path = here.filePath("formula.sqlite");
        std::string error, message;
        auto sink = dravolt::openRecordSink(path.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        dravolt::UnitRecord record = fixtureRecords()[0];
        record.serial = serial.toStdString();
        record.driverId = -1;
        QVERIFY2(sink->store(record, message), message.c_str());
        const QString line =
            QString::fromUtf8(rawOutput({"records", "--records", path, "--format", "csv"})).section('\n', 1, 1);
        const QString prefix = QString::fromStdString(record.uuid + "," + record.started + "," + record.ended +
                                                      ",line1-pc,/dev/ttyUSB0,1,");
        QVERIFY2(line.startsWith(prefix + cell + ",,1.03,"), qPrintable(line));
    }

    // Bytes that are not UTF-8 and control characters in a field (an older
    // file's, written before serial numbers were checked): the JSON is still
    // valid, the bytes shown as U+FFFD and the controls escaped.
    void jsonOddBytes_data() {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("read");
        QTest::newRow("latin-1 byte") << QByteArray("SN-\xe9-1") << QString("SN-\uFFFD-1");
        QTest::newRow("cut sequence") << QByteArray("SN-\xe2\x82") << QString("SN-\uFFFD\uFFFD");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QString("\uFFFD\uFFFD");
        QTest::newRow("escape sequence") << QByteArray("\x1b[31mSN") << QString("\x1b[31mSN");
        QTest::newRow("DEL and C1") << QByteArray("A\x7f\xc2\x9b") << QString("A\x7f\u009b");
        QTest::newRow("line separator") << QByteArray("A\xe2\x80\xa8") << QString("A\u2028");
        QTest::newRow("Chinese") << QByteArray("\xe9\xa9\xb1\xe5\x8a\xa8") << QString("\u9a71\u52a8");
    }
    void jsonOddBytes() {
        QFETCH(QByteArray, serial);
        QFETCH(QString, read);
        QTemporaryDir here;
        const QString path = here.filePath("odd.sqlite");
        QVERIFY(storeFixture(path.toStdString()));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "UPDATE units SET serial = ?1 WHERE unit = 1", -1, &update, nullptr),
                 SQLITE_OK);
        sqlite3_bind_blob(update, 1, serial.constData(), int(serial.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        sqlite3_close(db);
        const QByteArray bytes = rawOutput({"records", "--records", path, "--format", "json"});
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        QVERIFY2(!utf8.hasError(), bytes.constData());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(doc.object()["records"].toArray()[0].toObject()["serial"].toString(), read);
        for (char c = 0; c < 0x20; ++c)
            QVERIFY(c == '\n' || !bytes.contains(c));
    }

    // One JSON document: every field, the steps with their reasons, a
    // driver ID never read as null.
    void jsonDocument() {
        const CliResult run = records({"--format", "json", "--serial", "rev"});
        QCOMPARE(run.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(run.out.join('\n').toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray list = doc.object()["records"].toArray();
        QCOMPARE(list.size(), 1);
        const QJsonObject r = list[0].toObject();
        QCOMPARE(r["serial"].toString(), QString("B7, \"rev 2\""));
        QCOMPARE(r["unit"].toInt(), 3);
        QVERIFY(r["driver_id"].isNull());
        QCOMPARE(r["result"].toString(), QString("stopped"));
        QCOMPARE(r["failed_step"].toString(), QString("download"));
        QCOMPARE(r["firmware_sha256"].toString(), QString(64, 'f'));
        QCOMPARE(r["program_version"].toString(), QString("1.0.0.4"));
        // No operator given and no jog: null, not an empty text or a zero.
        QVERIFY(r["operator"].isNull());
        QCOMPARE(r["recipe_name"].toString(), QString("line1.ini"));
        QCOMPARE(r["recipe_sha256"].toString(), QString(64, 'e'));
        for (const char* measured : {"motion_speed", "pulse_error", "bus_voltage"})
            QVERIFY2(r[measured].isNull(), measured);
        const QJsonObject passed = QJsonDocument::fromJson(
                                       records({"--format", "json", "--serial", "A100"}).out.join("").toUtf8())
                                       .object()["records"]
                                       .toArray()[0]
                                       .toObject();
        QCOMPARE(passed["operator"].toString(), QString("Ana"));
        QCOMPARE(passed["motion_speed"].toInt(), 199);
        QCOMPARE(passed["pulse_error"].toInt(), -2);
        QCOMPARE(passed["bus_voltage"].toDouble(), 24.05);
        const QJsonArray steps = r["steps"].toArray();
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps[2].toObject()["name"].toString(), QString("download"));
        QCOMPARE(steps[2].toObject()["seconds"].toDouble(), 1.75);
        QCOMPARE(steps[2].toObject()["reason"].toString(), QString("stopped by the user"));
        QCOMPARE(QJsonDocument::fromJson(records({"--format", "json", "--since", "2030-01-01"}).out.join("").toUtf8())
                     .object()["records"]
                     .toArray()
                     .size(),
                 0);
    }

    // The table, aligned, in the default file of the working folder.
    void tableInWorkingFolder() {
        QTemporaryDir here;
        QVERIFY(QFile::copy(file_, here.filePath("dravolt-records.sqlite")));
        const CliResult run = runDravolt({"records", "--failed"}, {}, QProcessEnvironment::systemEnvironment(),
                                         here.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
                 QStringList({"started                   host      port          unit  serial       driver_id  "
                              "version_before  version_after  result   failed_step  reason                  "
                              "operator  recipe_name  motion_speed  pulse_error  bus_voltage",
                              "2026-12-30T08:00:00.000Z  line1-pc  /dev/ttyUSB0     2  A101                 7  "
                              "1.03                           fail     identity     version 1.03, not 1.04  "
                              "Ana       line1.ini",
                              "2026-12-30T08:15:30.500Z  line1-pc  /dev/ttyUSB0     3  B7, \"rev 2\"             "
                              "1.03                           stopped  download     stopped by the user               "
                              "line1.ini"}));
        const CliResult none = runDravolt({"records", "--serial", "Z9"}, {}, QProcessEnvironment::systemEnvironment(),
                                          here.path());
        QCOMPARE(none.exitCode, 0);
        QVERIFY(none.out.isEmpty());
        QCOMPARE(none.err, QString("no records match in dravolt-records.sqlite\n"));
    }

    // A usage error: one line, exit 2, before any file is opened.
    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("month 13") << QStringList{"--since", "2026-13-01"}
                                  << "dravolt: --since is a date (2026-12-31) or a UTC date and time "
                                     "(2026-12-31T08:00), not 2026-13-01 (see dravolt --help)\n";
        QTest::newRow("30 February") << QStringList{"--since", "2026-02-30"}
                                     << "dravolt: --since is a date (2026-12-31) or a UTC date and time "
                                        "(2026-12-31T08:00), not 2026-02-30 (see dravolt --help)\n";
        QTest::newRow("format") << QStringList{"--format", "xml"}
                                << "dravolt: --format is table, csv or json, not xml (see dravolt --help)\n";
        QTest::newRow("argument") << QStringList{"extra"}
                                  << "dravolt: usage: dravolt records [--records FILE|URL] [--since DATE] "
                                     "[--serial TEXT] [--failed] [--waiting] [--format table|csv|json] (see dravolt "
                                     "--help)\n";
        QTest::newRow("waiting, filtered") << QStringList{"--waiting", "--failed"}
                                           << "dravolt: --waiting lists every record that waits; --since, --serial "
                                              "and --failed do not apply to it (see dravolt --help)\n";
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const CliResult run = runDravolt(QStringList{"records", "--records", dir_.filePath("never.sqlite")} +
                                         arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err, said);
        QVERIFY(!QFile::exists(dir_.filePath("never.sqlite")));
    }

    // Files that cannot be listed: one line, exit 4, the file left alone.
    void unreadable() {
        const QString missing = dir_.filePath("missing.sqlite");
        CliResult run = runDravolt({"records", "--records", missing});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err, missing +
                              ": no records file here: no station has written records there yet (name the station's "
                              "records with --records FILE|URL)\n");
        QVERIFY(!QFile::exists(missing));

        const QString newer = dir_.filePath("newer.sqlite");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(newer.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE schema_version (version INTEGER NOT NULL); "
                              "INSERT INTO schema_version VALUES (7)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        run = runDravolt({"records", "--records", newer});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err, newer +
                              " holds records of a newer dravolt (schema version 7, this one knows up to 3): it is "
                              "left as it is\n");
    }
};

QTEST_GUILESS_MAIN(TestCliRecords)
#include "test_cli_records.moc"
