// dravolt station writing its records to PostgreSQL, on a throw-away cluster
// of the test's own and a simulated drive: a unit's row and steps reach the
// database; with the server stopped the next unit still passes, its record
// kept in the local file and the station saying so; with the server back
// the next run sends it, once. The password is never shown.

#include "tests/records/PgCluster.h"
#include "tests/support/CliRun.h"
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
    }
    void cleanupTestCase() { cluster_.end(); }

    void unitsReachTheDatabaseOnceThroughAnOutage() {
        // The identity check alone: a whole unit in well under a second.
        const QString recipe = dir_.filePath("identity.ini");
        QFile file(recipe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[drive]\nversion = 1.04\ndriver-id = 1\n");
        file.close();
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
        QVERIFY2(first.out.filter(port + ": ").filter("record").isEmpty(), qPrintable(first.out.join('\n')));
        QVERIFY(!QFile::exists(dir_.filePath("dravolt-records.sqlite")));  // never needed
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
        QVERIFY2(second.out.contains(port + " PASS unit 1"), qPrintable(second.out.join('\n')));
        const QStringList kept = second.out.filter(
            port + ": record kept in dravolt-records.sqlite; the database is out of reach: ");
        QVERIFY2(kept.size() == 1 && kept[0].startsWith(port + ": record kept"), qPrintable(second.out.join('\n')));
        const QList<QJsonObject> waiting = listed(dir_.filePath("dravolt-records.sqlite"));
        QCOMPARE(waiting.size(), 1);
        const QString secondStarted = waiting[0]["started"].toString();
        QVERIFY(firstStarted < secondStarted);

        QVERIFY(cluster_.startServer());
        const CliResult third = station();
        checkMasked(third);
        QCOMPARE(third.exitCode, 0);
        QVERIFY2(third.out.contains(port + " PASS unit 1"), qPrintable(third.out.join('\n')));
        QVERIFY2(third.out.contains(port + ": sent 1 waiting record to " + masked), qPrintable(third.out.join('\n')));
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
};

QTEST_GUILESS_MAIN(TestStationPostgres)
#include "test_station_postgres.moc"
