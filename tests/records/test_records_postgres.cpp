// The records in PostgreSQL, on a throw-away cluster of the test's own: the
// same rows as the SQLite file (`dravolt records` lists both alike), the
// schema made when missing, versioned and brought up from version 1; every
// record committed in the local file first and sent from there, kept while
// the server is down or quiet and sent once when it is back (at the next
// store and at a sink's start, never twice, however the URL names the
// database); a record the database refuses set aside without holding back
// the others; units told apart by their identifiers; the password never
// shown.

#include "records/RecordSchema.h"
#include "records/RecordSink.h"
#include "tests/records/PgCluster.h"
#include "tests/records/RecordFixture.h"
#include "tests/records/RecordSamples.h"
#include "tests/records/SqliteQuery.h"
#include "tests/support/CliRun.h"
#include "tests/support/QuietProxy.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>

using namespace dravolt;

namespace {

// The first value of a query on the database of `url` ("" for none; "ERROR
// ..." when it failed).
QString pgValue(const QString& url, const QString& sql) {
    PGconn* conn = PQconnectdb(url.toUtf8().constData());
    QString value;
    if (PQstatus(conn) != CONNECTION_OK) {
        value = "ERROR " + QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            value = "ERROR " + QString::fromUtf8(PQresultErrorMessage(result));
        else if (PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

QString sqliteValue(const QString& path, const char* sql) { return QString::fromStdString(queryValue(path, sql)); }

bool sqliteExec(const QString& path, const QByteArray& sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// What a sink says from its sending thread, collected.
class Said {
public:
    SinkContext context(const std::atomic<bool>* running = nullptr) {
        return {[this](const std::string& line) {
                    std::lock_guard hold(lock_);
                    lines_ << QString::fromStdString(line);
                },
                running};
    }
    QStringList take() {
        std::lock_guard hold(lock_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex lock_;
    QStringList lines_;
};

}  // namespace

class TestRecordsPostgres : public QObject {
    Q_OBJECT

    PgCluster cluster_;
    QTemporaryDir dir_;
    QString home_;

    // A new database for one test; its URL.
    QString database(const QString& name) {
        const QString created = pgValue(cluster_.url(), "CREATE DATABASE " + name);
        if (!created.isEmpty())
            qWarning("%s", qPrintable(created));
        return cluster_.url(name);
    }

    // No text holds the password.
    void checkMasked(const QStringList& lines) {
        for (const QString& line : lines)
            QVERIFY2(!line.contains(cluster_.password()), qPrintable(line));
    }

    // Stores the records through a new sink and waits for them to be sent;
    // what the sink said.
    QStringList storeAndFinish(const QString& url, const std::vector<UnitRecord>& records) {
        Said said;
        std::string error, message;
        auto sink = openRecordSink(url.toStdString(), error, said.context());
        if (!sink) {
            qWarning("%s", error.c_str());
            return {"no sink: " + QString::fromStdString(error)};
        }
        for (const auto& record : records)
            if (!sink->store(record, message))
                qWarning("%s", message.c_str());
        sink->finish();
        return said.take();
    }

    static QString waitingCount() {
        return sqliteValue("dravolt-records.sqlite", "SELECT count(*) FROM units WHERE waiting_for IS NOT NULL");
    }

private slots:
    void initTestCase() {
        home_ = QDir::currentPath();
        if (!cluster_.start())
            QSKIP(qPrintable(cluster_.why()));
    }
    void cleanupTestCase() {
        QDir::setCurrent(home_);
        cluster_.end();
    }
    // Each test (each row) in a folder of its own: the local file is the
    // working folder's dravolt-records.sqlite.
    void init() {
        const QString row = QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        const QString folder = dir_.filePath(QTest::currentTestFunction() + (row.isEmpty() ? "" : "-" + row));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
    }

    // The fixture written through PostgreSQL and through an SQLite file
    // lists alike with every filter and format; the schema was made, with
    // its version; the local file holds every record, none waiting.
    void sameRowsAsTheFile_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("all, csv") << QStringList{"--format", "csv"};
        QTest::newRow("all, json") << QStringList{"--format", "json"};
        QTest::newRow("table") << QStringList{};
        QTest::newRow("since, failed") << QStringList{"--since", "2026-12-30T08:10", "--failed", "--format", "csv"};
        QTest::newRow("serial with quotes") << QStringList{"--serial", "\"rev", "--format", "json"};
        QTest::newRow("serial part") << QStringList{"--serial", "A10", "--format", "csv"};
        QTest::newRow("none") << QStringList{"--serial", "%", "--format", "csv"};
    }
    void sameRowsAsTheFile() {
        QFETCH(QStringList, arguments);
        static QString url, file;
        if (url.isEmpty()) {
            url = database("same_rows");
            file = QDir::current().filePath("fixture.sqlite");
            const QStringList said = storeAndFinish(url, fixtureRecords());
            QCOMPARE(said, QStringList());
            QVERIFY(storeFixture("fixture.sqlite"));
            QCOMPARE(pgValue(url, "SELECT version FROM schema_version"), QString("3"));
            QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("11"));
            QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT count(*) FROM units"), QString("5"));
            QCOMPARE(waitingCount(), QString("0"));
        }
        const CliResult fromPg = runDravolt(QStringList{"records", "--records", url} + arguments);
        const CliResult fromFile = runDravolt(QStringList{"records", "--records", file} + arguments);
        QCOMPARE(fromPg.exitCode, 0);
        QCOMPARE(fromFile.exitCode, 0);
        QCOMPARE(fromPg.out, fromFile.out);
        QVERIFY(!fromPg.out.join('\n').contains(cluster_.password()));
    }

    // The server stops: the records wait in the local file, marked for the
    // database, each said once; it starts again: the next sink sends them
    // first, each once, and says so.
    void keptWhileDownThenSentOnce() {
        const QString url = database("outage");
        const QString masked = cluster_.maskedUrl("outage");
        QCOMPARE(storeAndFinish(url, {sampleRecord("o", 1)}), QStringList());

        QVERIFY(cluster_.stopServer());
        QStringList said = storeAndFinish(url, {sampleRecord("o", 2), sampleRecord("o", 3, "fail")});
        checkMasked(said);
        QCOMPARE(said.size(), 3);
        for (int i : {0, 1})
            QVERIFY2(said[i].startsWith(QString::fromStdString(sampleRecord("o", 2 + i).port) + ": record of unit " +
                                        QString::number(2 + i) +
                                        " kept in dravolt-records.sqlite; the database is out of reach: "),
                     qPrintable(said[i]));
        QCOMPARE(said[2], "2 records wait in dravolt-records.sqlite for " + masked +
                              "; a later run sends them (`dravolt records --waiting` lists them)");
        QCOMPARE(waitingCount(), QString("2"));
        QCOMPARE(sqliteValue("dravolt-records.sqlite",
                             "SELECT DISTINCT waiting_for FROM units WHERE waiting_for IS "
                             "NOT NULL"),
                 cluster_.plainUrl("outage"));
        const CliResult down = runDravolt({"records", "--records", url});
        QCOMPARE(down.exitCode, 4);
        QVERIFY2(down.err.startsWith(masked + ": the database is out of reach: "), qPrintable(down.err));
        QVERIFY(!down.err.contains(cluster_.password()));
        const CliResult waiting = runDravolt({"records", "--records", url, "--waiting", "--format", "csv"});
        QCOMPARE(waiting.exitCode, 0);
        QCOMPARE(waiting.out.size(), 3);
        QVERIFY2(waiting.out[1].endsWith("," + cluster_.plainUrl("outage") + ","), qPrintable(waiting.out[1]));

        QVERIFY(cluster_.startServer());
        said = storeAndFinish(url, {sampleRecord("o", 4)});
        QCOMPARE(said, QStringList{"sent 2 waiting records to " + masked});
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 3 4"));
        QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("12"));
        QCOMPARE(waitingCount(), QString("0"));
        std::vector<UnitRecord> listed;
        std::string error;
        QVERIFY2(listRecords(url.toStdString(), {}, listed, error), error.c_str());
        QCOMPARE(listed.size(), std::size_t(4));
        compareRecords(listed[2], sampleRecord("o", 3, "fail"));
        QCOMPARE(storeAndFinish(url, {sampleRecord("o", 5)}), QStringList());
    }

    // A record whose mark was lost (the program ended between the send and
    // the mark) is not written again: the same unit sent a second time is no
    // error. A different record under an identifier the database holds (from
    // another PC) is refused, said and set aside there; in the file that
    // already holds it, it is not kept, said.
    void sentTwiceSkippedCollisionSaid() {
        const QString url = database("twice");
        QCOMPARE(storeAndFinish(url, {sampleRecord("r", 1), sampleRecord("r", 2)}), QStringList());
        UnitRecord other = sampleRecord("x", 3);
        other.uuid = sampleRecord("r", 1).uuid;
        {
            std::string error, message;
            auto sink = openRecordSink(url.toStdString(), error);
            QVERIFY2(sink, error.c_str());
            QVERIFY(!sink->store(other, message));
            QVERIFY2(QString::fromStdString(message).contains("UNIQUE constraint failed: units.uuid"), message.c_str());
        }
        QVERIFY(sqliteExec("dravolt-records.sqlite", "UPDATE units SET waiting_for = '" +
                                                         cluster_.plainUrl("twice").toUtf8() + "' WHERE unit = 2"));
        QCOMPARE(storeAndFinish(url, {sampleRecord("r", 4)}),
                 QStringList{"sent 1 waiting record to " + cluster_.maskedUrl("twice")});

        QVERIFY(QDir().mkpath("other-pc") && QDir::setCurrent("other-pc"));
        QCOMPARE(storeAndFinish(url, {other}),
                 QStringList{QString::fromStdString(other.port) +
                             ": record of unit 3 set aside in dravolt-records.sqlite: the database refused it: a "
                             "different record holds the unit identifier " +
                             QString::fromStdString(other.uuid) +
                             " there (host station-r, port /dev/ttyUSB1, started " +
                             QString::fromStdString(sampleRecord("r", 1).started) + ")"});
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 4"));
        QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("9"));
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT unit FROM units WHERE set_aside IS NOT NULL"),
                 QString("3"));
    }

    // Two stations whose PCs share a host name, on the same port, starting
    // a unit in the same millisecond: two units, two rows.
    void sameHostPortStartTwoRows() {
        const QString url = database("twins");
        UnitRecord second = sampleRecord("t", 1);
        second.uuid = sampleUuid("t", 2);
        second.serial = "the other PC's unit";
        QVERIFY(QDir().mkpath("a") && QDir().mkpath("b"));
        QVERIFY(QDir::setCurrent("a"));
        QCOMPARE(storeAndFinish(url, {sampleRecord("t", 1)}), QStringList());
        QVERIFY(QDir::setCurrent("../b"));
        QCOMPARE(storeAndFinish(url, {second}), QStringList());
        QCOMPARE(pgValue(url, "SELECT count(DISTINCT uuid) || ' ' || count(DISTINCT (host, port, started)) FROM units"),
                 QString("2 1"));
        QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("6"));
    }

    // A record the database refuses (a byte that is not UTF-8, written past
    // the station's checks) is set aside with the reason, once, and never
    // holds back the records after it; `records --waiting` lists it.
    void refusedRecordSetAside() {
        const QString url = database("refusing");
        UnitRecord bad = sampleRecord("b", 1);
        bad.serial = "SN-\xff-1";
        QStringList said = storeAndFinish(url, {bad, sampleRecord("b", 2)});
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith(QString::fromStdString(bad.port) +
                                    ": record of unit 1 set aside in dravolt-records.sqlite: the database refused it: "
                                    "ERROR: invalid byte sequence for encoding \"UTF8\""),
                 qPrintable(said[0]));
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ') FROM units"), QString("2"));
        QCOMPARE(storeAndFinish(url, {sampleRecord("b", 3)}), QStringList());
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("2 3"));

        const CliResult waiting = runDravolt({"records", "--waiting"});
        QCOMPARE(waiting.exitCode, 0);
        QCOMPARE(waiting.out.size(), 2);
        QVERIFY2(waiting.out[0].startsWith("started "), qPrintable(waiting.out[0]));
        QVERIFY2(waiting.out[1].contains(cluster_.plainUrl("refusing") + "  ERROR: invalid byte sequence"),
                 qPrintable(waiting.out[1]));
    }

    // Waiting records reach their database however a later run names it,
    // once the server was reached and said what it is: here the same
    // database as localhost, the user and password from the environment.
    // A record marked while the server was never reached waits for its
    // URL's place, and a run that names the database otherwise says so.
    void waitingFollowTheServerNotTheUrl() {
        const QString url = database("spelt");
        const QString other = QString("postgresql://localhost:%1/spelt").arg(cluster_.port());
        {
            Said said;
            std::string error, message;
            auto sink = openRecordSink(url.toStdString(), error, said.context());
            QVERIFY2(sink, error.c_str());
            QVERIFY(sink->store(sampleRecord("s", 1), message));
            sink->finish();
        }
        // The server known: a record stored while it is down waits for it.
        Said said;
        std::string error, message;
        auto sink = openRecordSink(url.toStdString(), error, said.context());
        QVERIFY2(sink, error.c_str());
        QVERIFY(cluster_.stopServer());
        QVERIFY(sink->store(sampleRecord("s", 2), message));
        sink->finish();
        sink.reset();
        // Never reached: one waits for the URL's place only.
        QCOMPARE(storeAndFinish(url, {sampleRecord("s", 3)}).size(), 3);
        QVERIFY(cluster_.startServer());

        qputenv("PGUSER", cluster_.user().toUtf8());
        qputenv("PGPASSWORD", cluster_.password().toUtf8());
        const QStringList sent = storeAndFinish(other, {sampleRecord("s", 4)});
        qunsetenv("PGUSER");
        qunsetenv("PGPASSWORD");
        QCOMPARE(sent, QStringList({"1 record in dravolt-records.sqlite wait for " + cluster_.plainUrl("spelt") +
                                        ", not this database (" + other + "); `dravolt records --waiting` lists them",
                                    "sent 1 waiting record to " + other}));
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 4"));
        QCOMPARE(storeAndFinish(url, {sampleRecord("s", 5)}),
                 QStringList{"sent 1 waiting record to " + cluster_.maskedUrl("spelt")});
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 3 4 5"));
    }

    // A connection that goes quiet in the middle of a record's insert (a
    // proxy that stops forwarding): store() returns at once, the record is
    // in the local file, and finish() gives up at the call's deadline (the
    // URL's connect_timeout) or at once on a stop request.
    void quietConnectionBounded_data() {
        QTest::addColumn<bool>("stopRequested");
        QTest::newRow("deadline") << false;
        QTest::newRow("stop request") << true;
    }
    void quietConnectionBounded() {
        QFETCH(bool, stopRequested);
        static int run = 0;
        const QString name = QString("quiet%1").arg(++run);
        database(name);
        QuietProxy proxy(cluster_.port());
        QVERIFY(proxy.port() != 0);
        const QString url = QString("postgresql://%1:%2@127.0.0.1:%3/%4?connect_timeout=%5")
                                .arg(cluster_.user(), cluster_.password())
                                .arg(proxy.port())
                                .arg(name)
                                .arg(stopRequested ? 600 : 1);
        std::atomic<bool> running{true};
        Said said;
        std::string error, message;
        auto sink = openRecordSink(url.toStdString(), error, said.context(&running));
        QVERIFY2(sink, error.c_str());
        proxy.quietAt("INSERT INTO units");
        QVERIFY(sink->store(sampleRecord("q", 1), message));
        QVERIFY(proxy.waitQuiet());
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT unit FROM units WHERE waiting_for IS NOT NULL"),
                 QString("1"));
        QVERIFY(sink->store(sampleRecord("q", 2), message));  // the quiet send holds no store back
        if (stopRequested)
            running = false;
        sink->finish();
        const QStringList lines = said.take();
        checkMasked(lines);
        QCOMPARE(lines.size(), 3);
        const QString why = stopRequested ? "the run was stopped before it was sent"
                                          : "the database is out of reach: no answer within 1 s";
        QCOMPARE(lines[0], QString::fromStdString(sampleRecord("q", 1).port) +
                               ": record of unit 1 kept in dravolt-records.sqlite; " + why);
        QVERIFY2(lines[2].startsWith("2 records wait in dravolt-records.sqlite for "), qPrintable(lines[2]));
        QCOMPARE(waitingCount(), QString("2"));
        QCOMPARE(pgValue(cluster_.url(name), "SELECT count(*) FROM units"), QString("0"));
    }

    // A server that takes the connection and never answers its start (the
    // proxy quiet at the startup message): the sink opens, the attempt to
    // connect ends at the deadline, and the record waits.
    void quietConnectBounded() {
        database("quiet_start");
        QuietProxy proxy(cluster_.port());
        QVERIFY(proxy.port() != 0);
        proxy.quietAt("quiet_start");  // the startup message names the database
        const QString url = QString("postgresql://%1:%2@127.0.0.1:%3/quiet_start?connect_timeout=1")
                                .arg(cluster_.user(), cluster_.password())
                                .arg(proxy.port());
        const QStringList said = storeAndFinish(url, {sampleRecord("c", 1)});
        QVERIFY(proxy.waitQuiet(0));
        checkMasked(said);
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0], QString::fromStdString(sampleRecord("c", 1).port) +
                              ": record of unit 1 kept in dravolt-records.sqlite; the database is out of reach: no "
                              "connection within 1 s");
        QCOMPARE(waitingCount(), QString("1"));
    }

    // A database of a newer schema: refused with one line, by the sink and
    // by the records command, and left as it is.
    void newerSchemaRefused() {
        const QString url = database("newer");
        QCOMPARE(pgValue(url,
                         "CREATE TABLE schema_version (version integer NOT NULL); "
                         "INSERT INTO schema_version VALUES (4)"),
                 QString());
        const QString said = cluster_.maskedUrl("newer") +
                             " holds records of a newer dravolt (schema version 4, this one knows up to 3): it is left "
                             "as it is";
        std::string error;
        QVERIFY(!openRecordSink(url.toStdString(), error));
        QCOMPARE(QString::fromStdString(error), said);
        const CliResult run = runDravolt({"records", "--records", url});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err, said + "\n");
        QCOMPARE(pgValue(url, "SELECT to_regclass('units') IS NULL"), QString("t"));
    }

    // Databases of the older versions, as those programs made them: listed
    // as they are, brought up by a station's sink, each unit of version 1
    // given the identifier the station PC's file gives it (so that a
    // version-1 record that still waits there is known as the unit already
    // sent), the new columns NULL in the old rows; new records take them.
    void olderDatabaseBroughtUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("uuid");  // the old unit's identifier once read
        const QString columns =
            "started text NOT NULL, ended text NOT NULL, host text NOT NULL, port text NOT NULL, unit integer NOT "
            "NULL, serial text NOT NULL, driver_id integer, version_before text NOT NULL, version_after text NOT "
            "NULL, firmware_name text NOT NULL, firmware_sha256 text NOT NULL, param_name text NOT NULL, param_sha256 "
            "text NOT NULL, result text NOT NULL, failed_step text NOT NULL, reason text NOT NULL, program_version "
            "text NOT NULL";
        const QString steps =
            "CREATE TABLE steps (unit_id bigint NOT NULL REFERENCES units (id), position integer NOT NULL, name text "
            "NOT NULL, result text NOT NULL, seconds double precision NOT NULL, reason text NOT NULL, PRIMARY KEY "
            "(unit_id, position));";
        const QString insert =
            "INSERT INTO units (%1started, ended, host, port, unit, serial, driver_id, "
            "version_before, version_after, firmware_name, firmware_sha256, param_name, "
            "param_sha256, result, failed_step, reason, program_version) VALUES (%2"
            "'2026-12-30T08:11:01.250Z', '2026-12-30T08:11:59.004Z', 'pc1', '/dev/ttyUSB0', 1, "
            "'SN-1', 7, '1.03', '1.04', 'fw.hex', 'aa', 'p.txt', 'bb', 'pass', '', '', '1.0')";
        const QString id = ", id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
        QTest::newRow("version 1") << "old_one"
                                   << "INSERT INTO schema_version VALUES (1); CREATE TABLE units (" + id.mid(2) + ", " +
                                          columns + ", UNIQUE (host, port, started));" + steps + insert.arg("", "")
                                   << QString::fromStdString(
                                          records::legacyUnitId("pc1", "/dev/ttyUSB0", "2026-12-30T08:11:01.250Z"));
        const QString uuid = "5b1f7c2a-93d4-4e8b-a1c6-0d2e3f4a5b6c";
        QTest::newRow("version 2") << "old_two"
                                   << "INSERT INTO schema_version VALUES (2); CREATE TABLE units (" + id.mid(2) + ", " +
                                          columns + ", uuid text NOT NULL UNIQUE);" + steps +
                                          "CREATE INDEX units_started ON units (started);" +
                                          insert.arg("uuid, ", "'" + uuid + "', ")
                                   << uuid;
    }
    void olderDatabaseBroughtUp() {
        QFETCH(QString, name);
        QFETCH(QString, schema);
        QFETCH(QString, uuid);
        const QString url = database(name);
        QCOMPARE(pgValue(url, "CREATE TABLE schema_version (version integer NOT NULL); " + schema), QString());
        const QString version = pgValue(url, "SELECT version FROM schema_version");
        const CliResult listed = runDravolt({"records", "--records", url, "--format", "csv"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out.size(), 2);
        QVERIFY2(listed.out[1].startsWith(uuid + ",2026-12-30T08:11:01.250Z,"), qPrintable(listed.out[1]));
        QVERIFY2(listed.out[1].endsWith(",1.0,,,,,,,"), qPrintable(listed.out[1]));  // no steps, no later fields
        QCOMPARE(pgValue(url, "SELECT version FROM schema_version"), version);

        UnitRecord again = sampleRecord("v", 9);
        QCOMPARE(storeAndFinish(url, {again}), QStringList());
        QCOMPARE(pgValue(url, "SELECT version FROM schema_version"), QString("3"));
        QCOMPARE(pgValue(url, "SELECT uuid FROM units WHERE unit = 1"), uuid);
        QCOMPARE(pgValue(url, "SELECT count(*) FROM units"), QString("2"));
        QCOMPARE(pgValue(url,
                         "SELECT count(*) FROM units WHERE operator IS NULL AND recipe_name IS NULL AND "
                         "recipe_sha256 IS NULL AND motion_speed IS NULL AND pulse_error IS NULL AND bus_voltage IS "
                         "NULL"),
                 QString("1"));
        std::vector<UnitRecord> records;
        std::string error;
        QVERIFY2(listRecords(url.toStdString(), {}, records, error), error.c_str());
        QCOMPARE(records.size(), std::size_t(2));
        compareRecords(records[1], again);
    }

    // Listing a database no station has written to yet: no records, and
    // no tables made by the listing.
    void emptyDatabaseListed() {
        const QString url = database("empty");
        const CliResult run = runDravolt({"records", "--records", url});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err, "no records in " + cluster_.maskedUrl("empty") + "\n");
        QCOMPARE(pgValue(url, "SELECT to_regclass('schema_version') IS NULL"), QString("t"));
    }

    // Places libpq cannot read, or reads otherwise than written, and
    // libpq's own error texts: one line, the password masked in every form.
    // A connection string is PostgreSQL, never a file named after it.
    void passwordNeverShown_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shown");  // how the error line starts
        QTest::addColumn<QString>("secret");
        QTest::newRow("malformed") << "postgresql://line:secret@[::1/records"
                                   << "postgresql://line:***@[::1/records: not a PostgreSQL connection URL: "
                                   << "secret";
        QTest::newRow("? in the password") << "postgresql://station:se?cret@127.0.0.1:1/dravolt?connect_timeout=1"
                                           << "postgresql://station:***@127.0.0.1:1/dravolt?connect_timeout=1: "
                                           << "se?cret";
        QTest::newRow("/ in the password") << "postgresql://station:se/cret@127.0.0.1:1/dravolt"
                                           << "postgresql://station:***@127.0.0.1:1/dravolt: not a PostgreSQL "
                                              "connection URL: "
                                           << "cret";
        QTest::newRow("@ in the password") << "postgresql://station:p@ss@127.0.0.1:1/dravolt"
                                           << "postgresql://station:***@127.0.0.1:1/dravolt: not a PostgreSQL "
                                              "connection URL: "
                                           << "ss@";
        QTest::newRow("conninfo") << "host=127.0.0.1 port=1 user=station password=hunter2 connect_timeout=1"
                                  << "host=127.0.0.1 port=1 user=station password=*** connect_timeout=1: "
                                  << "hunter2";
        QTest::newRow("conninfo, bad keyword") << "host=127.0.0.1 colour=blue password=hunter2"
                                               << "host=127.0.0.1 colour=blue password=***: not a PostgreSQL "
                                                  "connection URL: "
                                               << "hunter2";
    }
    void passwordNeverShown() {
        QFETCH(QString, place);
        QFETCH(QString, shown);
        QFETCH(QString, secret);
        Said said;
        std::string error, message;
        auto sink = openRecordSink(place.toStdString(), error, said.context());
        QStringList lines{QString::fromStdString(error)};
        if (sink) {
            QVERIFY(sink->store(sampleRecord("p", 1), message));
            sink->finish();
            lines = said.take();
            QVERIFY(!lines.isEmpty());
            QVERIFY2(lines.last().contains(shown.chopped(2)), qPrintable(lines.join('\n')));
        } else {
            QVERIFY2(lines[0].startsWith(shown), qPrintable(lines[0]));
        }
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            QVERIFY(!line.contains('\n'));
        }
        const CliResult listed = runDravolt({"records", "--records", place});
        QCOMPARE(listed.exitCode, 4);
        QVERIFY2(listed.err.startsWith(shown.section(": ", 0, 0)), qPrintable(listed.err));
        QVERIFY2(!listed.err.contains(secret), qPrintable(listed.err));
        QVERIFY(!QFile::exists(place));
    }
};

QTEST_GUILESS_MAIN(TestRecordsPostgres)
#include "test_records_postgres.moc"
