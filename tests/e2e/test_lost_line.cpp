// Lost line and unplugged port, against dravolt-sim on a pty: the drive goes
// silent, or its pty disappears, in the middle of a read of all parameters,
// a download and the status poll. Each ends with its message, gives the bus
// back, leaves the windows usable, and a reconnect afterwards reads the drive
// again. A silent drive leaves the link open; a port that is gone closes it
// (the configurator says so once and dims the drive commands).
//
// The faults are armed in the simulator to strike at an exact request
// ("fault-after N no-reply", "hangup-after N"), so nothing races a sleep.

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/params/ParaPanel.h"
#include "core/params/ParamCompare.h"
#include "core/link/LinkSettings.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTransfer.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "tests/support/ConsoleTexts.h"
#include "tests/support/ImageFill.h"
#include "tests/support/SimProcess.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace dravolt;

namespace {
constexpr double kTimeout = 0.1;  // the configurator's default reply time-out
constexpr int kGuardMs = 60000;   // a guard against a hang, never a time limit

enum How { Silent, Unplugged };

QString failureText(How how) {
    return QString::fromLatin1(
        ModbusErrorString(how == Silent ? ModbusResult::MB_TIMEOUT : ModbusResult::MB_PORT_ERROR));
}
QString armCommand(How how, int answered) {
    return how == Silent ? QStringLiteral("fault-after %1 no-reply").arg(answered)
                         : QStringLiteral("hangup-after %1").arg(answered);
}

// A drive reached through a fixed path, as a port number maps to a device:
// after an unplug, a new drive can be plugged in at the same place.
struct Line {
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    QString path() const { return dir.filePath("ttyDrive"); }

    bool plugIn() {
        sim.reset();
        sim = std::make_unique<SimProcess>(QStringList{"--link", path(), "--noise", "0"});
        return sim->isReady();
    }
    // A silent drive answers again; an unplugged one is replaced.
    bool recover(How how) { return how == Silent ? sim->command("fault none") == "ok" : plugIn(); }
};

// The configurator's link and parameter transfers over a Line.
struct Link {
    RecordingConsole console;
    RecordingDelay delay;
    DriveLink drive{console, delay};
    ModbusMaster& master = drive.master();
    ParamTable table{drive.image()};
    ParamTransfer transfer{drive, table};
    std::string error;

    // Plugs the drive in and connects to it.
    explicit Link(Line& line) {
        if (line.plugIn())
            open(line);
        else
            error = line.sim->errorText().toStdString();
    }
    bool connected() const { return master.ComIsOpen() == 1; }

    bool open(const Line& line) {
        LinkSettings settings;
        settings.port = line.path().toStdString();
        settings.timeoutSeconds = kTimeout;
        if (LinkOpened opened; !openMasterLink(master, settings, opened, error))
            return false;
        // The configurator reads the parameters after connecting: a read shows
        // the link that the adapter does not echo, so that a write's reply is
        // taken for what it is. Its lines are no test's.
        master.Modbus03Read(1, 0, 1);
        console.lines.clear();
        return true;
    }
    // The drive answers again (an unplugged one is replaced), and the user
    // closes and opens the link with the connect control; the console starts
    // empty.
    bool recover(Line& line, How how) {
        if (!line.recover(how)) {
            error = "the drive did not come back";
            return false;
        }
        master.closeLink();
        const bool opened = open(line);
        console.lines.clear();
        return opened;
    }
    int requests() const {
        int n = 0;
        for (const auto& text : console.lines)
            n += text.find("TX:") != std::string::npos;
        return n;
    }
    QStringList messages() const {
        QStringList texts;
        for (const auto& text : console.lines)
            if (text.find("TX:") == std::string::npos && text.find("RX:") == std::string::npos)
                texts << QString::fromStdString(text);
        return texts;
    }
};

struct ProgressLog final : ProgressObserver {
    void begin() override { events << "begin"; }
    void setPercent(double) override {}
    void end() override { events << "end"; }
    QStringList events;
};

// A read failure is logged as "(H:MM:SS.mmm) text".
QString withoutTimestamp(const QString& line) {
    static const QRegularExpression stamp(QStringLiteral(R"(^\(\d\d:\d\d:\d\d\.\d{3}\) )"));
    QString text = line;
    return text.remove(stamp);
}

bool anyProgressShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// The value cell of register `reg` in the parameter window's table.
QString valueCell(QTableWidget* table, int reg) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, kColRegister)->data(Qt::DisplayRole).toInt() == reg)
            return table->item(row, kColValue)->text();
    return {};
}

ParamWords words(const ParamTable& table) { return ParamTableWords(table); }
}  // namespace

class LostLineTest : public QObject {
    Q_OBJECT
private slots:
    // Reading all parameters and downloading them, through the core.
    void paramTransfers_data() {
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("at");  // the block (from 0) or register where the line fails
        QTest::newRow("read, silent at block 2") << false << int(Silent) << 1;
        QTest::newRow("read, unplugged at block 1") << false << int(Unplugged) << 0;
        QTest::newRow("read, unplugged at block 2") << false << int(Unplugged) << 1;
        QTest::newRow("download, silent at register 0") << true << int(Silent) << 0;
        QTest::newRow("download, silent at register 57") << true << int(Silent) << 57;
        QTest::newRow("download, unplugged at register 150") << true << int(Unplugged) << 150;
        QTest::newRow("download, unplugged at register 199") << true << int(Unplugged) << 199;
    }
    void paramTransfers() {
        QFETCH(bool, download);
        QFETCH(int, how);
        QFETCH(int, at);
        const int answered = download ? downloadWritesBefore(at) : at;  // requests answered before the line fails
        Line line;
        Link link(line);
        QVERIFY2(link.connected(), link.error.c_str());
        ProgressLog progress;
        link.transfer.progress = &progress;

        // The drive's set, then one value changed in the image for a download.
        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
        link.drive.image().StoreRegValue(27, 612);
        const ParamWords tableBefore = words(link.table);
        ParamWords image{};
        std::copy_n(link.drive.image().RegValue().begin(), kParamCount, image.begin());
        link.console.lines.clear();
        progress.events.clear();

        QCOMPARE(line.sim->command(armCommand(How(how), answered)), QString("ok"));
        const TransferResult result = download ? link.transfer.DownloadAllPara() : link.transfer.ReadAllPara();

        QCOMPARE(result, TransferResult::Failed);
        QCOMPARE(link.requests(), answered + 1);
        if (download) {
            QCOMPARE(link.messages(), (QStringList{failureText(How(how)), "Download fail!",
                                                   QString("Download stopped at register %1").arg(at)}));
            QCOMPARE(link.transfer.failedRegister(), at);
            QCOMPARE(words(link.table), image);  // copied from the image after a failure too
        } else {
            QCOMPARE(link.messages().size(), 1);
            QCOMPARE(withoutTimestamp(link.messages().first()), failureText(How(how)));
            QCOMPARE(words(link.table), tableBefore);
        }
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        // A silent drive leaves the link open; a port that is gone closes it.
        QCOMPARE(link.master.ComIsOpen(), how == Silent ? 1 : 0);
        QCOMPARE(link.master.port() != nullptr, how == Silent);

        // Reconnect: the same transfer now runs through.
        QVERIFY2(link.recover(line, How(how)), link.error.c_str());
        if (download) {
            QCOMPARE(link.transfer.DownloadAllPara(), TransferResult::Done);
            QCOMPARE(link.requests(), 194);
            QCOMPARE(line.sim->get(27), 612);
        } else {
            QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
            QCOMPARE(link.messages(), QStringList{"Parameters read success."});
            QCOMPARE(int(link.table.value(94)), line.sim->get(94));
        }
    }

    // The parameter window: its pop-up goes, its buttons stay usable, and
    // after a reconnect the same button fills the table.
    void paramWindow_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("at");  // the block (from 0) or register where the line fails
        QTest::newRow("upload, silent at block 2") << "ParaUpload" << int(Silent) << 1;
        QTest::newRow("upload, unplugged at block 1") << "ParaUpload" << int(Unplugged) << 0;
        QTest::newRow("download, silent at register 80") << "ParaDownload" << int(Silent) << 80;
        QTest::newRow("download, unplugged at register 3") << "ParaDownload" << int(Unplugged) << 3;
    }
    void paramWindow() {
        QFETCH(QString, button);
        QFETCH(int, how);
        QFETCH(int, at);
        const int answered = button == "ParaDownload" ? downloadWritesBefore(at) : at;
        Line line;
        Link link(line);
        QVERIFY2(link.connected(), link.error.c_str());
        QWidget mainWindow;
        auto* panel = new ParaPanel(link.transfer, &mainWindow);
        mainWindow.show();
        panel->show();
        panel->FillParaTable(0);
        auto* press = panel->findChild<QPushButton*>(button);
        QVERIFY(press);

        QCOMPARE(line.sim->command(armCommand(How(how), answered)), QString("ok"));
        press->click();

        QCOMPARE(link.requests(), answered + 1);
        const QStringList messages = link.messages();
        if (button == "ParaUpload") {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(withoutTimestamp(messages.first()), failureText(How(how)));
        } else {
            QCOMPARE(messages, (QStringList{failureText(How(how)), "Download fail!",
                                            QString("Download stopped at register %1").arg(at)}));
        }
        QVERIFY(!anyProgressShown());
        QCOMPARE(panel->progress().shown, 1);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(panel->isVisible());
        for (const char* name : {"ParaUpload", "ParaDownload", "ParaSaveToDriver", "ParaRestoreDefault"})
            QVERIFY2(panel->findChild<QPushButton*>(name)->isEnabled(), name);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(link.master.ComIsOpen(), how == Silent ? 1 : 0);

        QVERIFY2(link.recover(line, How(how)), link.error.c_str());
        QCOMPARE(line.sim->command("set 27 640"), QString("ok"));
        panel->findChild<QPushButton*>("ParaUpload")->click();
        QCOMPARE(link.messages(), QStringList{"Parameters read success."});
        QCOMPARE(valueCell(panel->table(), 27), QString("640"));
        QVERIFY(!anyProgressShown());
    }

    // The status poll: one failure line, the poll stops itself, the
    // indicators keep the last values; started again after a reconnect it
    // shows the drive anew.
    void statusPoll_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("answered");
        QTest::newRow("silent at the 4th poll") << int(Silent) << 3;
        QTest::newRow("unplugged at the 4th poll") << int(Unplugged) << 3;
        QTest::newRow("unplugged at the 1st poll") << int(Unplugged) << 0;
    }
    void statusPoll() {
        QFETCH(int, how);
        QFETCH(int, answered);
        Line line;
        Link link(line);
        QVERIFY2(link.connected(), link.error.c_str());
        QCOMPARE(line.sim->command("set 11 2400"), QString("ok"));
        DriveInfoWindow window(link.drive);
        window.setPollInterval(10);
        QTimer& timer = *window.pollTimer();
        window.show();
        auto* busVoltage = window.findChild<QLineEdit*>("busVoltage");
        window.GetDrvInfo();  // a first good poll, so the indicators hold values
        QCOMPARE(busVoltage->text().toDouble(), 24.0);
        link.console.lines.clear();

        QCOMPARE(line.sim->command(armCommand(How(how), answered)), QString("ok"));
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), kGuardMs);

        QCOMPARE(link.requests(), answered + 1);
        QCOMPARE(link.messages(), QStringList{failureText(How(how))});
        QCOMPARE(busVoltage->text().toDouble(), 24.0);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(link.master.ComIsOpen(), how == Silent ? 1 : 0);
        QVERIFY(window.isVisible());

        QVERIFY2(link.recover(line, How(how)), link.error.c_str());
        QCOMPARE(line.sim->command("set 11 2510"), QString("ok"));
        timer.start();  // the "Status" button
        QTRY_VERIFY_WITH_TIMEOUT(link.requests() >= 3, kGuardMs);
        timer.stop();
        QCOMPARE(busVoltage->text().toDouble(), 25.1);
        QVERIFY(link.messages().isEmpty());
    }

    // The command line: a read that loses the line leaves an existing file
    // as it was; a download that loses it names the register where it stopped.
    void commandLine_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("stoppedAt");  // register; -1 for a read
        QTest::newRow("get, silent at block 2") << "get" << int(Silent) << 1 << -1;
        QTest::newRow("get, unplugged at block 1") << "get" << int(Unplugged) << 0 << -1;
        // put reads the drive first (two requests), then writes 0..199 but the action registers.
        QTest::newRow("put, silent at register 120") << "put" << int(Silent) << 2 + downloadWritesBefore(120) << 120;
        QTest::newRow("put, unplugged at register 0") << "put" << int(Unplugged) << 2 << 0;
    }
    void commandLine() {
        QFETCH(QString, command);
        QFETCH(int, how);
        QFETCH(int, answered);
        QFETCH(int, stoppedAt);
        Line line;
        QVERIFY2(line.plugIn(), qPrintable(line.sim->errorText()));
        ParamWords words = paramStartWords();
        words[27] = 612;
        const int drive160 = line.sim->get(160);
        words[160] = uint16_t(drive160 + 1);
        const QString file = line.dir.filePath("set.vdcfg");
        QVERIFY(WriteParamFile(file.toStdString(), words.data()).ok);
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray stored = before.readAll();

        QCOMPARE(line.sim->command(armCommand(How(how), answered)), QString("ok"));
        QProcess cli;
        cli.start(qEnvironmentVariable("DRAVOLT_CLI"),
                  command == "get" ? QStringList{"--port", line.path(), "params", "get", "-o", file}
                                   : QStringList{"--port", line.path(), "params", "put", file});
        QVERIFY(cli.waitForFinished(kGuardMs));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(err.contains(failureText(How(how))), qPrintable(err));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), stored);
        if (stoppedAt >= 0) {
            QVERIFY2(err.contains("Download fail!"), qPrintable(err));
            QVERIFY2(err.contains(QString("Download stopped at register %1").arg(stoppedAt)), qPrintable(err));
        }
        if (stoppedAt > 27) {
            // Written below the failure, not above it.
            QCOMPARE(line.sim->get(27), 612);
            QCOMPARE(line.sim->get(160), drive160);
        }
    }

    // The whole configurator on its own windows: the port disappears under
    // an open link; the parameter button's read finds it gone, closes the
    // link and says so once; the status poll sends nothing then, and the drive
    // commands are dimmed. Once the drive is plugged in again at the same
    // place, Connect opens it without a restart, and the motion-test refresh,
    // the parameter window and the poll read the drive again.
    void configuratorReconnects() {
        Line line;
        QVERIFY2(line.plugIn(), qPrintable(line.sim->errorText()));
        qputenv("DRAVOLT_COM241", line.path().toUtf8());
        QTemporaryDir work;
        Configurator::Options options;
        options.workDir = work.path();
        options.messagePopup = [](const QString&, const QString&) {};
        options.drvInfoIntervalMs = 20;
        Configurator app(options);
        QVERIFY(app.start());
        auto& ui = app.mainWindow()->ui;
        auto consoleLines = [&ui] { return consoleTexts(ui.console); };
        auto consoleTop = [&] { return consoleLines().first(); };
        QTimer* poll = app.drvInfoTimer();
        CommSetupWindow& com = *app.window<CommSetupWindow>();
        com.setPortNumber(241);
        com.show();
        QTest::mouseClick(com.ui.connect, Qt::LeftButton);
        QCOMPARE(app.master().ComIsOpen(), 1);
        QVERIFY(consoleLines().contains("Parameters read success."));

        poll->stop();
        QCOMPARE(line.sim->command("hangup-after 0"), QString("ok"));
        QTest::mouseClick(ui.ParaButton, Qt::LeftButton);
        QCOMPARE(consoleTop(), failureText(Unplugged));
        QVERIFY(app.window(WindowId::Para)->isVisible());
        QVERIFY(!anyProgressShown());
        QCOMPARE(app.master().ComIsOpen(), 0);
        QCOMPARE(app.link().bus().BusBusy(), 0);
        QVERIFY(!com.connectedShown());
        const QString gone =
            "The serial port is gone (adapter unplugged?): the link is closed. Connect again once it is back.";
        QTest::mouseClick(ui.StatusButton, Qt::LeftButton);
        app.TimerPoll();
        QVERIFY(!app.window(WindowId::Para)->findChild<QPushButton*>("ParaUpload")->isEnabled());
        QCOMPARE(consoleLines().count(gone), 1);
        QCOMPARE(consoleTop(), failureText(Unplugged));
        poll->stop();
        com.show();

        QVERIFY(line.plugIn());
        QCOMPARE(line.sim->command("set 27 655"), QString("ok"));
        QTest::mouseClick(com.ui.connect, Qt::LeftButton);
        QCOMPARE(consoleTop(), QString("ModBus/RTU Acitve"));
        QCOMPARE(app.master().ComIsOpen(), 1);
        QVERIFY(com.connectedShown());
        QCOMPARE(int(app.paramTransfer().table().value(27)), 655);

        poll->stop();
        QCOMPARE(line.sim->command("set 27 656"), QString("ok"));
        QTest::mouseClick(ui.ParaButton, Qt::LeftButton);
        QCOMPARE(consoleTop(), QString("Parameters read success."));
        QCOMPARE(valueCell(app.window(WindowId::Para)->findChild<QTableWidget*>("ParaTable"), 27), QString("656"));
        QCOMPARE(line.sim->command("set 11 2470"), QString("ok"));
        QTest::mouseClick(ui.StatusButton, Qt::LeftButton);
        auto* busVoltage = app.window(WindowId::DrvInfo)->findChild<QLineEdit*>("busVoltage");
        QTRY_COMPARE_WITH_TIMEOUT(busVoltage->text().toDouble(), 24.7, kGuardMs);
        QVERIFY(poll->isActive());
        poll->stop();
        qunsetenv("DRAVOLT_COM241");
    }
};

QTEST_MAIN(LostLineTest)
#include "test_lost_line.moc"
