// dravolt flash with several --port: four simulated drives at once, one of
// which refuses a data block; the other three end up with the file in their
// flash, the summary and the report name each drive's outcome. A report file
// that cannot be opened stops everything before a drive is touched, a line
// that cannot be written is no success, and Ctrl-C, SIGTERM and SIGHUP stop
// every run with each finished drive's line already in the report.

#include "tests/e2e/FlashRun.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <memory>

class FlashManyTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    hextext::Memory memory;
    QString hexPath;

    // Four simulators, the third refusing its third data block.
    std::vector<std::unique_ptr<SimProcess>> startDrives() {
        std::vector<std::unique_ptr<SimProcess>> sims;
        for (int i = 0; i < 4; ++i)
            sims.push_back(
                std::make_unique<SimProcess>(i == 2 ? QStringList{"--bsl-fault", "data:3=F9"} : QStringList{}));
        return sims;
    }
    static QStringList portArgs(const std::vector<std::unique_ptr<SimProcess>>& sims) {
        QStringList args;
        for (const auto& sim : sims)
            args << "--port" << sim->deviceName();
        return args;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 5000, memory, upper);
        lines.push_back(hextext::endOfFile());
        hexPath = dir.filePath("firmware.hex");
        std::ofstream(hexPath.toStdString(), std::ios::binary) << hextext::join(lines, "\r\n");
    }

    void threeFlashedOneFailed() {
        auto sims = startDrives();
        for (const auto& sim : sims)
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        const QString report = dir.filePath("report.jsonl");
        CliResult run = runFlashCli(portArgs(sims) + QStringList{"flash", hexPath, "--report", report});
        QCOMPARE(run.exitCode, 1);

        // Every console line names its drive; the summary closes the output, in port order.
        QStringList summary = run.out.mid(run.out.size() - 4);
        for (int i = 0; i < 4; ++i) {
            const QString port = sims[i]->deviceName();
            QVERIFY2(run.out.contains("[" + port + "] Initialising..."), qPrintable(run.out.join('\n')));
            if (i == 2)
                QVERIFY2(summary[i].startsWith(port + " failed: ") && summary[i].size() > port.size() + 9,
                         qPrintable(summary[i]));
            else
                QCOMPARE(summary[i], port + " ok");
        }
        for (const QString& line : run.out.mid(0, run.out.size() - 4))
            QVERIFY2(line.startsWith("[/"), qPrintable(line));

        for (int i = 0; i < 4; ++i) {
            QByteArray flash = dumpFlash(*sims[i], dir.filePath(QString("flash%1.bin").arg(i)));
            QString difference = flashDifference(flash, memory);
            if (i == 2)
                QVERIFY(!difference.isEmpty());
            else
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }

        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5);  // four lines and the end after the last newline
        QVERIFY(lines[4].isEmpty());
        QFile firmware(hexPath);
        QVERIFY(firmware.open(QIODevice::ReadOnly));
        const QString sha = QCryptographicHash::hash(firmware.readAll(), QCryptographicHash::Sha256).toHex();
        // Each drive's line is written when that drive finishes: in the order they finished.
        QMap<QString, QJsonObject> records;
        for (int i = 0; i < 4; ++i) {
            QJsonParseError error;
            const QJsonObject record = QJsonDocument::fromJson(lines[i], &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, lines[i].constData());
            records[record["port"].toString()] = record;
        }
        QCOMPARE(records.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(records.contains(sims[i]->deviceName()), qPrintable(sims[i]->deviceName()));
            const QJsonObject record = records[sims[i]->deviceName()];
            QCOMPARE(record["firmware"].toString(), QString("firmware.hex"));
            QCOMPARE(record["sha256"].toString(), sha);
            QVERIFY(QDateTime::fromString(record["start"].toString(), Qt::ISODate).isValid());
            QVERIFY(record["seconds"].toDouble() > 0);
            QCOMPARE(record["code"].toInt(), i == 2 ? 1 : 0);
            QCOMPARE(record["loader_code"].toInt(), i == 2 ? 0xF9 : 0);
            QCOMPARE(record["result"].toString(), i == 2 ? summary[i].mid(summary[i].indexOf(": ") + 2) : "ok");
            QCOMPARE(record["step"].toString(), i == 2 ? "erase and programming" : "done");
        }
    }

    // The report is checked before any drive is touched.
    void unwritableReportTouchesNoDrive() {
        auto sims = startDrives();
        for (const auto& sim : sims)
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        CliResult run = runFlashCli(portArgs(sims) +
                                    QStringList{"flash", hexPath, "--report", dir.filePath("missing/report.jsonl")});
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(run.err.contains("report"), qPrintable(run.err));
        for (const auto& sim : sims)
            QCOMPARE(sim->command("received"), QString("0"));
    }

    // A drive's line goes to the report when that drive finishes, synced,
    // and ending the program stops every run as Ctrl-C does: the line of a
    // drive that failed at its first erase is in the report while the other
    // still programs (its loader asks for the programming again and again),
    // and stays there after the program was told to end.
    void stopSignalsKeepTheFinishedDrivesLines_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void stopSignalsKeepTheFinishedDrivesLines() {
        QFETCH(int, signal);
        // On the timed line: a drive that answers sooner than its request
        // could have left the wire runs the port's account of the line ahead
        // of the clock, and the stopped run would wait that out.
        SimProcess failing({"--wire", "--bsl-fault", "header:1=FB"});
        SimProcess programming({"--wire", "--bsl-fault", "protection"});
        QVERIFY2(failing.isReady(), qPrintable(failing.errorText()));
        QVERIFY2(programming.isReady(), qPrintable(programming.errorText()));
        const QString report = dir.filePath(QString("stopped-%1.jsonl").arg(signal));
        QProcess cli;
        cli.setWorkingDirectory(flashWorkFolder());
        cli.start(qEnvironmentVariable("DRAVOLT_CLI"),
                  {"--port", failing.deviceName(), "--port", programming.deviceName(), "flash", hexPath,
                   "--protection-retries", "1000000", "--report", report});
        QVERIFY(cli.waitForStarted());
        auto reportLines = [&report] {
            QFile file(report);
            return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{};
        };
        // The failed drive's line is written while the other drive still runs.
        QTRY_VERIFY_WITH_TIMEOUT(reportLines().size() == 2, 60000);
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);

        const QList<QByteArray> lines = reportLines();
        QCOMPARE(lines.size(), 3);  // two lines and the end after the last newline
        const QJsonObject failed = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(failed["port"].toString(), failing.deviceName());
        QCOMPARE(failed["code"].toInt(), 1);
        QCOMPARE(failed["loader_code"].toInt(), 0xFB);
        QCOMPARE(failed["result"].toString(), QString("Erase error"));
        QCOMPARE(failed["step"].toString(), QString("erase and programming"));
        const QJsonObject stopped = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(stopped["port"].toString(), programming.deviceName());
        QVERIFY2(stopped["result"].toString().startsWith("dravolt: stopped"), lines[1].constData());
        QCOMPARE(stopped["step"].toString(), QString("erase and programming"));
    }

    // A report line that cannot be written is no success: the program says
    // the record was not kept and exits with the file error.
    void unkeptReportLineIsNoSuccess_data() {
        QTest::addColumn<int>("drives");
        QTest::newRow("one drive") << 1;
        QTest::newRow("two drives") << 2;
    }
    void unkeptReportLineIsNoSuccess() {
        QFETCH(int, drives);
        std::vector<std::unique_ptr<SimProcess>> sims;
        for (int i = 0; i < drives; ++i) {
            sims.push_back(std::make_unique<SimProcess>());
            QVERIFY2(sims.back()->isReady(), qPrintable(sims.back()->errorText()));
        }
        // Opens for appending, refuses every byte written.
        CliResult run = runFlashCli(portArgs(sims) + QStringList{"flash", hexPath, "--report", "/dev/full"});
        QCOMPARE(run.exitCode, 4);
        for (const auto& sim : sims)
            QVERIFY2(run.err.contains("dravolt: the report line of " + sim->deviceName() + " was not kept: "),
                     qPrintable(run.err));
    }

    // Ctrl-C stops every run after its current step; every port is let go, so
    // the drives, powered off and on, can be programmed again with --recover. The drives answer
    // every erase with a protection error, so the runs repeat their
    // programming step until they are stopped.
    void interruptStopsEveryRun() {
        std::vector<std::unique_ptr<SimProcess>> sims;
        for (int i = 0; i < 3; ++i)
            sims.push_back(std::make_unique<SimProcess>(QStringList{"--wire", "--bsl-fault", "protection"}));
        QProcess cli;
        cli.setWorkingDirectory(flashWorkFolder());
        cli.start(qEnvironmentVariable("DRAVOLT_CLI"),
                  portArgs(sims) + QStringList{"flash", hexPath, "--protection-retries", "1000000"});
        QVERIFY(cli.waitForStarted());
        QByteArray out;
        auto allRepeating = [&] {
            for (const auto& sim : sims)
                if (!out.contains(("[" + sim->deviceName() + "] Erase Flash failed!").toUtf8()))
                    return false;
            return true;
        };
        while (!allRepeating() && cli.waitForReadyRead(60000))
            out += cli.readAllStandardOutput();
        QVERIFY2(allRepeating(), out.constData());
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(120000));
        out += cli.readAllStandardOutput();
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        for (const auto& sim : sims) {
            QVERIFY2(out.contains((sim->deviceName() + " failed: dravolt: stopped").toUtf8()), out.constData());
            // Each stopped run says where it left its drive and the way back.
            QVERIFY2(out.contains(("[" + sim->deviceName() +
                                   "] Stopped at step \"erase and programming\": the drive waits in its bootstrap "
                                   "loader: power it off and on, then run again with --recover")
                                      .toUtf8()),
                     out.constData());
            // Stopped inside the ASC loader: after a power cycle the chip waits in its bootstrap loader.
            QCOMPARE(sim->command("bsl-fault none"), QString("ok"));
            QCOMPARE(sim->command("restart"), QString("ok"));
            CliResult again = runFlashCli({"--port", "PORT", "flash", hexPath, "--recover"}, sim->deviceName());
            QVERIFY2(again.exitCode == 0, qPrintable(again.out.join('\n') + again.err));
        }
    }
};

QTEST_GUILESS_MAIN(FlashManyTest)
#include "test_flash_many.moc"
