// The demo's drivers against the simulated drive: each says "done" only
// when the window shows the outcome (the configurator connected and polled,
// Relodex's counter raised), and otherwise ends with 1 and the reason.

#include "core/motion/MotionTest.h"
#include "tests/bsl/HexText.h"
#include "tests/support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs each demo program as a child process in a fresh temporary folder and judges it from
// outside, by its exit code, the sentence it prints and the screenshot it leaves. A test first
// puts the files the program needs into the folder and starts the simulated drive, then calls
// runDriver, which blocks until the program ends. After a success the simulator itself is asked
// too, so the program's own word is not enough.
struct DemoRun {
    int exitCode = -1;
    QString out, err;
};

// Runs a driver in `folder` to its end (its own waits are bounded).
DemoRun runDriver(const QString& program, const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // -1 lifts the default limit of 30 s, which a programming run may exceed: the Relodex driver
    // alone waits up to 90 s for its end.
    process.waitForFinished(-1);
    // A crash gives -1, which matches neither of the expected codes 0 and 1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Keeps the file's name. QFile::copy does not overwrite and makes no folders, so the target folder
// must exist and not hold the file yet.
bool copyInto(const QString& from, const QString& folder) {
    return QFile::copy(from, QDir(folder).filePath(QFileInfo(from).fileName()));
}

}  // namespace

class DemoTest : public QObject {
    Q_OBJECT
private slots:
    void configurator_data() {
        QTest::addColumn<QStringList>("simArguments");  // empty: no simulator, a port that does not exist
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("drive answers") << QStringList{"--noise", "0"} << 0 << "status poll answered";
        // The port opens, but the drive does not answer at the address the configurator asks, so
        // the firmware field stays unfilled until the driver's 5 s are over.
        QTest::newRow("drive at another address")
            << QStringList{"--noise", "0", "--slave", "7"} << 1 << "firmware version was never read";
        QTest::newRow("no such port") << QStringList() << 1 << "Connect did not open the link on port 250";
    }
    void configurator() {
        QFETCH(QStringList, simArguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir work;
        QVERIFY(copyInto(QStringLiteral(DRAVOLT_RUN_DIR "/Dravoltconfig.ini"), work.path()));
        QVERIFY(copyInto(QStringLiteral(DRAVOLT_RUN_DIR "/DravoltConfig_ENUS.lwl"), work.path()));
        std::unique_ptr<SimProcess> sim;
        // The port numbers stand for devices as in the demo's script: 251
        // for the simulated drive, 250 for none.
        QString port = QStringLiteral("250");
        // The child inherits this process's environment, so a value left there would give port 250
        // a device. The variable for 251 may stay set from an earlier row, as the row without a
        // simulator uses 250.
        qunsetenv("DRAVOLT_COM250");
        if (!simArguments.isEmpty()) {
            sim = std::make_unique<SimProcess>(simArguments);
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
            port = QStringLiteral("251");
            qputenv("DRAVOLT_COM251", sim->deviceName().toUtf8());
        }
        const QString shot = work.filePath("shot.png");
        const DemoRun run = runDriver(DRAVOLT_DEMO_CONFIGURATOR, work.path(), {"--port", port, "--screenshot", shot});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        // The driver prints its verdict to stdout on success and to stderr otherwise, so the text
        // is looked for only where it belongs.
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
        // The picture shows the window whatever the outcome.
        const QImage image(shot);
        // An image that is missing or cannot be read has width 0 and fails here as well.
        QVERIFY2(image.width() >= 800 && image.height() >= 600, qPrintable(shot));
        // Register 94 is read from the simulator directly and formatted as a version. The comma
        // after it in the pattern keeps a longer version with the same beginning from matching.
        if (sim && exitCode == 0)
            QVERIFY(
                run.out.contains(QStringLiteral("firmware %1,").arg(dravolt::FirmwareVersion(uint16_t(sim->get(94))))));
    }

    void relodex_data() {
        QTest::addColumn<bool>("loader");       // the ASC loader in XMC1300/
        QTest::addColumn<QString>("fileName");  // what is typed into the file dialog
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("programmed") << true << "fw.hex" << 0 << "success counter 1";
        QTest::newRow("no loader") << false << "fw.hex" << 1 << "ended without success";
        // The file dialog refuses the name, the driver cancels it after 3 s, and the file field is
        // still empty.
        QTest::newRow("no such file") << true << "missing.hex" << 1 << "yet the file field shows \"\"";
    }
    void relodex() {
        QFETCH(bool, loader);
        QFETCH(QString, fileName);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir work;
        if (loader) {
            // The folder must be there before the copy, which would fail without it.
            QVERIFY(QDir(work.path()).mkpath("XMC1300"));
            QVERIFY(copyInto(QStringLiteral(DRAVOLT_TEST_LOADER_FILE), work.filePath("XMC1300")));
        }
        hextext::Memory memory;
        long upper = -1;
        std::vector<std::string> lines = hextext::dataRun(0x10001000, 1024, memory, upper);
        lines.push_back(hextext::endOfFile());
        QFile hex(work.filePath("fw.hex"));
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(QByteArray::fromStdString(hextext::join(lines, "\r\n")));
        // Closing flushes the file, so that the other process reads all of it.
        hex.close();
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString shot = work.filePath("shot.png");
        const DemoRun run = runDriver(DRAVOLT_DEMO_RELODEX, work.path(),
                                      {"--port", sim.deviceName(), "--firmware", work.filePath(fileName),
                                       "--screenshot", shot});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
        QVERIFY(!QImage(shot).isNull());
        // A raised counter is not enough: the simulated drive must also report this mode after the
        // run.
        if (exitCode == 0)
            QCOMPARE(sim.command("mode"), QStringLiteral("modbus"));
    }
};

QTEST_GUILESS_MAIN(DemoTest)
#include "test_demo.moc"
