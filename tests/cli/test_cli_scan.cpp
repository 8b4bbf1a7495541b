// dravolt scan against dravolt-sim on its timed line, where a request at
// another baud rate than the drive's is garbage to it.

#include "tests/support/CliRun.h"
#include "tests/support/SimProcess.h"

#include <QtTest>

// Runs a scan against a simulated drive and compares exit code, stdout and stderr. Each row of
// scan_data gives the simulator's options, the scan's options and the expected result; scan starts
// a fresh simulator for the row and hands its device name to the program. The exit codes tell the
// outcomes apart: 0 for a drive found, 1 for none answering, 2 for refused options and 3 for a
// port that does not open.
class CliScanTest : public QObject {
    Q_OBJECT
private slots:
    void scan_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("scanArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");  // stderr contains
        QTest::newRow("19200 baud, slave 7, among the default rates and addresses")
            << QStringList{"--baud", "19200", "--slave", "7"} << QStringList{} << 0 << QStringList{"19200 7 1.04"}
            << "";
        // 57600 is the second rate of the list and 12 lies inside 10-14, so the scan has to go
        // past its first rate and first address. Driver version 211 is printed as 2.11.
        QTest::newRow("a range and a list of rates")
            << QStringList{"--baud", "57600", "--slave", "12", "--driver-ver", "211"}
            << QStringList{"--bauds", "9600,57600", "--slaves", "10-14", "--all"} << 0 << QStringList{"57600 12 2.11"}
            << "";
        QTest::newRow("silent line") << QStringList{"--fault", "no-reply"} << QStringList{"--slaves", "1-4"} << 1
                                     << QStringList{} << "no drive answered";
        QTest::newRow("drive at a rate not scanned")
            << QStringList{"--baud", "4800"} << QStringList{"--bauds", "9600,38400", "--slaves", "1-3"} << 1
            << QStringList{} << "no drive answered";
        // The range stops at 19, one short of the drive's address, so a scan running past its
        // upper end would show here.
        QTest::newRow("address outside the range")
            << QStringList{"--slave", "20"} << QStringList{"--bauds", "38400", "--slaves", "1-19"} << 1 << QStringList{}
            << "no drive answered";
        QTest::newRow("an address in hex, as every number option takes it")
            << QStringList{"--slave", "7"} << QStringList{"--bauds", "38400", "--slaves", "0x7"} << 0
            << QStringList{"38400 7 1.04"} << "";
        QTest::newRow("bad range") << QStringList{} << QStringList{"--slaves", "0-300"} << 2 << QStringList{}
                                   << "--slaves needs";
        QTest::newRow("bad rates") << QStringList{} << QStringList{"--bauds", "9600,,x"} << 2 << QStringList{}
                                   << "--bauds needs";
    }
    void scan() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, scanArgs);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        SimProcess sim(QStringList{"--wire"} + simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt(QStringList{"--port", "PORT", "scan"} + scanArgs, sim.deviceName());
        QCOMPARE(run.exitCode, exitCode);
        // The whole output is compared, so a drive reported twice or an extra line fails the row.
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QVERIFY2(!run.err.contains("scanning"), "progress only on a terminal");
    }

    void portNotOpened() {
        CliResult run = runDravolt({"--port", "/dev/nonexistent-dravolt", "scan"});
        // Code 3 keeps a port that cannot be opened distinct from a line on which no drive
        // answers, which gives 1.
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CliScanTest)
#include "test_cli_scan.moc"
