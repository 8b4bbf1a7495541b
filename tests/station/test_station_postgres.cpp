// dravolt station writing its records to PostgreSQL, on a throw-away cluster
// of the test's own and a simulated drive: a unit's row and steps reach the
// database; with the server stopped the next unit still passes, its record
// kept in the local file and the station saying so; with the server back
// the next run sends it, once. A connection that goes quiet in the middle of
// a record's insert (a proxy that stops forwarding) holds nothing up: the
// record is in the local file before it is sent, so a kill loses nothing,
// and SIGTERM ends the station at once. The password is never shown.

#include "tests/records/PgCluster.h"
#include "tests/support/CliRun.h"
#include "tests/support/QuietProxy.h"
#include "tests/support/StationProcess.h"
#include "tests/support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestStationPostgres : public QObject {
    Q_OBJECT

    PgCluster cluster_;
    QTemporaryDir dir_;
    QString recipe_;

    // A new database on the cluster, made with psql.
    void database(const QString& name) {
        QProcess psql;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PGPASSWORD", cluster_.password());
        psql.setProcessEnvironment(environment);
        psql.start("psql", {"-h", "127.0.0.1", "-p", QString::number(cluster_.port()), "-U", cluster_.user(), "-d",
                            "postgres", "-qc", "CREATE DATABASE " + name});
        if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
            qWarning("psql: %s", psql.readAllStandardError().constData());
    }

    // The records `dravolt records` lists from `where`, as JSON objects.
    QList<QJsonObject> listed(const QString& where) {
        const CliResult run = runDravolt({"records", "--records", where, "--format", "json"}, {},
                                         QProcessEnvironment::systemEnvironment(), dir_.path());
        if (run.exitCode != 0) {
            qWarning("dravolt records: exit %d: %s", run.exitCode, qPrintable(run.err));
            return {};
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out.join('\n').toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning("dravolt records: not JSON: %s", qPrintable(error.errorString()));
        QList<QJsonObject> records;
        for (const QJsonValue& record : document.object()["records"].toArray())
            records << record.toObject();
        return records;
    }

    static QStringList stepsOf(const QJsonObject& record) {
        QStringList list;
        for (const QJsonValue& step : record["steps"].toArray())
            list << step["name"].toString() + " " + step["result"].toString();
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        if (!cluster_.start())
            QSKIP(qPrintable(cluster_.why()));
        // The identity check alone: a whole unit in well under a second.
        recipe_ = dir_.filePath("identity.ini");
        QFile file(recipe_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[drive]\nversion = 1.04\ndriver-id = 1\n");
    }
    void cleanupTestCase() { cluster_.end(); }

    void unitsReachTheDatabaseOnceThroughAnOutage() {
        const QString recipe = recipe_;
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString port = sim.deviceName();
        const QString url = cluster_.url();
        const QString masked = cluster_.maskedUrl("postgres");
        const auto station = [&] {
            return runDravolt({"--port", "PORT", "station", recipe, "--once", "--records", url}, port,
                              QProcessEnvironment::systemEnvironment(), dir_.path());
        };
        const auto checkMasked = [&](const CliResult& run) {
            const QString all = run.out.join('\n') + '\n' + run.err;
            QVERIFY2(!all.contains(cluster_.password()), qPrintable(all));
        };

        const CliResult first = station();
        checkMasked(first);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.out.contains(port + " PASS unit 1"), qPrintable(first.out.join('\n')));
        QVERIFY2(first.out.filter("record").isEmpty(), qPrintable(first.out.join('\n')));
        QCOMPARE(listed(dir_.filePath("dravolt-records.sqlite")).size(), 1);  // kept here first, always
        QList<QJsonObject> rows = listed(url);
        QCOMPARE(rows.size(), 1);
        const QString firstStarted = rows[0]["started"].toString();
        QCOMPARE(rows[0]["port"].toString(), port);
        QCOMPARE(rows[0]["result"].toString(), QString("pass"));
        QCOMPARE(rows[0]["driver_id"].toInt(), 1);
        QCOMPARE(stepsOf(rows[0]), QStringList{"identity pass"});

        QVERIFY(cluster_.stopServer());
        const CliResult second = station();
        checkMasked(second);
        QCOMPARE(second.exitCode, 0);
        // The numbers go on from the local file's, with the database out of reach.
        QVERIFY2(second.out.contains(port + " PASS unit 2"), qPrintable(second.out.join('\n')));
        const QStringList kept = second.out.filter(
            port + ": record of unit 2 kept in dravolt-records.sqlite; the database is out of reach: ");
        QVERIFY2(kept.size() == 1 && kept[0].startsWith(port + ": record"), qPrintable(second.out.join('\n')));
        QVERIFY2(second.out.contains("1 record wait in dravolt-records.sqlite for " + masked +
                                     "; a later run sends them (`dravolt records --waiting` lists them)"),
                 qPrintable(second.out.join('\n')));
        const QList<QJsonObject> local = listed(dir_.filePath("dravolt-records.sqlite"));
        QCOMPARE(local.size(), 2);
        const QString secondStarted = local[1]["started"].toString();
        QVERIFY(firstStarted < secondStarted);

        QVERIFY(cluster_.startServer());
        const CliResult third = station();
        checkMasked(third);
        QCOMPARE(third.exitCode, 0);
        QVERIFY2(third.out.contains(port + " PASS unit 3"), qPrintable(third.out.join('\n')));
        QVERIFY2(third.out.contains("sent 1 waiting record to " + masked), qPrintable(third.out.join('\n')));
        rows = listed(url);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]["started"].toString(), firstStarted);
        QCOMPARE(rows[1]["started"].toString(), secondStarted);
        QVERIFY(secondStarted < rows[2]["started"].toString());
        for (const QJsonObject& row : rows) {
            QCOMPARE(row["result"].toString(), QString("pass"));
            QCOMPARE(stepsOf(row), QStringList{"identity pass"});
        }

        // Once sent, never again: a fourth run sends nothing.
        const CliResult fourth = station();
        QCOMPARE(fourth.exitCode, 0);
        QVERIFY2(fourth.out.filter("waiting record").isEmpty(), qPrintable(fourth.out.join('\n')));
        QCOMPARE(listed(url).size(), 4);
    }

    // The database's connection goes quiet at the insert of unit 1's record
    // (the deadline is long: only a stop ends the wait). The unit's record is
    // in the local file already, and the next unit runs and passes meanwhile;
    // SIGTERM ends the station at once, saying the records wait, and a kill
    // loses nothing either. The next run, the connection good again, sends
    // them.
    void quietDatabaseAfterAUnit_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void quietDatabaseAfterAUnit() {
        QFETCH(int, signal);
        const QString name = QString("quiet_%1").arg(signal);
        database(name);
        QuietProxy proxy(cluster_.port());
        QVERIFY(proxy.port() != 0);
        const QString url = QString("postgresql://%1:%2@127.0.0.1:%3/%4?connect_timeout=3600")
                                .arg(cluster_.user(), cluster_.password())
                                .arg(proxy.port())
                                .arg(name);
        const QString folder = dir_.filePath(name);
        QVERIFY(QDir().mkpath(folder));
        const QString local = folder + "/dravolt-records.sqlite";
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString port = sim.deviceName();

        proxy.quietAt("INSERT INTO units");
        {
            Station station({"--port", port, "station", recipe_, "--records", url}, folder);
            QVERIFY2(station.until(port + " PASS unit 1"), qPrintable(station.lines.join('\n')));
            QVERIFY(proxy.waitQuiet());
            // The line goes on while the database is quiet: the drive
            // unplugged, the next one plugged in and passed.
            QCOMPARE(sim.command("fault no-reply"), QString("ok"));
            QVERIFY2(station.until(port + ": waiting for a drive", true), qPrintable(station.lines.join('\n')));
            QCOMPARE(sim.command("fault none"), QString("ok"));
            QCOMPARE(sim.command("restart"), QString("ok"));
            // Another drive: its parameter set differs from the one that went.
            QCOMPARE(sim.command(QString("set 27 %1").arg(sim.get(27) + 1)), QString("ok"));
            QVERIFY2(station.until(port + " PASS unit 2"), qPrintable(station.lines.join('\n')));
            const CliResult waiting = runDravolt({"records", "--records", local, "--waiting", "--format", "csv"});
            QCOMPARE(waiting.exitCode, 0);
            QCOMPARE(waiting.out.size(), 3);
            QVERIFY2(waiting.out[1].contains("," + port + ",1,"), qPrintable(waiting.out[1]));
            QVERIFY2(waiting.out[2].contains("," + port + ",2,"), qPrintable(waiting.out[2]));
            station.signal(signal);
            const int exit = station.finish();
            const QString out = station.lines.join('\n');
            QVERIFY2(!out.contains(cluster_.password()), qPrintable(out));
            if (signal == SIGTERM) {
                QCOMPARE(exit, 0);
                QVERIFY2(station.lines.contains(port + ": record of unit 1 kept in dravolt-records.sqlite; the run was "
                                                       "stopped before it was sent"),
                         qPrintable(out));
                QVERIFY2(station.lines.contains(port + ": record of unit 2 kept in dravolt-records.sqlite; the run was "
                                                       "stopped before it was sent"),
                         qPrintable(out));
                QVERIFY2(!station.lines.filter("2 records wait in dravolt-records.sqlite for ").isEmpty(),
                         qPrintable(out));
            } else {
                QCOMPARE(exit, -1);
            }
        }
        QCOMPARE(listed(local).size(), 2);
        QCOMPARE(listed(cluster_.url(name)).size(), 0);

        proxy.forward();
        const CliResult next = runDravolt({"--port", "PORT", "station", recipe_, "--once", "--records", url}, port,
                                          QProcessEnvironment::systemEnvironment(), folder);
        QCOMPARE(next.exitCode, 0);
        const QString masked = QString("postgresql://%1:***@127.0.0.1:%2/%3?connect_timeout=3600")
                                   .arg(cluster_.user())
                                   .arg(proxy.port())
                                   .arg(name);
        QVERIFY2(next.out.contains("sent 2 waiting records to " + masked), qPrintable(next.out.join('\n')));
        QCOMPARE(listed(cluster_.url(name)).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestStationPostgres)
#include "test_station_postgres.moc"
