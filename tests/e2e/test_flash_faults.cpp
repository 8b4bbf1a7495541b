// Every fault switch of the simulated chip ends `dravolt flash` with the
// updater's line for it and exit code 1. A chip that goes silent, or a port
// that disappears, at the erase, a data block or the end of transfer ends the
// run after the time-out at most, and a new run afterwards programs the drive.
// A drive that a failed run left in its bootstrap loader stays there across a
// power cycle; a plain run says how to recover it, and --recover does. A port
// that cannot be opened exits 3; a chip that stays protected ends the run
// after --protection-retries.

#include "platform/serial/SerialPort.h"
#include "tests/e2e/FlashRun.h"
#include "tests/support/PtyRun.h"
#include "tests/support/RunLines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>

namespace {
const char* kRecoverHint =
    "A drive left in its bootstrap loader by an earlier failed run is reprogrammed with "
    "`dravolt flash FIRMWARE --recover`.";

// The last line of a run that leaves the drive in its bootstrap loader.
QString stranded(const QString& stage) {
    return "Stopped at step \"" + stage +
           "\": the drive waits in its bootstrap loader: power it off and on, then run again with --recover";
}
}  // namespace

class FlashFaults : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString firmware;
    hextext::Memory memory;  // its content

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        long upper = -1;
        firmware = dir.filePath("small.hex");
        std::ofstream(firmware.toStdString())
            << hextext::join(hextext::dataRun(0x10001000, 1000, memory, upper)) + hextext::endOfFile() + "\n";
    }

    // From the boot request on, the last line names the stage reached and the way back.
    void faultEndsTheRun_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<QStringList>("lastLines");  // the last lines on stdout
        QTest::addColumn<QString>("stage");          // empty: the drive is not left in its loader
        QTest::newRow("no probe answer") << QStringList{"--fault", "no-reply"} << QStringList{}
                                         << QStringList{"Initialising...", "Unknown drive model!", kRecoverHint} << "";
        QTest::newRow("wrong handshake byte")
            << QStringList{"--bsl-fault", "wrong-handshake"} << QStringList{}
            << QStringList{"Drive connected!", "ERROR: ASC BSL initialization failed!"} << "handshake";
        QTest::newRow("length refused") << QStringList{"--bsl-fault", "refuse-length"} << QStringList{}
                                        << QStringList{"ASC BSL initialization OK!",
                                                       "ERROR: Send application length failed!"}
                                        << "loader length";
        QTest::newRow("loader refused") << QStringList{"--bsl-fault", "refuse-loader"} << QStringList{}
                                        << QStringList{"Sending XMC1x_ASCLoader...",
                                                       "ERROR: Installing ASCLoader failed  - quitting..."}
                                        << "loader";
        QTest::newRow("erase of sector 2 refused")
            << QStringList{"--bsl-fault", "header:3=FB"} << QStringList{}
            << QStringList{"Erasing sector 2, This may take a few seconds...", "Erase Flash failed!", "Erase error"}
            << "erase and programming";
        QTest::newRow("program header refused") << QStringList{"--bsl-fault", "header:9=FC"} << QStringList{}
                                                << QStringList{"Done!", "Invalid address"} << "erase and programming";
        QTest::newRow("second data block") << QStringList{"--bsl-fault", "data:2=F9"} << QStringList{}
                                           << QStringList{"Done!", "Verification error"} << "erase and programming";
        QTest::newRow("data block acknowledged 50") << QStringList{"--bsl-fault", "data:1=50"} << QStringList{}
                                                    << QStringList{"Done!", "Unknown error"} << "erase and programming";
        QTest::newRow("end of transfer") << QStringList{"--bsl-fault", "eot:1=FD"} << QStringList{}
                                         << QStringList{"Done!", "Checksum error"} << "erase and programming";
    }
    void faultEndsTheRun() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, cliArgs);
        QFETCH(QStringList, lastLines);
        QFETCH(QString, stage);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QStringList args{"--port", "PORT", "flash", firmware};
        for (QString a : cliArgs)
            args << a.replace("DIR", dir.path());
        CliResult run = runFlashCli(args, sim.deviceName());
        QCOMPARE(run.exitCode, 1);
        const QString failure = lastLines.last();
        if (!stage.isEmpty())
            lastLines << stranded(stage);
        QVERIFY2(run.out.size() >= lastLines.size(), qPrintable(run.out.join('\n')));
        QCOMPARE(run.out.mid(run.out.size() - lastLines.size()), lastLines);
        QVERIFY2(run.err.contains(failure), qPrintable(run.err));
        QCOMPARE(run.err.contains(stranded(stage)), !stage.isEmpty());
        QCOMPARE(run.verdict, dravoltPort(sim.deviceName()) + " failed: " + failure);
    }

    // A person whose terminal shows both stdout and stderr reads each line
    // once, and the verdict last.
    void terminalShowsEachLineOnce() {
        SimProcess sim({"--bsl-fault", "data:2=F9"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString port = dravoltPort(sim.deviceName());
        // Wide enough that no line wraps; Windows consoles (Wine's on a pty)
        // break long lines at the width and add their cursor sequences.
        const QString seen = runDravoltOnPty({"--port", port, "flash", firmware}, 200, flashWorkFolder())
                                 .remove(QRegularExpression("\x1b\\[[0-9;?]*[A-Za-z]"));
        const QString strandedLine = stranded("erase and programming");
        QVERIFY2(seen.count(strandedLine) == 1, qPrintable(seen));
        QCOMPARE(seen.count("Verification error"), 2);  // the run's line and the verdict
        QVERIFY2(seen.trimmed().endsWith(port + " failed: Verification error"), qPrintable(seen));
        QCOMPARE(sim.command("bsl-fault none"), QString("ok"));
    }

    void lostLine_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("lastLines");
        const QString strandedLine = stranded("erase and programming");
        const QStringList eraseFailed{"Erasing sector 2, This may take a few seconds...", "Erase Flash failed!",
                                      "Unknown error", strandedLine};
        const QStringList programFailed{"Done!", "Unknown error", strandedLine};
        for (const char* what : {"silent", "hangup"}) {
            QTest::addRow("erase, %s", what) << QString("header:3=%1").arg(what) << eraseFailed;
            QTest::addRow("data block 3, %s", what) << QString("data:3=%1").arg(what) << programFailed;
            QTest::addRow("end of transfer, %s", what) << QString("eot:1=%1").arg(what) << programFailed;
        }
    }
    void lostLine() {
        QFETCH(QString, fault);
        QFETCH(QStringList, lastLines);
        // The drive sits behind a fixed path, so that an unplugged one can be replaced.
        const QString link = dir.filePath("ttyDrive");
        const QString dump = dir.filePath("flash.bin");
        auto sim = std::make_unique<SimProcess>(QStringList{"--link", link, "--bsl-fault", fault});
        QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));

        CliResult run = runFlashCli({"--port", link, "flash", firmware});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.size() >= lastLines.size(), qPrintable(run.out.join('\n')));
        QCOMPARE(run.out.mid(run.out.size() - lastLines.size()), lastLines);

        // Reconnect: power the silent drive off and on, or plug in another one.
        if (fault.endsWith("hangup")) {
            QVERIFY(!QFileInfo::exists(link));
            sim = std::make_unique<SimProcess>(QStringList{"--link", link});
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        } else {
            QCOMPARE(sim->command("mode"), QString("bootstrap"));
            QCOMPARE(sim->command("bsl-fault none"), QString("ok"));
            QCOMPARE(sim->command("restart"), QString("ok"));
        }
        QStringList again{"--port", link, "flash", firmware};
        if (!fault.endsWith("hangup"))
            again << "--recover";  // the power cycle left the chip in its bootstrap loader
        run = runFlashCli(again);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(flashDifference(dumpFlash(*sim, dump), memory), QString());
    }

    void strandedDriveRecovered_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong handshake byte") << "wrong-handshake";
        QTest::newRow("loader refused") << "refuse-loader";
        QTest::newRow("erase unanswered") << "header:1=silent";
        QTest::newRow("program error at a data block") << "data:3=FA";
    }
    void strandedDriveRecovered() {
        QFETCH(QString, fault);
        const QString dump = dir.filePath("stranded.bin");
        SimProcess sim({"--bsl-fault", fault});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(runFlashCli({"--port", "PORT", "flash", firmware}, sim.deviceName()).exitCode, 1);

        // Power off and on: the chip starts in its bootstrap loader again.
        QCOMPARE(sim.command("bsl-fault none"), QString("ok"));
        QCOMPARE(sim.command("restart"), QString("ok"));
        QCOMPARE(sim.command("mode"), QString("bootstrap"));
        CliResult plain = runFlashCli({"--port", "PORT", "flash", firmware}, sim.deviceName());
        QCOMPARE(plain.exitCode, 1);
        QCOMPARE(plain.out, (QStringList{"Initialising...", "Unknown drive model!", kRecoverHint}));

        CliResult recovered = runFlashCli({"--port", "PORT", "flash", firmware, "--recover"}, sim.deviceName());
        QVERIFY2(recovered.exitCode == 0, qPrintable(recovered.out.join('\n') + recovered.err));
        QCOMPARE(recovered.out,
                 QStringList{"Initialising..."} + entryLines(dravolt::Language::English).mid(2) + eraseLines());
        QCOMPARE(flashDifference(dumpFlash(sim, dump), memory), QString());
        QCOMPARE(sim.command("mode"), QString("modbus"));  // the closing command started the firmware
        QCOMPARE(sim.command("restart"), QString("ok"));
        QCOMPARE(sim.command("mode"), QString("modbus"));
    }

    // A script's run ends: "Protection error" repeats the programming at
    // most --protection-retries times (default 20).
    void protectionErrorGivesUp_data() {
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<int>("repeats");
        QTest::newRow("default") << QStringList{} << 20;
        QTest::newRow("none") << QStringList{"--protection-retries", "0"} << 0;
        QTest::newRow("three") << QStringList{"--protection-retries", "3"} << 3;
    }
    void protectionErrorGivesUp() {
        QFETCH(QStringList, option);
        QFETCH(int, repeats);
        SimProcess sim({"--bsl-fault", "protection"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runFlashCli(QStringList{"--port", "PORT", "flash", firmware} + option, sim.deviceName());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.count("Erase Flash failed!"), repeats + 1);
        const QString gaveUp = QString("Protection error: given up after %1 repeats").arg(repeats);
        QCOMPARE(run.out.mid(run.out.size() - 2), (QStringList{gaveUp, stranded("erase and programming")}));
        QCOMPARE(run.err.trimmed(), gaveUp + "\n" + stranded("erase and programming"));
    }

    void portThatCannotBeOpened() {
        const QString missing = dir.filePath("no-such-tty");
        std::string reason;
        QVERIFY(!dravolt::openSerialPort(missing.toStdString(), dravolt::SerialSettings{}, reason));
        CliResult run = runFlashCli({"--port", missing, "flash", firmware});
        QCOMPARE(run.exitCode, 3);
        // The Windows build lists the COM ports it finds: the reason's first sentence is the same.
        const QString said = qEnvironmentVariableIsEmpty("DRAVOLT_CLI_COM")
                                 ? QString::fromStdString(reason)
                                 : QString::fromStdString(reason.substr(0, reason.find(" Ports found:")));
        QCOMPARE(run.out.mid(0, 2), (QStringList{"Initialising...", "ERROR: COM Port initialization failed!"}));
        QVERIFY2(run.out.value(2).startsWith(said), qPrintable(run.out.value(2)));
        QVERIFY(run.err.contains(said));
    }

    // A bootstrap rate the port cannot take is found before the boot request:
    // the drive stays in its firmware, and a recovery is refused the same way.
    void bootRateRefusedBeforeTheBootRequest_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QString>("mode");
        QTest::newRow("flash") << QStringList{} << QStringList{} << "modbus";
        QTest::newRow("recover") << QStringList{"--in-bootstrap"} << QStringList{"--recover"} << "bootstrap";
    }
    void bootRateRefusedBeforeTheBootRequest() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, option);
        QFETCH(QString, mode);
        if (!qEnvironmentVariableIsEmpty("DRAVOLT_CLI_COM"))
            QSKIP("Wine's COM port on a pty takes any rate, so nothing here can refuse one");
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runFlashCli(QStringList{"--port", "PORT", "--baud", "38400", "--boot-baud", "10000000", "flash",
                                                firmware} +
                                        option,
                                    sim.deviceName());
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(run.out.mid(0, 2), (QStringList{"Initialising...", "ERROR: COM Port initialization failed!"}));
        const QString why = run.out.value(2);
        QVERIFY2(why.contains(sim.deviceName()) && why.contains("10000000") &&
                     why.contains("nothing was sent to the drive. Choose a bootstrap baud rate the port takes."),
                 qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(sim.command("mode"), mode);
        QCOMPARE(sim.command("received"), QString("0"));
    }
};

QTEST_GUILESS_MAIN(FlashFaults)
#include "test_flash_faults.moc"
