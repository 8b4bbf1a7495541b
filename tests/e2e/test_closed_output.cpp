// dravolt flash whose standard output or error is gone: a pipe whose reader
// has ended, or a descriptor closed by whoever started it. The run goes on
// to its end: the drive is programmed, the report line written, the exit
// code that of a run that could print.

#include "tests/e2e/FlashRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <unistd.h>

class ClosedOutput : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    hextext::Memory memory;
    QString hexPath;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 2000, memory, upper);
        lines.push_back(hextext::endOfFile());
        hexPath = dir.filePath("firmware.hex");
        std::ofstream(hexPath.toStdString(), std::ios::binary) << hextext::join(lines, "\r\n");
    }

    void flashRunsToItsEnd_data() {
        QTest::addColumn<bool>("outPipe");  // stdout: a pipe whose reader has ended
        QTest::addColumn<bool>("errPipe");  // stderr: the same
        QTest::addColumn<bool>("outShut");  // stdout: closed
        QTest::newRow("stdout a closed pipe") << true << false << false;
        QTest::newRow("stdout and stderr a closed pipe") << true << true << false;
        QTest::newRow("stdout closed") << false << false << true;
    }
    void flashRunsToItsEnd() {
        QFETCH(bool, outPipe);
        QFETCH(bool, errPipe);
        QFETCH(bool, outShut);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString report = dir.filePath(QString("report-%1.jsonl").arg(QTest::currentDataTag()));
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        ::close(pipeEnds[0]);  // nobody reads

        QProcess cli;
        cli.setWorkingDirectory(flashWorkFolder());
        // As a shell starts a pipeline: SIGPIPE at its default, whatever the
        // test's own disposition.
        cli.setChildProcessModifier([&] {
            std::signal(SIGPIPE, SIG_DFL);
            if (outPipe)
                ::dup2(pipeEnds[1], STDOUT_FILENO);
            if (errPipe)
                ::dup2(pipeEnds[1], STDERR_FILENO);
            if (outShut)
                ::close(STDOUT_FILENO);
            ::close(pipeEnds[1]);
        });
        startDravolt(cli, {"--port", dravoltPort(sim.deviceName()), "flash", hexPath, "--report", report});
        QVERIFY(cli.waitForFinished(600000));  // a guard against a hang only
        ::close(pipeEnds[1]);

        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QVERIFY2(cli.exitCode() == 0, qPrintable(cli.readAllStandardError()));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 2);  // one line and its newline
        QCOMPARE(lines.last(), QByteArray());
        const QJsonObject record = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(record["code"].toInt(-1), 0);
        QCOMPARE(record["result"].toString(), QString("ok"));
        const QString difference = flashDifference(dumpFlash(sim, dir.filePath("flash.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_GUILESS_MAIN(ClosedOutput)
#include "test_closed_output.moc"
