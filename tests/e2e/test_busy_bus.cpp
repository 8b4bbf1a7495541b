// The bus while transfers run, in the whole configurator on dravolt-sim.
//
// A transfer holds the bus from its first frame to its last and runs no
// other callback meanwhile: the drive-information poll, ticking every
// 500 ms, never finds the bus busy in the middle of one and keeps running.
// And a cell edit committed while "Save to driver" waits, with "Upload"
// pressed while the edit waits for the bus, ends without harm, showing what
// the drive holds.
//
// The drive answers every request late, so that each transfer lasts past
// several ticks of the poll.

#include "configurator/params/ParaPanel.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "tests/params/ScriptedFileDialog.h"
#include "tests/support/ConsoleTexts.h"
#include "tests/support/PreviewAnswer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/ParamTableRows.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace dravolt;

namespace {
constexpr int kGuardMs = 60000;                   // a guard against a hang, never a time limit
constexpr int kFirstParameter = kDriveInfoCount;  // below it: the drive's live status

// Line rates of the tests, and the simulated drive on the timed line.
const int kBauds[] = {9600, 115200};
QStringList driveArguments(int lateMs) {
    return {"--wire", "--noise", "0", "--fault", "late-reply", "--late-ms", QString::number(lateMs)};
}

enum Operation { Download, Upload, Connect, MotionTestOpen, FileLoad };

// The configurator in a folder of its own, on port 245 mapped to the drive.
struct Bench {
    SimProcess& sim;
    QTemporaryDir dir;
    std::unique_ptr<Configurator> app;
    ScriptedFileDialog dialogs;

    Bench(SimProcess& drive, int baud) : sim(drive) {
        qputenv("DRAVOLT_COM245", sim.deviceName().toUtf8());
        Configurator::Options options;
        options.workDir = dir.path();
        options.messagePopup = [](const QString& title, const QString& text) {
            QFAIL(qPrintable(title + ": " + text));
        };
        app = std::make_unique<Configurator>(options);
        if (!app->start())
            return;
        para()->setFileDialog(&dialogs);
        com().setPortNumber(245);
        com().setBaudRate(baud);
        com().setTimeoutMs(1000);
    }
    ~Bench() { qunsetenv("DRAVOLT_COM245"); }

    CommSetupWindow& com() { return *app->window<CommSetupWindow>(); }
    MainWindow& main() { return *app->mainWindow(); }
    ParaPanel* para() { return app->window<ParaPanel>(); }
    QStringList consoleLines() { return consoleTexts(main().ui.console); }
    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void connect() { click(com().ui.connect); }
    // The poll has read the drive since the console was last cleared.
    bool polled() {
        for (const QString& line : consoleLines())
            if (line.contains("RX:01 03 34 "))
                return true;
        return false;
    }
    // Registers 26..199 of the drive.
    ParamWords driveWords() {
        ParamWords words{};
        for (int reg = kFirstParameter; reg < int(kParamCount); ++reg)
            words[std::size_t(reg)] = uint16_t(sim.get(reg));
        return words;
    }
};

// Registers 26..199 of `words`, for a comparison that ignores the status.
QList<int> parameters(const ParamWords& words) { return QList<int>(words.begin() + kFirstParameter, words.end()); }
}  // namespace

class BusyBusTest : public QObject {
    Q_OBJECT
private slots:
    // Each transfer with the poll running, at both rates: the poll is still
    // on afterwards, never said "Bus busy", and the drive holds what the
    // image holds.
    void pollSurvivesTransfers_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("lateMs");  // a read of all lasts two replies, a download 200
        const std::pair<const char*, Operation> operations[] = {{"download", Download},
                                                                {"upload", Upload},
                                                                {"connect", Connect},
                                                                {"motion-test open", MotionTestOpen},
                                                                {"file load", FileLoad}};
        for (const auto& [name, operation] : operations)
            for (int baud : kBauds)
                QTest::addRow("%s at %d", name, baud)
                    << int(operation) << baud << (operation == Download || operation == FileLoad ? 5 : 300);
    }
    void pollSurvivesTransfers() {
        QFETCH(int, operation);
        QFETCH(int, baud);
        QFETCH(int, lateMs);
        SimProcess sim(driveArguments(lateMs));
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Bench bench(sim, baud);
        QVERIFY(bench.para());
        QTimer* poll = bench.app->drvInfoTimer();
        QCOMPARE(poll->interval(), 500);

        if (operation != Connect) {
            bench.connect();
            QCOMPARE(bench.app->master().ComIsOpen(), 1);
            bench.click(bench.main().ui.ParaButton);
            QVERIFY(bench.para()->isVisible());
            bench.click(bench.main().ui.StatusButton);
            bench.app->ClearCONSOLE();
            QTRY_VERIFY_WITH_TIMEOUT(bench.polled(), kGuardMs);
        }
        QVERIFY(poll->isActive());

        // The set the drive is to hold after a download: the drive's own
        // with three parameters changed.
        ParamWords image{};
        std::copy_n(bench.app->link().image().RegValue().begin(), kParamCount, image.begin());
        image[27] = uint16_t(image[27] + 1);
        image[83] = 65534;
        image[160] = uint16_t(image[160] + 1);

        switch (Operation(operation)) {
        case Download:
            bench.app->link().image().StoreRegValues(kFirstParameter, image.data() + kFirstParameter,
                                                     image.size() - kFirstParameter);
            bench.click(control<QPushButton>(bench.para(), "ParaDownload"));
            break;
        case Upload: bench.click(control<QPushButton>(bench.para(), "ParaUpload")); break;
        case Connect:
            bench.connect();
            QCOMPARE(bench.app->master().ComIsOpen(), 1);
            break;
        case MotionTestOpen: bench.click(bench.main().ui.MotionButton); break;
        case FileLoad: {
            const QString file = bench.dir.filePath("set.vdcfg");
            QVERIFY(WriteParamFile(file.toStdString(), image.data()).ok);
            bench.dialogs.answers = {file};
            bench.click(control<QPushButton>(bench.para(), "ParaChooseFile"));
            PreviewAnswer preview;
            preview.arm(true);
            bench.click(control<QPushButton>(bench.para(), "ParaReadFromDisk"));
            preview.stop();
            QVERIFY(preview.shown);
            break;
        }
        }

        const QStringList lines = bench.consoleLines();
        QVERIFY2(!lines.contains("Bus busy"), qPrintable(lines.join('\n')));
        QVERIFY2(poll->isActive(), qPrintable(lines.join('\n')));
        const bool wrote = operation == Download || operation == FileLoad;
        if (!wrote)
            QVERIFY2(lines.contains("Parameters read success."), qPrintable(lines.join('\n')));
        const ParamWords expected = wrote ? image : ParamTableWords(bench.app->paramTable());
        QCOMPARE(parameters(bench.driveWords()), parameters(expected));
        // And it goes on polling.
        bench.app->ClearCONSOLE();
        QTRY_VERIFY_WITH_TIMEOUT(bench.polled(), kGuardMs);
        poll->stop();
    }

    // "Save to driver" holds the bus for its 2 s wait. An edit committed
    // then waits for the bus itself, and "Upload" is pressed during that
    // wait; the upload refills the table. The edit's write runs after its
    // editor has closed, so the refill takes nothing from under it; the
    // window ends showing what the drive holds.
    void editWhileSaving() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Bench bench(sim, 115200);
        QVERIFY(bench.para());
        bench.connect();
        bench.click(bench.main().ui.ParaButton);
        bench.app->drvInfoTimer()->stop();
        QTableWidget* table = bench.para()->table();
        constexpr int kHomeOffset = 83;
        const int before = sim.get(kHomeOffset);

        bool edited = false;
        bool uploaded = false;
        QTimer::singleShot(0, table, [&] {  // inside the wait after "Save to driver"
            QVERIFY(bench.app->link().bus().BusBusy());
            table->editItem(table->item(rowOfRegister(table, kHomeOffset), kColValue));
            auto* spin = table->findChild<QSpinBox*>("ParamNumberEditor");
            QVERIFY(spin);
            spin->selectAll();
            QTest::keyClicks(spin, "-2");
            QTest::keyClick(spin, Qt::Key_Return);  // the view commits it through a queued call
            edited = true;
            // Behind the commit, and so behind the write it queues: Upload
            // is pressed while the write waits for the bus.
            QTimer::singleShot(0, table, [&] {
                QTimer::singleShot(0, table, [&] {
                    bench.click(control<QPushButton>(bench.para(), "ParaUpload"));
                    uploaded = true;
                });
            });
        });
        bench.click(control<QPushButton>(bench.para(), "ParaSaveToDriver"));
        QTRY_VERIFY_WITH_TIMEOUT(edited && uploaded && !bench.app->link().bus().BusBusy(), kGuardMs);
        QCoreApplication::processEvents();

        const QStringList lines = bench.consoleLines();
        QVERIFY2(lines.contains("Bus busy,Time out,Save fail"), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains("Bus busy,Time out"), qPrintable(lines.join('\n')));
        QCOMPARE(lines.first(), QString("Parameters read success."));
        QCOMPARE(sim.get(kHomeOffset), before);
        QCOMPARE(table->rowCount(), 93);
        QCOMPARE(table->item(rowOfRegister(table, kHomeOffset), kColValue)->text(),
                 QString::number(int16_t(sim.get(kHomeOffset))));
    }

    // "Download" or "Read from disk" pressed while "Save to driver" waits
    // for the drive's EEPROM: the download waits for the bus like the other
    // transfers, gives up with the busy message and writes nothing into
    // the save; the drive keeps its values and the save reads them back.
    void downloadWhileSaving_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("download") << "ParaDownload" << QStringList{"Bus busy,Time out,Save fail"};
        // A file's download reads the drive first, for its preview.
        QTest::newRow("read from disk") << "ParaReadFromDisk"
                                        << QStringList{"Bus busy,Time out",
                                                       "Load from disk fail! The drive could not be read first; "
                                                       "nothing was sent."};
    }
    void downloadWhileSaving() {
        QFETCH(QString, button);
        QFETCH(QStringList, said);
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Bench bench(sim, 115200);
        QVERIFY(bench.para());
        bench.connect();
        bench.click(bench.main().ui.ParaButton);
        bench.app->drvInfoTimer()->stop();
        const ParamWords before = bench.driveWords();
        ParamWords image{};
        std::copy_n(bench.app->link().image().RegValue().begin(), kParamCount, image.begin());
        image[27] = uint16_t(image[27] + 1);
        image[160] = uint16_t(image[160] + 1);
        if (button == "ParaDownload") {
            bench.app->link().image().StoreRegValues(0, image.data(), image.size());
        } else {
            const QString file = bench.dir.filePath("set.vdcfg");
            QVERIFY(WriteParamFile(file.toStdString(), image.data()).ok);
            bench.dialogs.answers = {file};
            bench.click(control<QPushButton>(bench.para(), "ParaChooseFile"));
        }
        bench.app->ClearCONSOLE();

        bool pressed = false;
        QTimer::singleShot(0, bench.para(), [&] {  // inside the wait after "Save to driver"
            QVERIFY(bench.app->link().bus().BusBusy());
            bench.click(control<QPushButton>(bench.para(), qPrintable(button)));
            pressed = true;
        });
        bench.click(control<QPushButton>(bench.para(), "ParaSaveToDriver"));
        QTRY_VERIFY_WITH_TIMEOUT(pressed && !bench.app->link().bus().BusBusy(), kGuardMs);
        QCoreApplication::processEvents();

        const QStringList lines = bench.consoleLines();
        for (const QString& line : said)
            QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
        QCOMPARE(lines.first(), QString("Parameters read success."));
        const QStringList writes = lines.filter("TX:01 06 ");
        QCOMPARE(writes.size(), 1);  // the save's own
        QVERIFY2(writes.first().contains("TX:01 06 00 5A 00 01 "), qPrintable(writes.first()));
        QCOMPARE(parameters(bench.driveWords()), parameters(before));
        QCOMPARE(ParamTableWords(bench.app->paramTable())[27], before[27]);
    }
};

QTEST_MAIN(BusyBusTest)
#include "test_busy_bus.moc"
