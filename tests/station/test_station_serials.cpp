// The serial number typed or scanned at `dravolt station --ask-serial` is
// checked where it enters: one that is not UTF-8 or holds a control
// character (an escape sequence from a scanner, a stray byte of another
// code page) is refused with the reason and asked for again; the next good
// one is the unit's, in its record.

#include "tests/support/CliRun.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestStationSerials : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString recipe_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        recipe_ = dir_.filePath("identity.ini");
        QFile file(recipe_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[drive]\nversion = 1.04\ndriver-id = 1\n");
    }

    void refusedAndAskedAgain_data() {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("escape sequence") << QByteArray("SN\x1b[31m-1") << "character 3 is a control character (U+001B)";
        QTest::newRow("tab inside") << QByteArray("SN\t1") << "character 3 is a control character (U+0009)";
        QTest::newRow("DEL") << QByteArray("SN-1\x7f") << "character 5 is a control character (U+007F)";
        QTest::newRow("C1 control") << QByteArray("SN-\xc2\x9b") << "character 4 is a control character (U+009B)";
        QTest::newRow("Latin-1 byte") << QByteArray("SN-\xe9") << "byte 4 (0xe9) is not UTF-8";
        QTest::newRow("cut sequence") << QByteArray("\xe2\x82-1") << "byte 1 (0xe2) is not UTF-8";
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "byte 1 (0xc0) is not UTF-8";
        QTest::newRow("surrogate") << QByteArray("A\xed\xa0\x80") << "byte 2 (0xed) is not UTF-8";
    }
    void refusedAndAskedAgain() {
        QFETCH(QByteArray, typed);
        QFETCH(QString, reason);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString port = sim.deviceName();
        const QString file = dir_.filePath(QString("serials-%1.sqlite").arg(QTest::currentDataTag()));
        Station station({"--port", port, "station", recipe_, "--once", "--ask-serial", "--records", file}, dir_.path());
        const QString asked = port + ": serial number of the next unit?";
        QVERIFY2(station.until(asked), qPrintable(station.lines.join('\n')));
        station.process.write(typed + "\n");
        QVERIFY2(station.until(port + ": serial number refused: " + reason + "; type it again"),
                 qPrintable(station.lines.join('\n')));
        QVERIFY2(station.until(asked), qPrintable(station.lines.join('\n')));
        station.process.write("SN-0042 \xe9\xa9\xb1\xe5\x8a\xa8\n");  // Chinese is plain text
        QCOMPARE(station.finish(), 0);
        QVERIFY2(station.lines.contains(port + " PASS unit 1"), qPrintable(station.lines.join('\n')));

        const CliResult listed = runDravolt({"records", "--records", file, "--format", "json"});
        QCOMPARE(listed.exitCode, 0);
        const QJsonArray records =
            QJsonDocument::fromJson(listed.out.join('\n').toUtf8()).object()["records"].toArray();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].toObject()["serial"].toString(), QString::fromUtf8("SN-0042 \xe9\xa9\xb1\xe5\x8a\xa8"));
        QCOMPARE(records[0].toObject()["uuid"].toString().size(), 36);
    }
};

QTEST_GUILESS_MAIN(TestStationSerials)
#include "test_station_serials.moc"
