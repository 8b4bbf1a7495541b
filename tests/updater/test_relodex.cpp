// Relodex's windows and worker against a real dravolt-sim on a pty: whole
// runs with their lines, counter and flash image; failing runs; a drive left
// in its bootstrap loader recovered with the check box; the endless
// "Protection error"; stopping a run; the file checks of the start button;
// the file dialog; the port offered; the counter; the program's exit code.
// The window gets its English texts from the language file, as the program does.

#include "tests/bsl/HexText.h"
#include "tests/support/FlashDump.h"
#include "tests/support/RunLines.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimProcess.h"
#include "updater/app/Relodex.h"
#include "updater/app/SuccessSound.h"
#include "core/bsl/FirmwareFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <fstream>
#include <functional>
#include <sstream>

using namespace dravolt;
using hextext::Memory;

namespace {

// Waits, with events running, until `done` holds. No time limit: a run takes
// as long as its pauses take.
void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(10);
}

// True while this process has the device open.
bool holdsDevice(const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)) {
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        if (!link.isEmpty() && link == target)
            return true;
    }
    return false;
}

struct Popup {
    QString title;
    QString text;
};

}  // namespace

class RelodexTest : public QObject {
    Q_OBJECT
    QTemporaryDir work;
    std::unique_ptr<RelodexWindow> window;
    QStringList lines;  // every line the progress window got, across the run
    QList<Popup> popups;
    QString chooserAnswer;     // what the file dialog "returns"
    QStringList chooserCalls;  // title|startDir|pattern
    QTranslator english;

    QStringList questions;  // the texts of the question boxes answered

    // The last line of a run that leaves the drive in its bootstrap loader.
    static QString stranded(const QString& stage) {
        return "Stopped at step \"" + stage +
               "\": the drive waits in its bootstrap loader: power it off and on, then run again with \"Drive is "
               "in bootstrap mode\" checked";
    }

    // Answers the next question box with `button` as soon as it shows.
    void answerQuestion(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, this, [this, button] { answerWhenShown(button); });
    }
    void answerWhenShown(QMessageBox::StandardButton button) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                questions << box->text();
                box->button(button)->click();
                return;
            }
        QTimer::singleShot(10, this, [this, button] { answerWhenShown(button); });
    }

    static constexpr char kRecoverHint[] =
        "A drive left in its bootstrap loader by an earlier failed run is reprogrammed with \"Drive is in bootstrap "
        "mode\" checked.";

    QString writeFile(const QString& name, const std::string& content) {
        const QString path = work.filePath(name);
        std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc) << content;
        return path;
    }

    // A firmware image over several pages with a gap and a second region.
    static std::string firmware(Memory& memory, uint32_t bytes = 3000) {
        std::vector<std::string> lines;
        long upper = -1;
        auto add = [&](uint32_t start, uint32_t length) {
            auto more = hextext::dataRun(start, length, memory, upper, 16, 11);
            lines.insert(lines.end(), more.begin(), more.end());
        };
        add(0x10001000, bytes);
        add(0x10001000 + bytes + 0x40, 100);
        add(0x10004000, 600);
        lines.push_back(hextext::endOfFile());
        return hextext::join(lines);
    }

    QString ehexOf(const std::string& hex) {
        bsl::EhexKey key(std::array<uint8_t, 16>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                                                 0xcc, 0xdd, 0xee, 0xff});
        std::istringstream in(hex);
        std::ostringstream out;
        std::string error;
        if (bsl::encryptHexToEhex(in, out, key, error) != bsl::EhexWriteResult::Written)
            qFatal("%s", error.c_str());
        return writeFile("firmware.ehex", out.str());
    }

    void chooseFirmware(const QString& path, int kind) {
        window->ui.FileKind->setCurrentIndex(kind);
        chooserAnswer = path;
        QTest::mouseClick(window->ui.Selctfile, Qt::LeftButton);
        QCOMPARE(window->firmwarePath(), path);
    }

    void usePort(const QString& device) { window->ui.ComNum->setEditText(device); }

    void start() {
        lines.clear();
        QTest::mouseClick(window->ui.ProgCB, Qt::LeftButton);
        QVERIFY(window->runActive());
        ProgressWindow* progress = window->progressWindow();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QVERIFY(progress->isModal());
        connect(progress, &ProgressWindow::linesAppended, this, [this](const QStringList& more) { lines << more; });
    }

    // The run has reached its end (step 6) when the progress indicator goes.
    void waitFinished() {
        waitUntil([this] { return window->progressWindow()->ui.progress->isHidden(); });
    }

    void closeProgress() {
        ProgressWindow* progress = window->progressWindow();
        QVERIFY(progress);
        progress->close();
        QVERIFY(!window->runActive());
        QVERIFY(!window->progressWindow());
    }

    // The flash the run erased holds the image's bytes, 0x00 elsewhere.
    static void checkDump(const QString& path, const Memory& memory) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(flashDifference(file.readAll(), memory), QString());
    }

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        // The updater finds its loader and key beside it, in the working directory.
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkpath("XMC1300"));
        QVERIFY(QFile::copy(QStringLiteral(DRAVOLT_TEST_LOADER_FILE), "XMC1300/XMC1x_ASCLoader.hex"));
        writeFile("test.key", "00112233445566778899aabbccddeeff\n");
        QVERIFY(english.load(QStringLiteral(DRAVOLT_LANGUAGE_FILE)));
        QCoreApplication::installTranslator(&english);
    }

    void init() {
        window = std::make_unique<RelodexWindow>();
        window->setFileChooser([this](QWidget*, const QString& title, const QString& dir, const QString& pattern) {
            chooserCalls << title + "|" + dir + "|" + pattern;
            return chooserAnswer;
        });
        window->setMessagePopup([this](QWidget*, const QString& title, const QString& text) {
            popups.push_back({title, text});
        });
        window->ui.KeyFile->setText(work.filePath("test.key"));
        window->show();
        lines.clear();
        popups.clear();
        chooserCalls.clear();
        questions.clear();
    }

    void cleanup() {
        if (window && window->progressWindow())
            window->progressWindow()->close();
        window.reset();
    }

    void successfulRun_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("HEX") << 0;
        QTest::newRow("EHEX") << 1;
    }

    void successfulRun() {
        QFETCH(int, kind);
        const QString dump = work.filePath(QStringLiteral("flash-%1.bin").arg(kind));
        SimProcess sim({"--flash-dump", dump});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        const std::string hex = firmware(memory);
        chooseFirmware(kind == 1 ? ehexOf(hex) : writeFile("firmware.hex", hex), kind);
        usePort(sim.deviceName());
        QCOMPARE(window->ui.SuccessCount->text().toInt(), 0);

        start();
        ProgressWindow* progress = window->progressWindow();
        QVERIFY(progress->ui.progress->isVisible());
        QCOMPARE(progress->ui.progress->value(), 0);
        // While the flash is programmed, OK is dimmed and the indicator fills.
        QList<int> values;
        connect(progress->ui.progress, &QProgressBar::valueChanged, this, [&values](int v) { values << v; });
        waitUntil([&] { return !progress->ui.progOK->isEnabled(); });
        waitFinished();

        QCOMPARE(lines, entryLines() + eraseLines());
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(progress->ui.progOK->isEnabled());
        QCOMPARE(progress->ui.runState->text(), QString("Programmed successfully."));
        QCOMPARE(window->successCount(), 1);
        QCOMPARE(window->ui.SuccessCount->text().toInt(), 1);
        QCOMPARE(window->sound().requests(), 1);
        QVERIFY2(!holdsDevice(sim.deviceName()), "the port stayed open after the run");
        QCOMPARE(sim.command("mode"), QString("modbus"));  // the closing command went out
        checkDump(dump, memory);

        // The finished run waits for the user; its lines stay until then.
        QTest::qWait(500);
        QVERIFY(window->runActive());
        QCOMPARE(progress->consoleLines(), entryLines() + eraseLines());
        QTest::mouseClick(progress->ui.progOK, Qt::LeftButton);
        QVERIFY(!window->runActive());
        QVERIFY(!window->progressWindow());
        QCOMPARE(window->successCount(), 1);
    }

    // A whole run through Debian's ser2net. RFC 2217: the boot request at
    // the drive's rate (19200, which the server's line is set to: the
    // simulated drive takes no other), then the bootstrap loader at another
    // rate, the loader and the pages. Raw TCP: the server's line stays at
    // its 38400, the bootstrap baud rate is dimmed and the drive's serves for
    // both, whatever the dimmed field shows. The port is listed.
    void flashThroughSerialServer_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("driveBaud");
        QTest::addColumn<bool>("bootBaudEnabled");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217) << "19200" << true;
        QTest::newRow("raw TCP") << int(Ser2net::Tcp) << "38400" << false;
    }
    void flashThroughSerialServer() {
        QFETCH(int, kind);
        QFETCH(QString, driveBaud);
        QFETCH(bool, bootBaudEnabled);
        const QString dump = work.filePath(QStringLiteral("flash-server-%1.bin").arg(kind));
        SimProcess sim({"--flash-dump", dump, "--baud", driveBaud});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Ser2net server({{Ser2net::Kind(kind), sim.device()}});
        QVERIFY2(server.isReady(), qPrintable(server.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(server.portName(0));
        QCOMPARE(window->ui.PortKind->text(), kind == Ser2net::Rfc2217 ? "RFC 2217" : "RTU over TCP");
        QCOMPARE(window->ui.BootBaud->isEnabled(), bootBaudEnabled);
        window->ui.DriveBaud->setEditText(driveBaud);
        window->ui.BootBaud->setEditText(QStringLiteral("115200"));

        start();
        waitFinished();
        QCOMPARE(lines, entryLines() + eraseLines());
        QCOMPARE(window->progressWindow()->ui.runState->text(), QString("Programmed successfully."));
        QCOMPARE(window->successCount(), 1);
        QCOMPARE(sim.command("mode"), QString("modbus"));  // the closing command went out
        checkDump(dump, memory);
        closeProgress();
        QVERIFY(window->ui.ComNum->findText(server.portName(0)) >= 0);
    }

    void failingRun_data() {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QString>("port");  // empty: the simulator's
        QTest::addColumn<QStringList>("expected");
        const QStringList handshake = entryLines().mid(0, 2);
        // The seam's reason follows as a second line.
        std::string reason;
        openSerialPort(work.filePath("no-such-tty").toStdString(), SerialSettings{}, reason);
        QTest::newRow("no port") << QStringList{} << work.filePath("no-such-tty")
                                 << QStringList{"初始化中...", "ERROR: COM Port initialization failed!",
                                                QString::fromStdString(reason)};
        QTest::newRow("no drive") << QStringList{"--fault", "no-reply"} << QString()
                                  << QStringList{"初始化中...", "未知型号的驱动器!", kRecoverHint};
        // From the boot request on, the stage reached and the way back follow.
        QTest::newRow("wrong handshake") << QStringList{"--bsl-fault", "wrong-handshake"} << QString()
                                         << handshake + QStringList{"ERROR: ASC BSL initialization failed!",
                                                                    stranded("handshake")};
        QTest::newRow("refused length") << QStringList{"--bsl-fault", "refuse-length"} << QString()
                                        << entryLines().mid(0, 3) +
                                               QStringList{"ERROR: Send application length failed!",
                                                           stranded("loader length")};
        QTest::newRow("refused loader") << QStringList{"--bsl-fault", "refuse-loader"} << QString()
                                        << entryLines().mid(0, 5) +
                                               QStringList{"ERROR: Installing ASCLoader failed  - quitting...",
                                                           stranded("loader")};
        QTest::newRow("erase error") << QStringList{"--bsl-fault", "header:3=FB"} << QString()
                                     << entryLines() + eraseLines().mid(0, 5) +
                                            QStringList{"Erase Flash failed!", "Erase error",
                                                        stranded("erase and programming")};
        QTest::newRow("verification error")
            << QStringList{"--bsl-fault", "data:2=F9"} << QString()
            << entryLines() + eraseLines() + QStringList{"Verification error", stranded("erase and programming")};
    }

    void failingRun() {
        QFETCH(QStringList, simArguments);
        QFETCH(QString, port);
        QFETCH(QStringList, expected);
        SimProcess sim(simArguments);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(port.isEmpty() ? sim.deviceName() : port);

        start();
        waitFinished();
        QCOMPARE(lines, expected);
        QVERIFY2(!holdsDevice(sim.deviceName()), "the port stayed open after the run");
        QVERIFY(window->progressWindow()->ui.progOK->isEnabled());
        QCOMPARE(window->progressWindow()->ui.runState->text(), QString("Not programmed: see the last line."));
        QCOMPARE(window->successCount(), 0);
        QCOMPARE(window->sound().requests(), 0);
        closeProgress();
    }

    // A bootstrap rate the port cannot take is found before the boot
    // request: the drive stays in its firmware, and the line says what to do.
    void bootRateRefusedBeforeTheBootRequest() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(sim.deviceName());
        window->ui.BootBaud->setEditText(QStringLiteral("10000000"));

        start();
        waitFinished();
        QCOMPARE(lines.mid(0, 2), (QStringList{"初始化中...", "ERROR: COM Port initialization failed!"}));
        QVERIFY2(lines.value(2).contains("10000000") &&
                     lines.value(2).contains("nothing was sent to the drive. Choose a bootstrap baud rate"),
                 qPrintable(lines.join('\n')));
        QCOMPARE(sim.command("mode"), QString("modbus"));
        QCOMPARE(sim.command("received"), QString("0"));
        QCOMPARE(window->successCount(), 0);
        closeProgress();
    }

    // The chip goes silent, or the port disappears, in the middle of the
    // flash run: the run ends with the loader's line after the time-out at
    // most, the port is closed and the window usable; after a power cycle or
    // with a new drive at the same place the next run programs it.
    void lostLineThenRunAgain_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("expected");
        const QString strandedLine = stranded("erase and programming");
        QTest::newRow("silent at the erase") << "header:1=silent"
                                             << entryLines() + eraseLines().mid(0, 1) +
                                                    QStringList{"Erase Flash failed!", "Unknown error", strandedLine};
        QTest::newRow("unplugged at data block 5")
            << "data:5=hangup" << entryLines() + eraseLines() + QStringList{"Unknown error", strandedLine};
        QTest::newRow("silent at the end of transfer")
            << "eot:2=silent" << entryLines() + eraseLines() + QStringList{"Unknown error", strandedLine};
    }
    void lostLineThenRunAgain() {
        QFETCH(QString, fault);
        QFETCH(QStringList, expected);
        const QString link = work.filePath("ttyDrive");
        const QString dump = work.filePath("flash-again.bin");
        auto sim = std::make_unique<SimProcess>(QStringList{"--link", link, "--bsl-fault", fault});
        QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        const QString device = sim->deviceName();
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(link);

        start();
        waitFinished();
        QCOMPARE(lines, expected);
        QVERIFY2(!holdsDevice(device), "the port stayed open after the run");
        QCOMPARE(window->progressWindow()->ui.runState->text(), QString("Not programmed: see the last line."));
        QVERIFY(window->progressWindow()->ui.progOK->isEnabled());
        QTest::mouseClick(window->progressWindow()->ui.progOK, Qt::LeftButton);
        QVERIFY(!window->progressWindow());
        QCOMPARE(window->successCount(), 0);

        QStringList expectedAgain = entryLines() + eraseLines();
        if (fault.endsWith("hangup")) {
            sim = std::make_unique<SimProcess>(QStringList{"--link", link});
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        } else {
            // The power cycle leaves the chip in its bootstrap loader: a plain
            // run names the check box, and the run with it programs the drive.
            QCOMPARE(sim->command("bsl-fault none"), QString("ok"));
            QCOMPARE(sim->command("restart"), QString("ok"));
            start();
            waitFinished();
            QCOMPARE(lines, (QStringList{"初始化中...", "未知型号的驱动器!", kRecoverHint}));
            closeProgress();
            QCOMPARE(window->ui.InBootstrap->text(), QString("Drive is in bootstrap mode"));
            QTest::mouseClick(window->ui.InBootstrap, Qt::LeftButton);
            QVERIFY(window->ui.InBootstrap->isChecked());
            expectedAgain = QStringList{"初始化中..."} + entryLines().mid(2) + eraseLines();
        }
        QCOMPARE(sim->command("flash-dump " + dump), QString("ok"));
        start();
        waitFinished();
        QCOMPARE(lines, expectedAgain);
        QCOMPARE(window->successCount(), 1);
        closeProgress();
        checkDump(dump, memory);
        QCOMPARE(sim->command("mode"), QString("modbus"));
    }

    // The loader answers every erase with "Protection error": the worker
    // programs again and again, without a line of its own, until the window
    // is closed. The run has begun erasing, so closing asks first: "No" lets
    // it go on; "Yes" ends it after the attempt in progress, and the window
    // stays with the verdict and the way back until it is closed again.
    void protectionErrorRepeats() {
        SimProcess sim({"--bsl-fault", "protection"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(sim.deviceName());

        start();
        ProgressWindow* progress = window->progressWindow();
        // Each attempt: the first sector's erase line, then the erase's failure.
        const QStringList attempt{eraseLines().first(), "Erase Flash failed!"};
        waitUntil([&] { return lines.count(attempt.last()) >= 5; });
        QVERIFY(!progress->ui.progOK->isEnabled());
        QVERIFY(progress->ui.progress->isVisible());

        answerQuestion(QMessageBox::No);
        progress->close();
        QCOMPARE(questions, QStringList{kStopQuestionText});
        QVERIFY(window->runActive());
        QCOMPARE(window->progressWindow(), progress);
        const int before = lines.count(attempt.last());
        waitUntil([&] { return lines.count(attempt.last()) > before; });  // it goes on

        answerQuestion(QMessageBox::Yes);
        progress->close();
        QCOMPARE(questions.size(), 2);
        QVERIFY(!window->runActive());
        QCOMPARE(window->progressWindow(), progress);
        QVERIFY2(!holdsDevice(sim.deviceName()), "the port stayed open after the stop");
        QCOMPARE(lines.mid(0, entryLines().size()), entryLines());
        const QStringList repeated = lines.mid(entryLines().size());
        QCOMPARE(repeated.last(), stranded("erase and programming"));
        for (int i = 0; i < repeated.size() - 1; ++i)
            QCOMPARE(repeated[i], attempt[i % 2]);
        QCOMPARE(progress->consoleLines().last(), stranded("erase and programming"));
        QCOMPARE(progress->ui.runState->text(), QString("Not programmed: see the last line."));
        QVERIFY(progress->ui.progOK->isEnabled());
        QVERIFY(progress->ui.progress->isHidden());
        QCOMPARE(window->successCount(), 0);
        QCOMPARE(sim.command("mode"), QString("bootstrap"));

        QTest::mouseClick(progress->ui.progOK, Qt::LeftButton);  // no question once the run has ended
        QCOMPARE(questions.size(), 2);
        QVERIFY(!window->progressWindow());
    }

    // Closing the window while the flash is programmed asks, then waits for
    // the programming step to end (it is not cut short), with the window
    // still painting; the run does not go on to another step, the port is
    // closed, and the window stays with the verdict.
    void stopDuringProgramming() {
        const QString dump = work.filePath("flash-stop.bin");
        SimProcess sim({"--flash-dump", dump});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory, 12000)), 0);
        usePort(sim.deviceName());

        start();
        ProgressWindow* progress = window->progressWindow();
        waitUntil([&] { return progress->ui.progress->value() > 0; });
        QList<int> valuesWhileStopping;
        connect(progress->ui.progress, &QProgressBar::valueChanged, this,
                [&valuesWhileStopping](int v) { valuesWhileStopping << v; });
        QVERIFY(!progress->ui.progOK->isEnabled());

        answerQuestion(QMessageBox::Yes);
        progress->close();  // returns once the worker has ended
        QCOMPARE(questions, QStringList{kStopQuestionText});
        QVERIFY(!window->runActive());
        QCOMPARE(window->progressWindow(), progress);
        QVERIFY2(!valuesWhileStopping.isEmpty(), "the window did not update while the stop waited");
        QCOMPARE(valuesWhileStopping.last(), 100);
        QCOMPARE(lines, entryLines() + eraseLines());
        QVERIFY2(!holdsDevice(sim.deviceName()), "the port stayed open after the stop");
        // The programming step ran to its end, closing command and count included.
        QCOMPARE(window->successCount(), 1);
        QCOMPARE(progress->ui.runState->text(), QString("Programmed successfully."));
        QCOMPARE(sim.command("mode"), QString("modbus"));  // it has seen the closing command
        checkDump(dump, memory);
        closeProgress();
    }

    // A stop before the programming: no question, the step in progress
    // ends, no later step runs; the window stays with the verdict (and, once
    // the boot request went out, the way back) until it is closed again.
    void stopDuringEntry() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(sim.deviceName());

        start();
        waitUntil([&] { return !lines.isEmpty(); });
        ProgressWindow* progress = window->progressWindow();
        progress->close();
        QVERIFY(questions.isEmpty());
        QVERIFY(!window->runActive());
        QCOMPARE(window->progressWindow(), progress);
        QStringList entry = lines;
        if (entry.last().startsWith("Stopped at step"))
            QCOMPARE(entry.takeLast(), stranded("handshake"));  // the boot request had gone out
        QVERIFY(entry.size() <= 2);
        QCOMPARE(entry, entryLines().mid(0, entry.size()));
        QCOMPARE(progress->ui.runState->text(), QString("Not programmed: see the last line."));
        QVERIFY2(!holdsDevice(sim.deviceName()), "the port stayed open after the stop");
        QCOMPARE(window->successCount(), 0);
        closeProgress();
    }

    void fileKindCheck_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("EHEX kind, .hex file") << 1 << "fw.hex" << true;
        QTest::newRow("HEX kind, .ehex file") << 0 << "fw.ehex" << true;
        QTest::newRow("HEX kind, .hex file") << 0 << "fw.hex" << false;
        QTest::newRow("EHEX kind, .ehex file") << 1 << "fw.ehex" << false;
        QTest::newRow("HEX kind, .bin file") << 0 << "fw.bin" << false;
    }

    void fileKindCheck() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        chooseFirmware(writeFile(name, "not a record\n"), 0);
        window->ui.FileKind->setCurrentIndex(kind);
        usePort(work.filePath("no-such-tty"));

        QTest::mouseClick(window->ui.ProgCB, Qt::LeftButton);
        if (refused) {
            QCOMPARE(popups.size(), 1);
            QCOMPARE(popups[0].title, QString("文件类型错误！"));
            QCOMPARE(popups[0].text, QString("文件类型错误！"));
            QVERIFY(!window->runActive());
            QVERIFY(!window->progressWindow());
            return;
        }
        QVERIFY(popups.isEmpty());
        QVERIFY(window->runActive());
        QVERIFY(window->progressWindow());
        connect(window->progressWindow(), &ProgressWindow::linesAppended, this,
                [this](const QStringList& more) { lines << more; });
        waitFinished();
        // The file passed the kind check; its content is refused before the port is touched.
        QCOMPARE(lines.first(), QString("初始化中..."));
        const int check = lines.indexOf(kind == 1 ? "Ehex 文件校验错误!" : "hex 文件校验错误!");
        QVERIFY(check > 0 && check + 1 < lines.size());
        QCOMPARE(lines[check + 1], kind == 1 ? QString("record 1: the file ends inside this record")
                                             : QString("line 1: a character that does not belong in a record"));
        closeProgress();
    }

    // Started from a folder without XMC1300/ (the build folder, say): the
    // loader's full path and where Relodex must be started, before the port.
    void loaderNotInTheWorkingFolder() {
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        usePort(work.filePath("no-such-tty"));
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        start();
        waitFinished();
        QVERIFY(QDir::setCurrent(work.path()));
        QCOMPARE(lines.mid(0, 2), (QStringList{"初始化中...", "ERROR: Opening 'XMC1x_ASCLoader.hex' failed!"}));
        QCOMPARE(lines.size(), 3);
        const QString named = lines[2];
        QVERIFY2(named.startsWith("cannot open the loader file '" + elsewhere.filePath("XMC1300/XMC1x_ASCLoader.hex") +
                                  "': there is no such file; "),
                 qPrintable(named));
        QVERIFY2(named.contains("start Relodex from the folder that holds XMC1300"), qPrintable(named));
        closeProgress();
    }

    // Started from the configurator with its port: a network port is shown
    // as typed and listed, with its kind; any other as given.
    void startWithPort_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("kind");  // the kind label's text
        QTest::newRow("RFC 2217") << "rfc2217:127.0.0.1:4001" << true << "RFC 2217";
        QTest::newRow("raw TCP") << "tcp:localhost:7000" << true << "RTU over TCP";
        QTest::newRow("device path") << "/dev/dravolt-no-such-tty" << false << "Serial port";
    }
    void startWithPort() {
        QFETCH(QString, port);
        QFETCH(bool, listed);
        QFETCH(QString, kind);
        window->startWithPort(port);
        QCOMPARE(window->ui.ComNum->currentText(), port);
        QCOMPARE(window->ui.ComNum->findText(port) >= 0, listed);
        QCOMPARE(window->ui.PortKind->text(), kind);
        QCOMPARE(QString::fromStdString(window->portChoice().host).isEmpty(), !listed);
    }

    // No file chosen yet: nothing to look at, so the start is refused.
    void noFileChosen() {
        QVERIFY(window->firmwarePath().isEmpty());
        QTest::mouseClick(window->ui.ProgCB, Qt::LeftButton);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups[0].text, QString::fromUtf8(kNoFileText));
        QVERIFY(!window->runActive());
        QVERIFY(!window->progressWindow());
    }

    void startWhileFinishedWindowOpen() {
        chooseFirmware(writeFile("fw.hex", "not a record\n"), 0);
        usePort(work.filePath("no-such-tty"));
        start();
        waitFinished();
        QVERIFY(!window->progressWindow()->consoleLines().isEmpty());
        QPointer<ProgressWindow> first = window->progressWindow();
        window->ProgCB();  // the modal window blocks the button; the handler refuses as well
        QCOMPARE(window->progressWindow(), first.data());
        closeProgress();
        // A new run gets a fresh window with an empty console.
        QTest::mouseClick(window->ui.ProgCB, Qt::LeftButton);
        QVERIFY(window->progressWindow());
        QVERIFY(window->progressWindow()->consoleLines().isEmpty());
        waitFinished();
        closeProgress();
    }

    void selectFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("HEX") << 0 << "*.hex";
        QTest::newRow("EHEX") << 1 << "*.ehex";
    }

    void selectFile() {
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        QVERIFY(QDir().mkpath(work.filePath("sub")));
        const QString first = writeFile("sub/a.hex", "x");
        chooseFirmware(first, kind);
        QCOMPARE(chooserCalls.last(), "Select firmware||" + pattern);
        QCOMPARE(window->ui.FilePath->text(), first);

        // The next dialog starts in the chosen file's folder; cancelling or a
        // file that does not exist changes nothing.
        for (const QString& answer : {QString(), work.filePath("sub/gone.hex")}) {
            chooserAnswer = answer;
            QTest::mouseClick(window->ui.Selctfile, Qt::LeftButton);
            QCOMPARE(chooserCalls.last(), "Select firmware|" + work.filePath("sub") + "|" + pattern);
            QCOMPARE(window->firmwarePath(), first);
            QCOMPARE(window->ui.FilePath->text(), first);
        }
    }

    // Every control of the window speaks one language, with the language
    // file and without it.
    void oneLanguagePerWindow_data() {
        QTest::addColumn<bool>("languageFile");
        QTest::newRow("with the language file") << true;
        QTest::newRow("without the language file") << false;
    }
    void oneLanguagePerWindow() {
        QFETCH(bool, languageFile);
        if (!languageFile)
            QCoreApplication::removeTranslator(&english);
        RelodexWindow fresh;
        if (!languageFile)
            QCoreApplication::installTranslator(&english);
        QStringList texts{fresh.windowTitle()};
        for (const QLabel* label : fresh.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : fresh.findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QGroupBox* box : fresh.findChildren<QGroupBox*>())
            texts << box->title();
        for (const QLineEdit* field : fresh.findChildren<QLineEdit*>())
            texts << field->placeholderText();
        for (const QComboBox* list : fresh.findChildren<QComboBox*>())
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
        QVERIFY(texts.contains("Drive is in bootstrap mode"));
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
        for (const QString& text : texts)
            QVERIFY2(!text.contains(chinese), qPrintable(text));
    }

    void clearCounter() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory, 300)), 0);
        usePort(sim.deviceName());
        for (int run = 0; run < 2; ++run) {
            start();
            waitFinished();
            QCOMPARE(window->ui.SuccessCount->text().toInt(), 1);
            closeProgress();
            QTest::mouseClick(window->ui.ClrcounterCB, Qt::LeftButton);
            QCOMPARE(window->successCount(), 0);
            QCOMPARE(window->ui.SuccessCount->text().toInt(), 0);
        }
    }

    void exitButtons() {
        QSignalSpy quit(window.get(), &RelodexWindow::quitRequested);
        QTest::mouseClick(window->ui.Exit, Qt::LeftButton);
        QCOMPARE(quit.count(), 1);
        window->close();
        QCOMPARE(quit.count(), 2);
    }

    void portField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        QTest::newRow("number") << "3" << 3 << "";
        QTest::newRow("listed port") << "33: /dev/ttyUSB0" << 33 << "";
        QTest::newRow("device path") << "/dev/pts/7" << 0 << "/dev/pts/7";
        QTest::newRow("empty") << "" << 0 << "";
    }

    void portField() {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, device);
        PortChoice port = parsePortChoice(text);
        QCOMPARE(port.number, number);
        QCOMPARE(QString::fromStdString(port.device), device);
    }

    // The label names the kind of the port typed; on a raw TCP server the
    // bootstrap baud rate cannot be set, so its field is dimmed.
    void portKindShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("bootBaud");
        QTest::newRow("number") << "3"
                                << "Serial port" << true;
        QTest::newRow("device path") << "/dev/pts/7"
                                     << "Serial port" << true;
        QTest::newRow("raw TCP") << "tcp:192.0.2.7:4001"
                                 << "RTU over TCP" << false;
        QTest::newRow("RFC 2217, IPv6") << " rfc2217:[::1]:4002"
                                        << "RFC 2217" << true;
    }
    void portKindShown() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(bool, bootBaud);
        usePort(text);
        QCOMPARE(window->ui.PortKind->text(), kind);
        QCOMPARE(window->ui.BootBaud->isEnabled(), bootBaud);
        QCOMPARE(window->ui.DriveBaud->isEnabled(), true);
    }

    // A network port typed in is offered in the list once a run has used it,
    // once however often it is used; the list keeps it for the window's life.
    void networkPortListed() {
        Memory memory;
        chooseFirmware(writeFile("firmware.hex", firmware(memory)), 0);
        // A server's address, the server ended: nothing listens there.
        Ser2net ended({{Ser2net::Rfc2217, "/dev/null"}});
        QVERIFY2(ended.isReady(), qPrintable(ended.errorText()));
        ended.kill();
        const QString port = ended.portName(0);
        const int listed = window->ui.ComNum->count();
        for (int run = 0; run < 2; ++run) {
            usePort(port);
            start();
            waitFinished();
            QCOMPARE(lines.mid(0, 2), QStringList({"初始化中...", "ERROR: COM Port initialization failed!"}));
            closeProgress();
            QCOMPARE(window->ui.ComNum->count(), listed + 1);
            QCOMPARE(window->ui.ComNum->itemText(listed), port);
        }
        usePort(QStringLiteral("3"));
        window->ui.ComNum->setCurrentIndex(listed);
        QCOMPARE(window->ui.ComNum->currentText(), port);
        QCOMPARE(window->ui.PortKind->text(), QStringLiteral("RFC 2217"));
    }

    // The first USB adapter is offered when there is one (ports 33-64, then 65-96).
    void usbAdapterOffered_data() {
        QTest::addColumn<QStringList>("mapped");  // port numbers mapped by DRAVOLT_COM<n>
        QTest::addColumn<int>("offered");
        QTest::newRow("USB serial before CDC-ACM") << QStringList{"3", "70", "40"} << 40;
        QTest::newRow("CDC-ACM") << QStringList{"3", "70"} << 70;
    }
    void usbAdapterOffered() {
        QFETCH(QStringList, mapped);
        QFETCH(int, offered);
        for (const QString& n : mapped)
            qputenv(qPrintable("DRAVOLT_COM" + n), "/dev/null");
        RelodexWindow fresh;
        for (const QString& n : mapped)
            qunsetenv(qPrintable("DRAVOLT_COM" + n));
        QCOMPARE(fresh.portChoice().number, offered);
        QVERIFY(fresh.ui.ComNum->count() >= mapped.size());
    }

    void successSoundLength() {
        // A 0.5 s PCM file: 22050 samples a second, 2 bytes each.
        std::string wav = "RIFF";
        auto put32 = [&wav](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                wav += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto put16 = [&wav](uint16_t v) {
            wav += static_cast<char>(v & 0xFF);
            wav += static_cast<char>(v >> 8);
        };
        const uint32_t data = 22050;
        put32(36 + data);
        wav += "WAVEfmt ";
        put32(16);
        put16(1);
        put16(1);
        put32(22050);
        put32(44100);
        put16(2);
        put16(16);
        wav += "data";
        put32(data);
        wav += std::string(data, '\0');
        QCOMPARE(wavSeconds(writeFile("half.wav", wav)), 0.5);
        QCOMPARE(wavSeconds(writeFile("not.wav", "hello")), 0.0);
        QCOMPARE(wavSeconds(work.filePath("missing.wav")), 0.0);
    }

    // Without its platform the program ends with -1.
    void startWithoutPlatform() {
        QProcess relodex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        relodex.setProcessEnvironment(env);
        relodex.start(qEnvironmentVariable("DRAVOLT_RELODEX"), {});
        QVERIFY(relodex.waitForStarted());
        relodex.waitForFinished(-1);
        QCOMPARE(relodex.exitStatus(), QProcess::NormalExit);
        QCOMPARE(static_cast<int8_t>(relodex.exitCode()), -1);
    }
};

QTEST_MAIN(RelodexTest)
#include "test_relodex.moc"
