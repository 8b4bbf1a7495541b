// Every fault switch of the simulated chip ends `dravolt flash` with the
// updater's line for it and exit code 1.

#include "tests/e2e/FlashRun.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

class FlashFaults : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString firmware;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        hextext::Memory memory;
        long upper = -1;
        firmware = dir.filePath("small.hex");
        std::ofstream(firmware.toStdString()) << hextext::join(hextext::dataRun(0x10001000, 1000, memory, upper));
    }

    void faultEndsTheRun_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<QStringList>("lastLines");  // the last lines on stdout
        QTest::newRow("no probe answer") << QStringList{"--fault", "no-reply"} << QStringList{}
                                         << QStringList{"初始化中...", "未知型号的驱动器!"};
        QTest::newRow("wrong handshake byte") << QStringList{"--bsl-fault", "wrong-handshake"} << QStringList{}
                                              << QStringList{"驱动器连接成功!", "ERROR: ASC BSL initialization failed!"};
        QTest::newRow("length refused") << QStringList{"--bsl-fault", "refuse-length"} << QStringList{}
                                        << QStringList{"ASC BSL initialization OK!",
                                                       "ERROR: Send application length failed!"};
        QTest::newRow("loader file missing") << QStringList{} << QStringList{"--loader", "DIR/none.hex"}
                                             << QStringList{"Send application length OK!",
                                                            "ERROR: Opening 'XMC1x_ASCLoader.hex' failed!"};
        QTest::newRow("loader refused") << QStringList{"--bsl-fault", "refuse-loader"} << QStringList{}
                                        << QStringList{"Sending XMC1x_ASCLoader...",
                                                       "ERROR: Installing ASCLoader failed  - quitting..."};
        QTest::newRow("erase of sector 2 refused")
            << QStringList{"--bsl-fault", "header:3=FB"} << QStringList{}
            << QStringList{"Erasing sector 2, This may take a few seconds...", "Erase Flash failed!", "Erase error"};
        QTest::newRow("program header refused") << QStringList{"--bsl-fault", "header:9=FC"} << QStringList{}
                                                << QStringList{"Done!", "Invalid address"};
        QTest::newRow("second data block") << QStringList{"--bsl-fault", "data:2=F9"} << QStringList{}
                                           << QStringList{"Done!", "Verification error"};
        QTest::newRow("data block acknowledged 50") << QStringList{"--bsl-fault", "data:1=50"} << QStringList{}
                                                    << QStringList{"Done!", "Unknown error"};
        QTest::newRow("end of transfer") << QStringList{"--bsl-fault", "eot:1=FD"} << QStringList{}
                                         << QStringList{"Done!", "Checksum error"};
    }
    void faultEndsTheRun() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, cliArgs);
        QFETCH(QStringList, lastLines);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QStringList args{"--port", "PORT", "flash", firmware};
        for (QString a : cliArgs)
            args << a.replace("DIR", dir.path());
        CliResult run = runDravolt(args, sim.deviceName());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.size() >= lastLines.size(), qPrintable(run.out.join('\n')));
        QCOMPARE(run.out.mid(run.out.size() - lastLines.size()), lastLines);
        QVERIFY2(run.err.contains(lastLines.last()), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(FlashFaults)
#include "test_flash_faults.moc"
