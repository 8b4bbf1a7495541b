// The records in PostgreSQL, on a throw-away cluster of the test's own: the
// same rows as the SQLite file (`dravolt records` lists both alike), the
// schema made when missing and versioned, a record kept in the local file
// while the server is down and sent once when it is back (at the next store
// and at a sink's start, never twice), and the password never shown.

#include "records/RecordSink.h"
#include "tests/records/PgCluster.h"
#include "tests/records/RecordFixture.h"
#include "tests/records/RecordSamples.h"
#include "tests/records/SqliteQuery.h"
#include "tests/support/CliRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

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

    // The sink's message never holds the password.
    void checkMasked(const std::string& text) {
        QVERIFY2(!QString::fromStdString(text).contains(cluster_.password()), text.c_str());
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
    // Each test in a folder of its own: the local file is the working
    // folder's dravolt-records.sqlite.
    void init() {
        const QString folder = dir_.filePath(QTest::currentTestFunction());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
    }

    // The fixture written through PostgreSQL and through an SQLite file
    // lists alike with every filter and format; the schema was made, with
    // its version; no local file was needed.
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
        static QString url;
        if (url.isEmpty()) {
            url = database("same_rows");
            std::string message = "stale";
            QVERIFY(storeFixture(url.toStdString(), &message));
            QCOMPARE(message, std::string());
            QVERIFY(storeFixture("fixture.sqlite"));
            QCOMPARE(pgValue(url, "SELECT version FROM schema_version"), QString("1"));
            QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("11"));
            QVERIFY(!QFile::exists("dravolt-records.sqlite"));
        }
        const CliResult fromPg = runDravolt(QStringList{"records", "--records", url} + arguments);
        const CliResult fromFile = runDravolt(
            QStringList{"records", "--records", dir_.filePath("sameRowsAsTheFile/fixture.sqlite")} + arguments);
        QCOMPARE(fromPg.exitCode, 0);
        QCOMPARE(fromFile.exitCode, 0);
        QCOMPARE(fromPg.out, fromFile.out);
        QVERIFY(!fromPg.out.join('\n').contains(cluster_.password()));
    }

    // The server stops: the records are kept in the local file, marked for
    // the database, and the sink says so; it starts again: the next store
    // sends them first, each once.
    void keptWhileDownThenSentOnce() {
        const QString url = database("outage");
        const QString masked = cluster_.maskedUrl("outage");
        std::string error, message;
        auto sink = openRecordSink(url.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        QVERIFY2(sink->store(sampleRecord("o", 1), message), message.c_str());
        QCOMPARE(message, std::string());

        QVERIFY(cluster_.stopServer());
        for (int unit : {2, 3}) {
            QVERIFY2(sink->store(sampleRecord("o", unit, unit == 3 ? "fail" : "pass"), message), message.c_str());
            QVERIFY2(QString::fromStdString(message).startsWith(
                         "record kept in dravolt-records.sqlite; the database is out of reach: "),
                     message.c_str());
            QVERIFY(message.find('\n') == std::string::npos);
            checkMasked(message);
        }
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT count(*) FROM units WHERE waiting_for IS NOT NULL"),
                 QString("2"));
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT DISTINCT waiting_for FROM units"),
                 cluster_.plainUrl("outage"));
        const CliResult down = runDravolt({"records", "--records", url});
        QCOMPARE(down.exitCode, 4);
        QVERIFY2(down.err.startsWith(masked + ": the database is out of reach: "), qPrintable(down.err));
        QVERIFY(!down.err.contains(cluster_.password()));

        QVERIFY(cluster_.startServer());
        QVERIFY2(sink->store(sampleRecord("o", 4), message), message.c_str());
        QCOMPARE(QString::fromStdString(message), "sent 2 waiting records to " + masked);
        QCOMPARE(pgValue(url, "SELECT count(*) FROM units"), QString("4"));
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 3 4"));
        QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("12"));
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT count(*) FROM units WHERE waiting_for IS NOT NULL"),
                 QString("0"));
        std::vector<UnitRecord> listed;
        QVERIFY2(listRecords(url.toStdString(), {}, listed, error), error.c_str());
        QCOMPARE(listed.size(), std::size_t(4));
        compareRecords(listed[2], sampleRecord("o", 3, "fail"));
        QVERIFY2(sink->store(sampleRecord("o", 5), message), message.c_str());
        QCOMPARE(message, std::string());
    }

    // A record left waiting by a station that ended is sent by the next
    // one at its start, also when that one names the database without the
    // password (PGPASSWORD holds it); one marked waiting although the
    // database has it (the program ended between the send and the mark) is
    // not written again.
    void sentAtStartNeverTwice() {
        const QString url = database("restart");
        const QString masked = cluster_.maskedUrl("restart");
        std::string error, message;
        {
            auto sink = openRecordSink(url.toStdString(), error);
            QVERIFY2(sink, error.c_str());
            QVERIFY(sink->store(sampleRecord("r", 1), message));
            QVERIFY(cluster_.stopServer());
            QVERIFY(sink->store(sampleRecord("r", 2), message));
            QVERIFY2(QString::fromStdString(message).startsWith("record kept in dravolt-records.sqlite"),
                     message.c_str());
            QVERIFY(cluster_.startServer());
        }
        {
            qputenv("PGPASSWORD", cluster_.password().toUtf8());
            auto sink = openRecordSink(cluster_.plainUrl("restart").toStdString(), error);
            qunsetenv("PGPASSWORD");
            QVERIFY2(sink, error.c_str());
            QCOMPARE(pgValue(url, "SELECT count(*) FROM units"), QString("2"));
            QVERIFY(sink->store(sampleRecord("r", 3), message));
            QCOMPARE(QString::fromStdString(message), "sent 1 waiting record to " + cluster_.plainUrl("restart"));
        }
        // Unit 2 reached the database, but its mark is lost.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open("dravolt-records.sqlite", &db), SQLITE_OK);
        const QByteArray mark = "UPDATE units SET waiting_for = '" + cluster_.plainUrl("restart").toUtf8() + "'";
        QCOMPARE(sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        auto sink = openRecordSink(url.toStdString(), error);
        QVERIFY2(sink, error.c_str());
        QVERIFY(sink->store(sampleRecord("r", 4), message));
        QCOMPARE(QString::fromStdString(message), "sent 1 waiting record to " + masked);
        QCOMPARE(pgValue(url, "SELECT string_agg(unit::text, ' ' ORDER BY unit) FROM units"), QString("1 2 3 4"));
        QCOMPARE(pgValue(url, "SELECT count(*) FROM steps"), QString("12"));
        QCOMPARE(sqliteValue("dravolt-records.sqlite", "SELECT count(*) FROM units WHERE waiting_for IS NOT NULL"),
                 QString("0"));
    }

    // A database of a newer schema: refused with one line, by the sink and
    // by the records command, and left as it is.
    void newerSchemaRefused() {
        const QString url = database("newer");
        QCOMPARE(pgValue(url,
                         "CREATE TABLE schema_version (version integer NOT NULL); "
                         "INSERT INTO schema_version VALUES (3)"),
                 QString());
        const QString said = cluster_.maskedUrl("newer") +
                             " holds records of a newer dravolt (schema version 3, this one knows up to 1): it is left "
                             "as it is";
        std::string error;
        QVERIFY(!openRecordSink(url.toStdString(), error));
        QCOMPARE(QString::fromStdString(error), said);
        const CliResult run = runDravolt({"records", "--records", url});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err, said + "\n");
        QCOMPARE(pgValue(url, "SELECT to_regclass('units') IS NULL"), QString("t"));
        QVERIFY(!QFile::exists("dravolt-records.sqlite"));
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

    // A URL libpq cannot read: one line, the password masked, nothing kept.
    void malformedUrl() {
        std::string error;
        QVERIFY(!openRecordSink("postgresql://line:secret@[::1/records", error));
        QVERIFY2(QString::fromStdString(error).startsWith(
                     "postgresql://line:***@[::1/records: not a PostgreSQL connection URL: "),
                 error.c_str());
        QVERIFY(error.find("secret") == std::string::npos);
        QVERIFY(error.find('\n') == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestRecordsPostgres)
#include "test_records_postgres.moc"
