// The configurator's shell on real windows (offscreen): settings file and
// language at start-up, the language menu, the communication setup on ptys,
// the timers, launching, and the console.

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/driveinfo/PlotWindow.h"
#include "configurator/motiontest/MotionTestWindow.h"
#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "configurator/shell/ObjectNames.h"
#include "core/text/Catalogue.h"
#include "tests/support/ConsoleTexts.h"
#include "tests/support/ImageFill.h"
#include "tests/support/PtyMaster.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace dravolt;

namespace {
// Long enough never to matter; the waits end at the awaited event.
constexpr int kHangGuardMs = 60000;

// One message box as the application asked for it. Fixture records these in place of showing them,
// so a test can check the wording and no box waits for a click.
struct Popup {
    QString title, text;
};

// A file that cannot be opened gives a null array. QCOMPARE takes null and empty arrays as equal,
// so tests that care whether the file exists check that separately.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the locale variables for the installation language; an empty value
// leaves all three unset.
void setLocale(const QByteArray& lang) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both have to go before LANG can decide.
    // The change holds for the whole process and stays in force for later tests, and it must be
    // made before the configurator starts.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    if (lang.isEmpty())
        qunsetenv("LANG");
    else
        qputenv("LANG", lang);
}

// One configurator in a folder of its own, with the language file beside it.
struct Fixture {
    // The folder is declared first so that it is destroyed last, after the configurator that works
    // in it. The popup list likewise outlives the configurator, whose callback writes to it.
    QTemporaryDir dir;
    std::vector<Popup> popups;
    std::unique_ptr<Configurator> app;

    explicit Fixture(const QByteArray& ini = QByteArray(), Configurator::Options options = {}) {
        QFile::copy(QStringLiteral(DRAVOLT_LANGUAGE_FILE), dir.filePath("DravoltConfig_ENUS.lwl"));
        if (!ini.isNull()) {
            QFile f(iniPath());
            f.open(QIODevice::WriteOnly);
            f.write(ini);
        }
        options.workDir = dir.path();
        options.messagePopup = [this](const QString& title, const QString& text) { popups.push_back({title, text}); };
        options.pollIntervalMs = 20;
        options.checkAppIntervalMs = 20;
        app = std::make_unique<Configurator>(options);
    }
    QString iniPath() const { return dir.filePath("Dravoltconfig.ini"); }
    MainWindow& main() const { return *app->mainWindow(); }
    CommSetupWindow& com() const { return *app->window<CommSetupWindow>(); }
    QStringList consoleLines() const { return consoleTexts(main().ui.console); }
    // Closes the main window as the user would: runs the exit hook.
    void close() { main().close(); }
    // Connects to port `port` without the motion test's refresh.
    void connectQuietly(int port) const {
        app->windows().setBeforeShow(WindowId::MotionTest, [] {});
        com().setPortNumber(port);
        com().show();
        QTest::mouseClick(com().ui.connect, Qt::LeftButton);
    }

    // Connects to the simulated drive at COM251, 38400 baud, with the motion
    // test's read at the connect left out; true when the link is open.
    bool connectWithoutMotionTestRead(const SimProcess& sim) const {
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        if (!app->start())
            return false;
        com().setBaudRate(38400);
        connectQuietly(251);
        return app->master().ComIsOpen() == 1;
    }

    // Presses "Find drive" in the communication setup, starting at `baud`.
    void startFindDrive(int port, int baud) const {
        com().setPortNumber(port);
        com().setBaudRate(baud);
        com().show();
        QTest::mouseClick(com().ui.FindDrive, Qt::LeftButton);
    }
};
}  // namespace

class ConfiguratorShell : public QObject {
    Q_OBJECT
private slots:
    // The windows' Chinese texts are compared unless a test chooses otherwise.
    void init() { setLocale("zh_CN.UTF-8"); }

    void startUpWithSettings_data() {
        QTest::addColumn<QByteArray>("ini");     // null: no settings file
        QTest::addColumn<QByteArray>("locale");  // LANG; empty: no locale at all
        QTest::addColumn<bool>("englishChecked");
        QTest::addColumn<bool>("chineseChecked");
        QTest::addColumn<bool>("relabelled");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("port");  // -1: not in the file (the layout lists the machine's ports)
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<QByteArray>("fileAfter");  // null: no file after exit

        const QByteArray none;
        // No file, or no "Lang" in it: the system's language, English unless it is Chinese.
        QTest::newRow("no file") << none << QByteArray("en_US.UTF-8") << true << false << true << "9600" << 200 << -1
                                 << 1 << 0 << none;
        QTest::newRow("no file, Chinese system")
            << none << QByteArray("zh_CN.UTF-8") << false << true << false << "9600" << 200 << -1 << 1 << 0 << none;
        QTest::newRow("no file, German system")
            << none << QByteArray("de_DE.UTF-8") << true << false << true << "9600" << 200 << -1 << 1 << 0 << none;
        QTest::newRow("Language without Lang, Chinese system")
            << QByteArray("[Language]\r\nTheme = dark\r\n") << QByteArray("zh_TW.UTF-8") << false << true << false
            << "9600" << 200 << -1 << 1 << 0 << QByteArray("[Language]\r\nTheme = dark\r\nLang = 1028\r\n");
        QTest::newRow("Lang 1033") << QByteArray("[Language]\r\nLang = 1033\r\n") << QByteArray("zh_CN.UTF-8") << true
                                   << false << true << "9600" << 200 << -1 << 1 << 0
                                   << QByteArray("[Language]\r\nLang = 1033\r\n");
        // A code not recognised: English, as the check mark says.
        QTest::newRow("Lang 1031") << QByteArray("[Language]\r\nLang = 1031\r\n") << QByteArray("zh_CN.UTF-8") << true
                                   << false << true << "9600" << 200 << -1 << 1 << 0
                                   << QByteArray("[Language]\r\nLang = 1031\r\n");
        QTest::newRow("Lang abc, installed 0804")
            << QByteArray("[Language]\r\nLang = abc\r\n") << QByteArray("zh_CN.UTF-8") << false << true << false
            << "9600" << 200 << -1 << 1 << 0 << QByteArray("[Language]\r\nLang = 2052\r\n");
        QTest::newRow("empty Language, installed 0C04")
            << QByteArray("[Language]\r\n") << QByteArray("zh_HK.UTF-8") << false << true << false << "9600" << 200
            << -1 << 1 << 0 << QByteArray("[Language]\r\nLang = 3076\r\n");
        QTest::newRow("empty Language, installation unreadable")
            << QByteArray("[Language]\r\n") << QByteArray() << true << false << true << "9600" << 200 << -1 << 1 << 0
            << QByteArray("[Language]\r\nLang = 0\r\n");
        // No Language section: nothing is stored, so the file (with LF ends) is not rewritten.
        QTest::newRow("ComBaud = fast") << QByteArray("[ComPort]\nComBaud = fast\nComTimeOut =\nComNum = 7\n")
                                        << QByteArray("en_US.UTF-8") << true << false << true << "38400" << 100 << 7
                                        << 1 << 0
                                        << QByteArray("[ComPort]\nComBaud = fast\nComTimeOut =\nComNum = 7\n");
        QTest::newRow("unknown sections kept")
            << QByteArray(
                   "; by hand\r\n[Vendor]\r\nColor=Blue  \r\n\r\n[Language]\r\nLang=1031\r\nTheme = dark\r\n"
                   "[ComPort]\r\nComBaud=19200\r\nFoo = bar\r\n")
            << QByteArray("en_US.UTF-8") << true << false << true << "19200" << 200 << -1 << 1 << 0
            << QByteArray(
                   "; by hand\r\n[Vendor]\r\nColor=Blue  \r\n\r\n[Language]\r\nLang = 1031\r\nTheme = dark\r\n"
                   "[ComPort]\r\nComBaud=19200\r\nFoo = bar\r\n");
        QTest::newRow("LF file written with CR LF")
            << QByteArray("[ComPort]\nComStopBit = 2\n[Language]\nLang = 2052\n") << QByteArray("en_US.UTF-8") << false
            << true << false << "9600" << 200 << -1 << 2 << 0
            << QByteArray("[ComPort]\r\nComStopBit = 2\r\n[Language]\r\nLang = 2052\r\n");
        const QByteArray everyKey(
            "[ComPort]\r\nComNum = 3\r\nComBaud = 115200\r\nComStopBit = 2\r\nComCheck = 4\r\n"
            "ComTimeOut = 500\r\n");
        QTest::newRow("every ComPort key") << everyKey << QByteArray("en_US.UTF-8") << true << false << true << "115200"
                                           << 500 << 3 << 2 << 4 << everyKey;
        const QByteArray badKeys("[ComPort]\r\nComNum = 5\r\nComStopBit = two\r\nComCheck = even\r\n");
        QTest::newRow("ComStopBit and ComCheck not numbers")
            << badKeys << QByteArray("en_US.UTF-8") << true << false << true << "9600" << 200 << 5 << 1 << 0 << badKeys;
    }

    void startUpWithSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, locale);
        QFETCH(bool, englishChecked);
        QFETCH(bool, chineseChecked);
        QFETCH(bool, relabelled);
        QFETCH(QString, baud);
        QFETCH(int, timeoutMs);
        QFETCH(int, port);
        QFETCH(int, stopBits);
        QFETCH(int, parity);
        QFETCH(QByteArray, fileAfter);

        setLocale(locale);
        // The locale is set before this line because the installed language is looked up while the
        // configurator starts.
        Fixture f(ini);
        QVERIFY(f.app->start());
        auto& ui = f.main().ui;
        QCOMPARE(f.main().windowTitle(), QStringLiteral("Dravolt Configurator --- VELDARO  Build Ver 1.0.0.4"));
        QCOMPARE(ui.actionEnglish->isChecked(), englishChecked);
        QCOMPARE(ui.actionChinese->isChecked(), chineseChecked);
        QCOMPARE(ui.ComSetupButton->text(), relabelled ? QStringLiteral("Communication") : QStringLiteral("通讯设置"));
        QCOMPARE(f.com().ui.tabs->tabText(0), relabelled ? QStringLiteral("Serial Port") : QStringLiteral("串口设置"));
        QCOMPARE(f.com().ui.connect->text(), relabelled ? QStringLiteral("Connect") : QStringLiteral("连接"));
        // The tip is compared with one fixed text in every row, whether or not the button's label
        // was changed.
        QCOMPARE(ui.ComSetupButton->toolTip(), QStringLiteral("Communication setup"));  // English always
        QCOMPARE(f.com().ui.ComBaud->currentText(), baud);
        QCOMPARE(f.com().timeoutMs(), timeoutMs);
        if (port >= 0)
            QCOMPARE(f.com().portNumber(), port);
        QCOMPARE(f.com().stopBits(), stopBits);
        QCOMPARE(f.com().parity(), parity);
        QVERIFY(f.popups.empty());
        // Only an unreadable installation language writes a console line.
        QCOMPARE(f.consoleLines().size(), locale.isEmpty() ? 1 : 0);

        f.close();
        // Existence is checked on its own, because the comparison below cannot tell a missing file
        // from an empty one.
        QCOMPARE(QFile::exists(f.iniPath()), !fileAfter.isNull());
        QCOMPARE(readFile(f.iniPath()), fileAfter);
    }

    // The echo check box and the retries field come from [ComPort] and go
    // back there when changed.
    void echoAndRetriesKeys() {
        setLocale("en_US.UTF-8");
        Fixture f("[ComPort]\r\nComEcho = 1\r\nComRetries = 3\r\n[Language]\r\nLang = 1033\r\n");
        QVERIFY(f.app->start());
        QVERIFY(f.com().adapterEcho());
        QCOMPARE(f.com().retries(), 3);
        QCOMPARE(f.com().ui.ComEcho->text(), QStringLiteral("Adapter echoes what it sends"));
        f.com().ui.ComEcho->setChecked(false);
        f.com().ui.ComRetries->setValue(2);
        // setValue does not emit editingFinished, which a spin box sends when the user presses
        // Enter or leaves the field. Sending it here commits the new value as a user would.
        emit f.com().ui.ComRetries->editingFinished();
        f.close();
        // Just the two changed values differ. The other port settings are not added to the file,
        // although the window has fields for them.
        QCOMPARE(readFile(f.iniPath()),
                 QByteArray("[ComPort]\r\nComEcho = 0\r\nComRetries = 2\r\n[Language]\r\nLang = 1033\r\n"));
    }

    // A network port is kept under ComNet beside ComNum, which keeps the
    // serial port's number: the field shows the network port from the file
    // (listed), a committed network port is written there, and a serial
    // port chosen again empties it. A file without ComNet gets none for a
    // serial port.
    void networkPortKey_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("shownAtStart");  // the port field
        QTest::addColumn<QString>("kindAtStart");   // the port kind label
        QTest::addColumn<QString>("typed");         // committed in the port field
        QTest::addColumn<QString>("kindAfter");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::newRow("network port from the file, serial chosen again")
            << QByteArray("[ComPort]\r\nComNum = 3\r\nComNet = tcp:127.0.0.1:4001\r\n") << "tcp:127.0.0.1:4001"
            << "RTU over TCP"
            << "5"
            << "串口" << QByteArray("[ComPort]\r\nComNum = 5\r\nComNet = \r\n");
        QTest::newRow("RFC 2217 typed, IPv6 literal")
            << QByteArray("[ComPort]\r\nComNum = 3\r\n") << "3"
            << "串口"
            << " rfc2217:[::1]:4002 "
            << "RFC 2217" << QByteArray("[ComPort]\r\nComNum = 3\r\nComNet = rfc2217:[::1]:4002\r\n");
        QTest::newRow("serial port, no ComNet in the file") << QByteArray("[ComPort]\r\nComNum = 3\r\n") << "3"
                                                            << "串口"
                                                            << "4"
                                                            << "串口" << QByteArray("[ComPort]\r\nComNum = 4\r\n");
        QTest::newRow("empty ComNet: the serial port")
            << QByteArray("[ComPort]\r\nComNet =\r\nComNum = 6\r\n") << "6"
            << "串口"
            << "tcp:localhost:502"
            << "RTU over TCP" << QByteArray("[ComPort]\r\nComNet = tcp:localhost:502\r\nComNum = 6\r\n");
    }
    void networkPortKey() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, shownAtStart);
        QFETCH(QString, kindAtStart);
        QFETCH(QString, typed);
        QFETCH(QString, kindAfter);
        QFETCH(QByteArray, fileAfter);
        setLocale("zh_CN.UTF-8");
        Fixture f(ini);
        QVERIFY(f.app->start());
        auto& ui = f.com().ui;
        QCOMPARE(ui.ComNum->currentText(), shownAtStart);
        QCOMPARE(ui.PortKind->text(), kindAtStart);
        // The line fields stay: the frame timing follows the server's rate and format.
        QVERIFY(ui.ComBaud->isEnabled() && ui.ComStopBit->isEnabled() && ui.ComCheck->isEnabled());
        QVERIFY(ui.FindDrive->isEnabled());
        const bool network = !f.com().networkPort().isEmpty();
        QCOMPARE(network, kindAtStart != QStringLiteral("串口"));
        if (network)
            QVERIFY(ui.ComNum->findText(shownAtStart) >= 0);  // offered in the list

        f.com().show();
        ui.ComNum->setEditText(typed);
        emit ui.ComNum->lineEdit()->editingFinished();
        QCOMPARE(ui.PortKind->text(), kindAfter);
        f.close();
        QCOMPARE(readFile(f.iniPath()), fileAfter);
    }

    // A settings file that cannot be read: the box, the fields as laid out,
    // and the file is never written back (a partly read file would replace
    // the whole one).
    void unreadableSettingsFile_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a folder of that name") << true;
        QTest::newRow("damaged file") << false;
    }
    // The run's settings file says how its read went in the file's own
    // terms, and only a file read whole is written back.
    void settingsFileRead_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("result");
        QTest::newRow("read whole") << QByteArray("[ComPort]\r\nComNum = 4\r\n") << false
                                    << int(IniFile::ReadResult::Ok);
        QTest::newRow("damaged") << QByteArray("[ComPort]\r\nComNum = 4\r\n\0\0\r\n", 27) << false
                                 << int(IniFile::ReadResult::Failed);
        QTest::newRow("a folder of that name") << QByteArray() << true << int(IniFile::ReadResult::Failed);
    }
    void settingsFileRead() {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString path = dir.filePath("Dravoltconfig.ini");
        if (folder) {
            QVERIFY(QDir(dir.path()).mkdir("Dravoltconfig.ini"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        dravolt::SettingsFile settings;
        QCOMPARE(int(settings.read(path.toStdString())), result);
        settings.putInt("ComPort", "ComNum", 5);
        std::string error;
        QVERIFY(settings.close(path.toStdString(), error));
        const bool whole = result == int(IniFile::ReadResult::Ok);
        QFile back(path);
        QCOMPARE(!folder && back.open(QIODevice::ReadOnly) && back.readAll().contains("ComNum = 5"), whole);
    }

    void unreadableSettingsFile() {
        QFETCH(bool, folder);
        setLocale("en_US.UTF-8");
        const QByteArray damaged("[ComPort]\r\nComTimeOut = 300\r\n\0\0\0\0[Language]\r\nLang = 1033\r\n", 58);
        Fixture f(folder ? QByteArray() : damaged);
        if (folder)
            QVERIFY(QDir(f.dir.path()).mkdir("Dravoltconfig.ini"));
        QVERIFY(f.app->start());
        QCOMPARE(f.popups.size(), std::size_t(1));
        QCOMPARE(f.popups[0].title, QStringLiteral("Inifile"));
        QCOMPARE(f.popups[0].text, QStringLiteral("Error reading Inifile"));
        QCOMPARE(f.com().timeoutMs(), 200);
        // Nothing read: the system's language.
        QVERIFY(f.main().ui.actionEnglish->isChecked());

        f.main().ui.actionEnglish->trigger();
        QVERIFY(f.app->settingsChanged());
        f.close();
        if (folder)
            QVERIFY(QFileInfo(f.iniPath()).isDir());
        else
            QCOMPARE(readFile(f.iniPath()), damaged);
    }

    // A settings file that cannot be written at exit: a box says why, and
    // nothing half written is left behind.
    void unwritableSettingsFile_data() {
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<QString>("reason");
        // The system's own error text is expected in the box, so the reason is built from the
        // error number and not spelled out here.
        QTest::newRow("folder removed") << true << QString::fromLatin1(std::strerror(ENOENT));
        QTest::newRow("a folder in its place") << false << QString::fromLatin1(std::strerror(EISDIR));
    }
    void unwritableSettingsFile() {
        QFETCH(bool, folderGone);
        QFETCH(QString, reason);
        setLocale("en_US.UTF-8");
        // A Lang entry makes the configurator write at exit, as the rows of startUpWithSettings
        // show, so no setting has to be changed first.
        Fixture f("[Language]\r\nLang = 2052\r\n");
        QVERIFY(f.app->start());
        if (folderGone) {
            QVERIFY(f.dir.remove());
        } else {
            // The file is swapped for a folder only after a good start, which leaves the failure
            // to the write.
            QVERIFY(QFile::remove(f.iniPath()));
            QVERIFY(QDir(f.dir.path()).mkdir("Dravoltconfig.ini"));
        }
        f.close();
        QCOMPARE(f.popups.size(), std::size_t(1));
        QCOMPARE(f.popups[0].title, QStringLiteral("Inifile"));
        QVERIFY2(f.popups[0].text.startsWith("Error writing Inifile: " + f.iniPath()), qPrintable(f.popups[0].text));
        QVERIFY2(f.popups[0].text.contains(reason), qPrintable(f.popups[0].text));
        // A file named like the target with a further suffix would be the remainder of an
        // interrupted write. Hidden files are listed too.
        if (!folderGone)
            QCOMPARE(QDir(f.dir.path()).entryList({"Dravoltconfig.ini.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Without a window system the program ends with -1 and one line that
    // says why, as Relodex does.
    void startWithoutDisplay_data() {
        QTest::addColumn<QString>("platform");
        QTest::newRow("no display") << "xcb";
        QTest::newRow("no such platform") << "no-such-platform";
    }
    void startWithoutDisplay() {
        QFETCH(QString, platform);
        QProcess configurator;
        // The real program runs as a child process, since a failed start of the window system
        // would end this one too. Removing both display variables keeps it from using the display
        // of the machine that runs the tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        configurator.setProcessEnvironment(env);
        configurator.setWorkingDirectory(QDir::tempPath());
        configurator.start(qEnvironmentVariable("DRAVOLT_CONFIGURATOR"), {});
        QVERIFY(configurator.waitForStarted());
        QVERIFY(configurator.waitForFinished(kHangGuardMs));
        // A normal exit is asked for first, because an abort inside the window system's start-up
        // would also end the program without a window.
        QCOMPARE(configurator.exitStatus(), QProcess::NormalExit);
        // An exit status carries eight bits, so -1 arrives as 255. The cast to a signed byte turns
        // it back into -1.
        QCOMPARE(static_cast<int8_t>(configurator.exitCode()), -1);
        const QStringList lines =
            QString::fromLocal8Bit(configurator.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("Dravolt Configurator: cannot open its windows: "), qPrintable(lines[0]));
    }

    // The menu changes the check marks and "Lang" only; the windows change at the next start.
    void languageMenu() {
        setLocale("en_US.UTF-8");
        Fixture f("[Language]\r\nLang = 2052\r\n");
        QVERIFY(f.app->start());
        auto& ui = f.main().ui;
        ui.actionEnglish->trigger();
        QVERIFY(ui.actionEnglish->isChecked());
        QVERIFY(!ui.actionChinese->isChecked());
        QCOMPARE(ui.ComSetupButton->text(), QStringLiteral("通讯设置"));
        // Said in the windows' language, and in the one chosen.
        QCOMPARE(f.consoleLines(),
                 QStringList{
                     QStringLiteral("下次启动时界面为英文。 / The windows will be in English from the next start.")});
        f.close();
        QCOMPARE(readFile(f.iniPath()), QByteArray("[Language]\r\nLang = 1033\r\n"));

        Fixture again(readFile(f.iniPath()));
        QVERIFY(again.app->start());
        QCOMPARE(again.main().ui.ComSetupButton->text(), QStringLiteral("Communication"));
        again.main().ui.actionChinese->trigger();
        QVERIFY(again.main().ui.actionChinese->isChecked());
        QVERIFY(!again.main().ui.actionEnglish->isChecked());
        QCOMPARE(again.main().ui.ComSetupButton->text(), QStringLiteral("Communication"));
        QCOMPARE(again.consoleLines(),
                 QStringList{
                     QStringLiteral("The windows will be in Chinese from the next start. / 下次启动时界面为中文。")});
        again.close();
        QCOMPARE(readFile(again.iniPath()), QByteArray("[Language]\r\nLang = 2052\r\n"));
    }

    // A committed field is stored; without a settings file nothing is ever created.
    void fieldCommitIsStored_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("fileAfter");
        // The new key is added at the end of its section, and the existing ComBaud line is left as
        // it was.
        QTest::newRow("file") << QByteArray("[ComPort]\r\nComBaud = 38400\r\n")
                              << QByteArray("[ComPort]\r\nComBaud = 38400\r\nComStopBit = 2\r\n");
        QTest::newRow("no file") << QByteArray() << QByteArray();
    }
    void fieldCommitIsStored() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, fileAfter);
        setLocale("en_US.UTF-8");
        Fixture f(ini);
        QVERIFY(f.app->start());
        f.com().show();
        QComboBox* stop = f.com().ui.ComStopBit;
        stop->setFocus();
        // A key press changes the box the way a user does. Moving one entry down from the default
        // of 1 selects 2 stop bits.
        QTest::keyClick(stop, Qt::Key_Down);
        QCOMPARE(f.com().stopBits(), 2);
        // The change is noted even when there is no settings file. Only the exit decides that
        // nothing is written, which the "no file" row checks.
        QVERIFY(f.app->settingsChanged());
        f.close();
        QCOMPARE(QFile::exists(f.iniPath()), !ini.isNull());
        QCOMPARE(readFile(f.iniPath()), fileAfter);
    }

    void connectToMissingPort_data() {
        QTest::addColumn<QByteArray>("mapping");  // DRAVOLT_COM250; empty: none
        QTest::newRow("no device for the number") << QByteArray();
        QTest::newRow("mapped device missing") << QByteArray("/dev/dravolt-no-such-port");
    }
    void connectToMissingPort() {
        QFETCH(QByteArray, mapping);
        if (mapping.isEmpty())
            qunsetenv("DRAVOLT_COM250");
        else
            qputenv("DRAVOLT_COM250", mapping);
        Fixture f;
        QVERIFY(f.app->start());
        bool refreshed = false;
        // This step would run if the motion-test window were about to be shown, so the flag
        // reveals whether a failed open went on as if it had succeeded.
        f.app->windows().setBeforeShow(WindowId::MotionTest, [&] { refreshed = true; });
        f.com().setPortNumber(250);
        f.com().show();
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        // A failed open writes one line to the console and leaves the setup window open, so the
        // user can pick another port.
        QCOMPARE(f.consoleLines().size(), 1);
        QVERIFY(!f.consoleLines()[0].isEmpty());
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());
        QVERIFY(f.com().isVisible());
        QVERIFY(!refreshed);
        qunsetenv("DRAVOLT_COM250");
    }

    // Connecting to the simulated drive: the motion-test refresh reads the
    // drive right after the open, so its traffic stands below "ModBus/RTU Acitve".
    void connectToSimulator() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        ModbusResult refreshResult = ModbusResult(0xFFFF);
        f.app->windows().setBeforeShow(WindowId::MotionTest,
                                       [&] { refreshResult = f.app->master().Modbus03Read(1, 0, 100); });
        f.com().setPortNumber(251);
        f.com().setBaudRate(38400);
        f.com().show();
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);

        QCOMPARE(refreshResult, ModbusResult::MB_SUCCESS);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QVERIFY(f.com().connectedShown());
        QCOMPARE(f.com().ui.connect->text(), QStringLiteral("断开"));
        QVERIFY(!f.com().isVisible());
        QVERIFY(f.app->window(WindowId::MotionTest)->isVisible());
        const QStringList lines = f.consoleLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("ModBus/RTU 已连接"));  // the Chinese window
        QVERIFY2(lines[1].contains("RX:01 03 C8 "), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains("TX:01 03 00 00 00 64"), qPrintable(lines[2]));
        QCOMPARE(int(f.app->link().image().RegValue()[94]), sim.get(94));
        qunsetenv("DRAVOLT_COM251");
    }

    // Every window asks the main window's slave-address field when it sends:
    // the field changed after the connect, with no refresh between, is the
    // slave each request goes to.
    void requestsGoToTheFieldsSlave_data() {
        QTest::addColumn<int>("action");    // 0: motion-test jog, 1: status poll, 2: parameter read
        QTest::addColumn<QString>("sent");  // the request's traffic line
        QTest::newRow("motion test jog") << 0 << "TX:07 06 00 12 ";
        QTest::newRow("drive information poll") << 1 << "TX:07 03 00 00 00 1A ";
        QTest::newRow("parameter read") << 2 << "TX:07 03 00 00 00 64 ";
    }
    void requestsGoToTheFieldsSlave() {
        QFETCH(int, action);
        QFETCH(QString, sent);
        SimProcess sim({"--slave", "7"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Fixture f;
        QVERIFY(f.connectWithoutMotionTestRead(sim));
        f.app->drvInfoTimer()->stop();
        f.app->setSlaveAddressField(7);
        const int before = f.consoleLines().size();
        switch (action) {
        case 0: f.app->window<MotionTestWindow>()->MotionTestCB(MotionButton::Jog1, ButtonEvent::Press); break;
        case 1: f.app->window<DriveInfoWindow>()->GetDrvInfo(); break;
        default: f.app->readAllParameters(); break;
        }
        // Newest first: the lines this request wrote stand above the earlier ones.
        const QStringList lines = f.consoleLines().mid(0, f.consoleLines().size() - before);
        QVERIFY2(!lines.filter(sent).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY2(lines.filter("Modbus timeout").isEmpty(), qPrintable(lines.join('\n')));
        qunsetenv("DRAVOLT_COM251");
    }

    // No drive at the field's address: the console says which address on
    // which port did not answer and what to do; the link stays open (the
    // button says so), the poll is paused until "Status" starts it again.
    void wrongSlaveSaidAndPollPaused() {
        SimProcess sim({"--slave", "7"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Fixture f("[Language]\r\nLang = 1033\r\n");
        QVERIFY(f.connectWithoutMotionTestRead(sim));
        f.app->setSlaveAddressField(3);
        f.app->window<DriveInfoWindow>()->GetDrvInfo();
        const QString status = f.main().ui.StatusButton->text();
        QCOMPARE(f.consoleLines().value(0),
                 "No drive answered at slave address 3 on port 251: check the slave address beside the console, the "
                 "baud rate and the wiring. The status poll is paused and the link stays open: press \"" +
                     status + "\" to poll again.");
        QCOMPARE(f.consoleLines().value(1), QString("Modbus timeout"));
        QVERIFY(!f.app->drvInfoTimer()->isActive());
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QVERIFY(f.com().connectedShown());

        f.app->setSlaveAddressField(7);
        QSignalSpy polls(f.app->window<DriveInfoWindow>(), &DriveInfoWindow::statusRead);
        QTest::mouseClick(f.main().ui.StatusButton, Qt::LeftButton);
        QVERIFY(f.app->drvInfoTimer()->isActive());
        QVERIFY(polls.wait(kHangGuardMs));
        qunsetenv("DRAVOLT_COM251");
    }

    // Disconnect and Connect at once after a read whose reply comes late:
    // the refresh after the new Connect, a read of as many registers, must
    // not take that reply for its own.
    void reconnectAfterALateReply() {
        SimProcess sim({"--late-ms", "500", "--late-read", "1", "100", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(sim.command(QString("set %1 %2").arg(reg).arg(1000 + reg)), QStringLiteral("ok"));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        std::vector<ModbusResult> refreshes;
        f.app->windows().setBeforeShow(WindowId::MotionTest,
                                       [&] { refreshes.push_back(f.app->master().Modbus03Read(1, 0, 100)); });
        f.com().setPortNumber(251);
        f.com().show();
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QCOMPARE(f.app->master().Modbus03Read(1, 100, 100), ModbusResult::MB_TIMEOUT);

        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        fillRegValue(f.app->link().image(), 0);
        f.com().show();
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QCOMPARE(refreshes, (std::vector<ModbusResult>{ModbusResult::MB_SUCCESS, ModbusResult::MB_SUCCESS}));
        for (int reg = 0; reg < 100; ++reg)
            QCOMPARE(int(f.app->link().image().RegValue()[reg]), 1000 + reg);
        qunsetenv("DRAVOLT_COM251");
    }

    // Connecting through Debian's ser2net in front of the simulated drive:
    // the port typed in, the connection's line (kind, address, round trip)
    // under the first read, a read, the kind shown, the port listed and kept
    // under ComNet. Then the server dies: one line, the link closed; once it
    // is back, Connect works again.
    void connectThroughSerialServer_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("kindShown");
        QTest::addColumn<QString>("server");  // in the connection line
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217) << "RFC 2217"
                                  << "RFC 2217 server";
        QTest::newRow("RTU over TCP") << int(Ser2net::Tcp) << "RTU over TCP"
                                      << "raw TCP server";
    }
    void connectThroughSerialServer() {
        QFETCH(int, kind);
        QFETCH(QString, kindShown);
        QFETCH(QString, server);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Ser2net ser2net({{Ser2net::Kind(kind), sim.device()}});
        QVERIFY2(ser2net.isReady(), qPrintable(ser2net.errorText()));
        const QString port = ser2net.portName(0);
        QCOMPARE(sim.command("set 94 107"), QStringLiteral("ok"));

        Fixture f("[ComPort]\r\nComNum = 3\r\nComBaud = 38400\r\n");
        QVERIFY(f.app->start());
        ModbusResult refreshResult = ModbusResult(0xFFFF);
        f.app->windows().setBeforeShow(WindowId::MotionTest,
                                       [&] { refreshResult = f.app->master().Modbus03Read(1, 0, 100); });
        auto& ui = f.com().ui;
        f.com().show();
        ui.ComNum->setEditText(port);
        emit ui.ComNum->lineEdit()->editingFinished();
        QCOMPARE(ui.PortKind->text(), kindShown);
        QTest::mouseClick(ui.connect, Qt::LeftButton);

        QCOMPARE(refreshResult, ModbusResult::MB_SUCCESS);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QVERIFY(f.com().connectedShown());
        QCOMPARE(ui.PortKind->text(), kindShown);
        QStringList lines = f.consoleLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("ModBus/RTU 已连接"));  // the Chinese window
        QVERIFY2(lines[2].contains("TX:01 03 00 00 00 64"), qPrintable(lines[2]));
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(port + " (" + server + "), round trip ") +
                                    "[0-9]+\\.[0-9] ms$")
                     .match(lines[3])
                     .hasMatch(),
                 qPrintable(lines[3]));
        QCOMPARE(f.app->master().Modbus03Read(1, 94, 1), ModbusResult::MB_SUCCESS);
        QCOMPARE(int(f.app->link().image().RegValue()[94]), 107);
        QVERIFY(ui.ComNum->findText(port) >= 0);

        // The server ends: the next exchange finds the connection gone.
        ser2net.kill();
        QCOMPARE(f.app->master().Modbus03Read(1, 94, 1), ModbusResult::MB_PORT_ERROR);
        QCOMPARE(f.consoleLines()[0], QStringLiteral("The connection to the serial server is lost: the link is "
                                                     "closed. Connect again once the server is back."));
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());

        QVERIFY2(ser2net.restart(), qPrintable(ser2net.errorText()));
        f.app->windows().setBeforeShow(WindowId::MotionTest, [] {});
        f.com().show();
        QTest::mouseClick(ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QCOMPARE(f.app->master().Modbus03Read(1, 94, 1), ModbusResult::MB_SUCCESS);
        QTest::mouseClick(ui.connect, Qt::LeftButton);
        QCOMPARE(f.consoleLines()[0], QStringLiteral("ModBus/RTU 已断开"));
        f.close();
        QCOMPARE(readFile(f.iniPath()),
                 QByteArray("[ComPort]\r\nComNum = 3\r\nComBaud = 38400\r\nComNet = ") + port.toUtf8() + "\r\n");
    }

    // "Find drive" through a raw TCP server: the server keeps its own rate,
    // so the search tries the addresses at the baud-rate field's rate only.
    void findDriveThroughRawTcp() {
        SimProcess sim({"--slave", "7"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Ser2net server({{Ser2net::Tcp, sim.device()}});
        QVERIFY2(server.isReady(), qPrintable(server.errorText()));
        Fixture f;
        QVERIFY(f.app->start());
        f.com().ui.ComNum->setEditText(server.portName(0));
        f.com().setBaudRate(57600);
        f.com().show();
        QTest::mouseClick(f.com().ui.FindDrive, Qt::LeftButton);
        QVERIFY(f.com().scanning());
        QTRY_VERIFY_WITH_TIMEOUT(!f.com().scanning(), kHangGuardMs);
        QCOMPARE(f.com().ui.FindDriveStatus->text(), QStringLiteral("找到驱动器：57600 波特，地址 7，版本 1.04"));
        QCOMPARE(f.com().baudRate(), 57600);
        QCOMPARE(f.app->slaveAddressField(), 7);
    }

    // No server at the address: one line, the link stays closed, and the
    // port is not offered in the list.
    void connectToAbsentServer() {
        Fixture f;
        QVERIFY(f.app->start());
        // A server's address, the server ended: nothing listens there.
        Ser2net ended({{Ser2net::Rfc2217, "/dev/null"}});
        QVERIFY2(ended.isReady(), qPrintable(ended.errorText()));
        ended.kill();
        const QString port = ended.portName(0);
        f.com().show();
        f.com().ui.ComNum->setEditText(port);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.consoleLines().size(), 1);
        QVERIFY2(f.consoleLines()[0].contains(port), qPrintable(f.consoleLines()[0]));
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());
        QCOMPARE(f.com().ui.ComNum->findText(port), -1);
    }

    // "Find drive" searches the chosen port step by step (the window keeps
    // running meanwhile), says how long it may still take on a line of its
    // own, fills the baud rate and the main window's slave address (kept for
    // the next start), and is dimmed while the link is open. Its lines are
    // shown whole, each on its own row, and squeeze nothing above them.
    void findDrive() {
        SimProcess sim({"--wire", "--baud", "19200", "--slave", "7"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM254", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        f.startFindDrive(254, 38400);
        QVERIFY(f.com().scanning());
        QCOMPARE(f.com().ui.FindDrive->text(), QStringLiteral("停止查找"));
        QVERIFY(!f.com().ui.connect->isEnabled());
        QVERIFY(!f.com().ui.FindDriveStatus->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.com().ui.FindDriveStatus->text().startsWith(
                                     QStringLiteral("正在查找：38400 波特，地址 2")),
                                 60000);
        // Five rates of 247 addresses: over a minute at first, less as it goes.
        const QRegularExpression timeLeft(QStringLiteral("^还需至多 (?:(\\d+) 分 )?(\\d+) 秒$"));
        auto secondsShown = [&] {
            const QRegularExpressionMatch shown = timeLeft.match(f.com().ui.FindDriveTimeLeft->text());
            return shown.hasMatch() ? shown.captured(1).toInt() * 60 + shown.captured(2).toInt() : -1;
        };
        const int firstShown = secondsShown();
        QVERIFY2(firstShown > 60, qPrintable(f.com().ui.FindDriveTimeLeft->text()));
        QVERIFY(f.com().ui.FindDriveTimeLeft->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.com().ui.FindDriveStatus->text().startsWith(QStringLiteral("正在查找：19200")),
                                 kHangGuardMs);
        const int laterShown = secondsShown();
        QVERIFY2(laterShown > 0 && laterShown < firstShown, qPrintable(f.com().ui.FindDriveTimeLeft->text()));
        for (QLabel* line : {f.com().ui.FindDriveStatus, f.com().ui.FindDriveTimeLeft}) {
            QVERIFY(line->width() >= line->sizeHint().width());
            QCOMPARE(line->y() > f.com().ui.FindDrive->geometry().bottom(), true);
        }
        QVERIFY(f.com().ui.FindDriveTimeLeft->y() > f.com().ui.FindDriveStatus->geometry().bottom());
        QTRY_VERIFY_WITH_TIMEOUT(!f.com().scanning(), 600000);
        QCOMPARE(f.com().ui.FindDriveStatus->text(), QStringLiteral("找到驱动器：19200 波特，地址 7，版本 1.04"));
        QVERIFY(f.com().ui.FindDriveStatus->width() >= f.com().ui.FindDriveStatus->sizeHint().width());
        QVERIFY(f.com().ui.connect->height() >= f.com().ui.connect->minimumHeight());
        QVERIFY(!f.com().ui.FindDriveTimeLeft->isVisible());
        QCOMPARE(f.com().baudRate(), 19200);
        QCOMPARE(f.app->slaveAddressField(), 7);
        QCOMPARE(f.com().ui.FindDrive->text(), QStringLiteral("查找驱动器"));

        // The filled-in settings reach the drive.
        f.app->windows().setBeforeShow(WindowId::MotionTest, [] {});
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QCOMPARE(f.app->master().Modbus03Read(uint16_t(f.app->slaveAddressField()), 94, 1), ModbusResult::MB_SUCCESS);
        QVERIFY(!f.com().ui.FindDrive->isEnabled());
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QVERIFY(f.com().ui.FindDrive->isEnabled());
        qunsetenv("DRAVOLT_COM254");
    }

    // The main window's slave address comes from [ComPort] ComSlave at the
    // start and goes back there when it changes, as a drive search found or
    // the user typed it.
    void slaveAddressKey_data() {
        QTest::addColumn<QByteArray>("value");  // ComSlave's text; null: no key
        QTest::addColumn<int>("shown");
        QTest::newRow("an address") << QByteArray("200") << 200;
        QTest::newRow("no number") << QByteArray("x") << 1;
        QTest::newRow("beyond 247") << QByteArray("300") << 247;
        QTest::newRow("no key") << QByteArray() << 1;
    }
    void slaveAddressKey() {
        QFETCH(QByteArray, value);
        QFETCH(int, shown);
        setLocale("en_US.UTF-8");
        const QByteArray slaveLine = value.isNull() ? QByteArray() : "ComSlave = " + value + "\r\n";
        Fixture f("[ComPort]\r\nComBaud = 19200\r\n" + slaveLine + "[Language]\r\nLang = 1033\r\n");
        QVERIFY(f.app->start());
        QCOMPARE(f.app->slaveAddressField(), shown);
        f.main().ui.SlaveAddress->setValue(12);
        f.close();
        const QByteArray keptLine = value.isNull() ? QByteArray() : QByteArray("ComSlave = 12\r\n");
        const QByteArray appended = value.isNull() ? QByteArray("ComSlave = 12\r\n") : QByteArray();
        QCOMPARE(readFile(f.iniPath()),
                 "[ComPort]\r\nComBaud = 19200\r\n" + keptLine + appended + "[Language]\r\nLang = 1033\r\n");
    }

    // The slave address a search found is the one the next start shows.
    void foundSlaveKeptForNextStart() {
        SimProcess sim({"--slave", "3"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM254", sim.deviceName().toUtf8());
        const QByteArray ini("[ComPort]\r\nComBaud = 38400\r\nComSlave = 1\r\n[Language]\r\nLang = 2052\r\n");
        QByteArray saved;
        {
            Fixture f(ini);
            QVERIFY(f.app->start());
            f.startFindDrive(254, 38400);
            QTRY_VERIFY_WITH_TIMEOUT(!f.com().scanning(), kHangGuardMs);
            QCOMPARE(f.app->slaveAddressField(), 3);
            f.close();
            saved = readFile(f.iniPath());
        }
        QVERIFY2(saved.contains("ComSlave = 3\r\n"), saved.constData());
        Fixture next(saved);
        QVERIFY(next.app->start());
        QCOMPARE(next.app->slaveAddressField(), 3);
        QCOMPARE(next.com().baudRate(), 38400);
        qunsetenv("DRAVOLT_COM254");
    }

    // Before a search the page ends at its last button: no empty row of the
    // search's lines below it, in either language.
    void comSetupEndsAtItsButtons_data() {
        QTest::addColumn<QByteArray>("lang");
        QTest::newRow("Chinese") << QByteArray("2052");
        QTest::newRow("English") << QByteArray("1033");
    }
    void comSetupEndsAtItsButtons() {
        QFETCH(QByteArray, lang);
        Fixture f("[Language]\r\nLang = " + lang + "\r\n");
        QVERIFY(f.app->start());
        f.app->openWindow(WindowId::ComSetup);
        QVERIFY(f.com().isVisible());
        QVERIFY(!f.com().ui.FindDriveStatus->isVisible());
        QVERIFY(!f.com().ui.FindDriveTimeLeft->isVisible());
        const int below = f.com().ui.serialPage->height() - 1 - f.com().ui.FindDrive->geometry().bottom();
        // The margin, and no room for a line of text.
        QVERIFY2(below >= f.com().ui.serialForm->contentsMargins().bottom() &&
                     below < f.com().ui.FindDriveStatus->fontMetrics().height(),
                 qPrintable(QString::number(below)));
    }

    // The time left in the window's language, in minutes and seconds from a
    // minute on: a silent line's five rates of 247 addresses take more.
    void findDriveTimeLeftInEitherLanguage_data() {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("form");
        QTest::newRow("Chinese") << QByteArray("2052") << QStringLiteral("^还需至多 \\d+ 分 \\d+ 秒$");
        QTest::newRow("English") << QByteArray("1033") << QStringLiteral("^At most \\d+ min \\d+ s left$");
    }
    void findDriveTimeLeftInEitherLanguage() {
        QFETCH(QByteArray, lang);
        QFETCH(QString, form);
        SimProcess sim({"--fault", "no-reply"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM254", sim.deviceName().toUtf8());
        Fixture f("[Language]\r\nLang = " + lang + "\r\n");
        QVERIFY(f.app->start());
        f.startFindDrive(254, 38400);
        QTRY_VERIFY_WITH_TIMEOUT(f.com().ui.FindDriveStatus->text().contains(QStringLiteral(" 2 (2/1235)")) ||
                                     f.com().ui.FindDriveStatus->text().contains(QStringLiteral(" 2（2/1235）")),
                                 kHangGuardMs);
        const QString timeLeft = f.com().ui.FindDriveTimeLeft->text();
        QVERIFY2(QRegularExpression(form).match(timeLeft).hasMatch(), qPrintable(timeLeft));
        QTest::mouseClick(f.com().ui.FindDrive, Qt::LeftButton);
        QVERIFY(!f.com().ui.FindDriveTimeLeft->isVisible());
        qunsetenv("DRAVOLT_COM254");
    }

    // Pressed again, the search stops and lets the port go.
    void findDriveStopped() {
        // A drive that stays silent keeps the search going, so it is certain to be under way when
        // the button is pressed again.
        SimProcess sim({"--fault", "no-reply"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM254", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        f.startFindDrive(254, 38400);
        QTRY_VERIFY_WITH_TIMEOUT(f.com().ui.FindDriveStatus->text().contains(QStringLiteral("地址 3")), 60000);
        QTest::mouseClick(f.com().ui.FindDrive, Qt::LeftButton);
        QVERIFY(!f.com().scanning());
        QCOMPARE(f.com().ui.FindDriveStatus->text(), QStringLiteral("查找已停止。"));
        // A stopped search leaves the baud rate at the value it started from, as nothing was found
        // to replace it.
        QCOMPARE(f.com().baudRate(), 38400);
        QVERIFY(f.com().ui.connect->isEnabled());
        // The port is free again: the link opens.
        f.app->windows().setBeforeShow(WindowId::MotionTest, [] {});
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        qunsetenv("DRAVOLT_COM254");
    }

    // A drive that does not answer: the open succeeds all the same; the first
    // read (the motion-test refresh) waits with the fresh port's time-out,
    // later ones with the configured one.
    void connectToSilentDrive() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(sim.command("fault no-reply"), QStringLiteral("ok"));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        qint64 firstReadMs = -1;
        ModbusResult firstResult = ModbusResult::MB_SUCCESS;
        int consoleLinesAtRefresh = -1;
        f.app->windows().setBeforeShow(WindowId::MotionTest, [&] {
            consoleLinesAtRefresh = f.consoleLines().size();
            QElapsedTimer clock;
            clock.start();
            firstResult = f.app->master().Modbus03Read(1, 0, 10);
            firstReadMs = clock.elapsed();
        });
        f.com().setPortNumber(251);
        f.com().setTimeoutMs(2500);
        f.com().show();
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);

        QCOMPARE(consoleLinesAtRefresh, 0);
        QCOMPARE(firstResult, ModbusResult::MB_TIMEOUT);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QCOMPARE(f.app->master().ComPortNum(), 251);
        QVERIFY(f.com().connectedShown());
        QVERIFY(!f.com().isVisible());
        QStringList lines = f.consoleLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("ModBus/RTU 已连接"));  // the Chinese window
        QVERIFY2(lines[1].contains("TX:01 03 00 00 00 0A"), qPrintable(lines[1]));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.app->master().Modbus03Read(1, 0, 10), ModbusResult::MB_TIMEOUT);
        const qint64 laterReadMs = clock.elapsed();
        QVERIFY2(firstReadMs >= qint64(kFreshPortTimeoutSeconds * 1000) - 10, qPrintable(QString::number(firstReadMs)));
        QVERIFY2(laterReadMs >= 2490, qPrintable(QString::number(laterReadMs)));
        QVERIFY(firstReadMs < laterReadMs);

        // Pressed again: closes, whatever the fields show now.
        f.com().setPortNumber(250);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.consoleLines()[0], QStringLiteral("ModBus/RTU 已断开"));
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());
        qunsetenv("DRAVOLT_COM251");
    }

    // The parameter window's drive commands follow the link at each tick.
    void drivecommandsDimmedWhileClosed() {
        std::string device;
        int peer = openPtyMaster(device);
        qputenv("DRAVOLT_COM252", device.c_str());
        Fixture f;
        QVERIFY(f.app->start());
        std::vector<QPushButton*> commands;
        for (const char* name :
             {names::kParaUpload, names::kParaDownload, names::kParaSaveToDriver, names::kParaRestoreDefault}) {
            auto* b = f.app->window(WindowId::Para)->findChild<QPushButton*>(name);
            QVERIFY2(b, name);
            commands.push_back(b);
        }
        QSignalSpy ticks(f.app->pollTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kHangGuardMs));
        for (auto* b : commands)
            QVERIFY(!b->isEnabled());

        f.com().setPortNumber(252);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        for (auto* b : commands)
            QVERIFY(!b->isEnabled());  // not before the next tick
        QVERIFY(ticks.wait(kHangGuardMs));
        for (auto* b : commands)
            QVERIFY(b->isEnabled());
        ::close(peer);
        qunsetenv("DRAVOLT_COM252");
    }

    // A missing updater: the error box, the command stays available, and an
    // open link is closed all the same, as the console says.
    void launchMissingUpdater() {
        std::string device;
        int peer = openPtyMaster(device);
        qputenv("DRAVOLT_COM253", device.c_str());
        Configurator::Options options;
        options.updaterProgram = QStringLiteral("/nonexistent/relodex");
        Fixture f({}, options);
        QVERIFY(f.app->start());
        f.com().setPortNumber(253);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        const QStringList before = f.consoleLines();

        f.main().ui.actionDownloadDsp->trigger();
        QCOMPARE(f.popups.size(), std::size_t(1));
        QCOMPARE(f.popups[0].title, QStringLiteral("ERROR"));
        QCOMPARE(f.popups[0].text, QStringLiteral("Failed to launch executable!"));
        QVERIFY(f.main().ui.actionDownloadDsp->isEnabled());
        QVERIFY(f.app->updaterStatus() != 0 && f.app->updaterStatus() != LaunchedProgram::kNotRunning);
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());
        // The newest line first.
        QCOMPARE(f.consoleLines(),
                 QStringList{"The link on port 253 was closed for the firmware update, which did not start. Connect "
                             "again to go on."} +
                     before);
        ::close(peer);
        qunsetenv("DRAVOLT_COM253");
    }

    // A running updater dims its command; its end is noticed at a tick of the
    // watching timer; the link stays closed.
    void updaterRunsAndEnds() {
        QTemporaryDir work;
        const QString stop = work.filePath("stop");
        const QString script = work.filePath("relodex");
        {
            QFile s(script);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write("#!/bin/sh\necho \"$@\" > '" + work.filePath("arguments").toUtf8() + "'\nwhile [ ! -e '" +
                    stop.toUtf8() + "' ]; do sleep 0.02; done\n");
        }
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The script ends also when the test fails.
        const auto endScript = qScopeGuard([&] { QFile(stop).open(QIODevice::WriteOnly); });
        std::string device;
        int peer = openPtyMaster(device);
        qputenv("DRAVOLT_COM254", device.c_str());
        Configurator::Options options;
        options.updaterProgram = script;
        Fixture f({}, options);
        QVERIFY(f.app->start());
        f.com().setPortNumber(254);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        const QStringList before = f.consoleLines();

        QAction* command = f.main().ui.actionDownloadDsp;
        command->trigger();
        QVERIFY(f.popups.empty());
        QCOMPARE(f.app->updaterStatus(), 0);
        QVERIFY(!command->isEnabled());
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QCOMPARE(f.consoleLines(), QStringList{"The link on port 254 was closed for the firmware update: Relodex "
                                               "opens the port itself. Connect again when the update has ended."} +
                                       before);

        QSignalSpy ticks(f.app->checkAppTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kHangGuardMs));
        QVERIFY(ticks.wait(kHangGuardMs));
        QVERIFY(!command->isEnabled());  // still running

        QFile(stop).open(QIODevice::WriteOnly);
        while (!command->isEnabled())
            QVERIFY(ticks.wait(kHangGuardMs));
        QCOMPARE(f.app->updaterStatus(), LaunchedProgram::kNotRunning);
        QCOMPARE(f.app->master().ComIsOpen(), 0);
        QVERIFY(!f.com().connectedShown());
        QFile arguments(work.filePath("arguments"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(arguments.readAll().trimmed(), QByteArray("--port 254"));
        ::close(peer);
        qunsetenv("DRAVOLT_COM254");
    }

    // A network port of the communication setup reaches the updater as it was typed.
    void updaterGetsTheNetworkPort_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("RFC 2217") << "rfc2217:127.0.0.1:4001";
        QTest::newRow("raw TCP") << "tcp:[::1]:7000";
    }
    void updaterGetsTheNetworkPort() {
        QFETCH(QString, port);
        QTemporaryDir work;
        const QString script = work.filePath("relodex");
        const QString said = work.filePath("arguments");
        {
            QFile s(script);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write("#!/bin/sh\necho \"$@\" > '" + said.toUtf8() + ".part' && mv '" + said.toUtf8() + ".part' '" +
                    said.toUtf8() + "'\n");
        }
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Configurator::Options options;
        options.updaterProgram = script;
        Fixture f({}, options);
        QVERIFY(f.app->start());
        f.com().setNetworkPort(port);
        QAction* command = f.main().ui.actionDownloadDsp;
        command->trigger();
        QVERIFY(f.popups.empty());
        QSignalSpy ticks(f.app->checkAppTimer(), &QTimer::timeout);
        while (!command->isEnabled())
            QVERIFY(ticks.wait(kHangGuardMs));
        QFile arguments(said);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arguments.readAll().trimmed()), "--port " + port);
    }

    // The first calculator found on PATH is started; none found is a failed launch.
    void calculator() {
        Configurator::Options options;
        options.calculators = {"dravolt-no-such-calculator", "true"};
        Fixture f({}, options);
        QVERIFY(f.app->start());
        QAction* command = f.main().ui.actionCalculator;
        QSignalSpy ticks(f.app->checkAppTimer(), &QTimer::timeout);
        command->trigger();
        QVERIFY(f.popups.empty());
        QCOMPARE(f.app->calculatorStatus(), 0);
        QVERIFY(!command->isEnabled());
        while (!command->isEnabled())
            QVERIFY(ticks.wait(kHangGuardMs));
        QCOMPARE(f.app->calculatorStatus(), LaunchedProgram::kNotRunning);

        Configurator::Options none;
        none.calculators = {"dravolt-no-such-calculator"};
        Fixture g({}, none);
        QVERIFY(g.app->start());
        g.main().ui.actionCalculator->trigger();
        QCOMPARE(g.popups.size(), std::size_t(1));
        QCOMPARE(g.popups[0].text, QStringLiteral("Failed to launch executable!"));
        QVERIFY(g.main().ui.actionCalculator->isEnabled());
    }

    // Beside this program, whatever the working directory.
    void updaterResolvedBesideProgram() {
        Fixture f;
        // The path is settled when the configurator is built, so no start is needed. The program
        // here is the test itself, hence its own folder.
        QCOMPARE(f.app->updaterProgram(), QCoreApplication::applicationDirPath() + "/relodex");
    }

    void consoleNewestOnTop() {
        Fixture f;
        QVERIFY(f.app->start());
        for (const char* text : {"one", "two", "three"})
            f.app->console().line(text);
        QCOMPARE(f.consoleLines(), (QStringList{"three", "two", "one"}));
        // Both windows have a button that empties the same console, so each is tried on fresh
        // lines.
        QTest::mouseClick(f.main().ui.ClearCONSOLE, Qt::LeftButton);
        QVERIFY(f.consoleLines().isEmpty());
        f.app->console().line("four");
        f.app->console().line("five");
        QTest::mouseClick(f.com().ui.ClearConsloe, Qt::LeftButton);
        QVERIFY(f.consoleLines().isEmpty());

        // Reading older lines further down: new lines do not move them.
        QPlainTextEdit* box = f.main().ui.console;
        // A hundred lines overfill the box, which gives the scroll bar room to move. Left at the
        // top, it stays at 0 and keeps the newest line in view.
        for (int i = 0; i < 100; ++i)
            f.app->console().line("line " + std::to_string(i));
        QVERIFY(box->verticalScrollBar()->maximum() > 20);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        box->verticalScrollBar()->setValue(20);
        // The line at the top edge is remembered by its text. A new line goes in above it and
        // pushes the text down by one, so the scroll position has to move along to keep this line
        // in place.
        const QString firstShown = box->cursorForPosition(QPoint(2, 2)).block().text();
        f.app->console().line("newest");
        QCOMPARE(box->cursorForPosition(QPoint(2, 2)).block().text(), firstShown);
        QCOMPARE(f.consoleLines().first(), QStringLiteral("newest"));
    }

    // "Pause" holds the console's view while the lines keep coming; they
    // all show on resume, newest on top, and a saved log has them meanwhile.
    // A clear while paused forgets them too.
    void consolePause() {
        QString answer;
        Configurator::Options options;
        options.askSavePath = [&](QWidget*, const QString&, const QString&) { return answer; };
        Fixture f(QByteArray(), options);
        QVERIFY(f.app->start());
        f.app->console().line("before");
        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        QVERIFY(f.main().ui.pauseConsole->isChecked());
        for (const char* text : {"one", "(10:00:00.000) TX:01 06 00 12 00 01 E8 0F ", "two"})
            f.app->console().line(text);
        QCOMPARE(f.consoleLines(), QStringList{"before"});
        answer = f.dir.filePath("paused.log");
        QTest::mouseClick(f.main().ui.saveLogButton, Qt::LeftButton);
        QCOMPARE(QString::fromUtf8(readFile(answer)).count('\n'), 4);
        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        QCOMPARE(f.consoleLines(), (QStringList{"two", "TX:01 06 00 12 00 01 E8 0F ", "one", "before"}));

        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        f.app->console().line("three");
        QTest::mouseClick(f.main().ui.ClearCONSOLE, Qt::LeftButton);
        QVERIFY(f.consoleLines().isEmpty());
        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        QVERIFY(f.consoleLines().isEmpty());
        f.app->console().line("four");
        QCOMPARE(f.consoleLines(), QStringList{"four"});
    }

    // "Hide the status poll's frames" leaves the poll's requests and replies
    // out of the view, the other traffic and a failed poll's message in it;
    // unticked, every frame shows again. Ticked while paused, it applies on
    // resume.
    void consoleHidesThePoll() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        f.connectQuietly(251);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        f.app->drvInfoTimer()->stop();
        auto* info = f.app->window<DriveInfoWindow>();
        const QString pollRequest = QStringLiteral("TX:01 03 00 00 00 1A ");
        const QString pollReply = QStringLiteral("RX:01 03 34 ");
        auto count = [&f](const QString& start) {
            int n = 0;
            for (const QString& line : f.consoleLines())
                n += line.startsWith(start) ? 1 : 0;
            return n;
        };
        QTest::mouseClick(f.main().ui.hidePollFrames, Qt::LeftButton);
        QVERIFY(f.main().ui.hidePollFrames->isChecked());
        info->GetDrvInfo();
        QCOMPARE(f.app->master().Modbus03Read(1, 94, 1), ModbusResult::MB_SUCCESS);
        info->GetDrvInfo();
        QCOMPARE(count(pollRequest), 0);
        QCOMPARE(count(pollReply), 0);
        QCOMPARE(count(QStringLiteral("TX:01 03 00 5E 00 01 ")), 1);
        QCOMPARE(count(QStringLiteral("RX:01 03 02 ")), 1);
        // A poll that fails says so in sight; its request stays hidden.
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        info->GetDrvInfo();
        QVERIFY(f.consoleLines().value(0).startsWith("No drive answered at slave address 1 on port 251"));
        QCOMPARE(f.consoleLines().value(1), QString::fromUtf8(text(TextId::ModbusTimeout)));
        QCOMPARE(count(pollRequest), 0);

        QTest::mouseClick(f.main().ui.hidePollFrames, Qt::LeftButton);
        QCOMPARE(count(pollRequest), 3);
        QCOMPARE(count(pollReply), 2);
        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        QTest::mouseClick(f.main().ui.hidePollFrames, Qt::LeftButton);
        QCOMPARE(count(pollRequest), 3);
        QTest::mouseClick(f.main().ui.pauseConsole, Qt::LeftButton);
        QCOMPARE(count(pollRequest), 0);
        QCOMPARE(count(QStringLiteral("TX:01 03 00 5E 00 01 ")), 1);
        qunsetenv("DRAVOLT_COM251");
    }

    // "Save log...": the console's lines oldest first, whole or not at all.
    void saveLogOldestFirst() {
        QString answer;
        QStringList asked;
        Configurator::Options options;
        options.askSavePath = [&](QWidget*, const QString& title, const QString&) {
            asked << title;
            return answer;
        };
        Fixture f(QByteArray(), options);
        QVERIFY(f.app->start());
        for (const char* text : {"(10:00:00.000) TX:01 03 00 00 00 1A C4 01 ", "Modbus timeout", "last"})
            f.app->console().line(text);
        answer = f.dir.filePath("traffic.log");
        QTest::mouseClick(f.main().ui.saveLogButton, Qt::LeftButton);
        QStringList saved = QString::fromUtf8(readFile(answer)).split('\n');
        QCOMPARE(saved.takeLast(), QString());  // every line ends in a newline
        QStringList reversed = f.main().ui.console->toPlainText().split('\n');
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(saved, reversed);
        // A traffic line keeps its own time of day; the others get one.
        QCOMPARE(saved[0], QStringLiteral("(10:00:00.000) TX:01 03 00 00 00 1A C4 01 "));
        QCOMPARE(f.consoleLines()[1], QStringLiteral("Modbus timeout"));
        QCOMPARE(asked.size(), 1);

        // A folder that is not there: a message, nothing written; cancelled: nothing at all.
        answer = f.dir.filePath("gone/traffic.log");
        QTest::mouseClick(f.main().ui.saveLogButton, Qt::LeftButton);
        QCOMPARE(f.popups.size(), std::size_t(1));
        QVERIFY(f.popups[0].text.contains("gone/traffic.log"));
        QVERIFY(!QFileInfo::exists(answer));
        answer.clear();
        QTest::mouseClick(f.main().ui.saveLogButton, Qt::LeftButton);
        QCOMPARE(f.popups.size(), std::size_t(1));
        QCOMPARE(asked.size(), 3);
    }

    // Every resize lays the window out again and brings back the drive
    // information with its poll.
    void resizeRestoresDriveInformation() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        Fixture f;
        QVERIFY(f.app->start());
        // A tick's poll reads the simulated drive: the window says what it read.
        QSignalSpy polls(f.app->window<DriveInfoWindow>(), &DriveInfoWindow::statusRead);
        f.com().setPortNumber(251);
        f.com().setBaudRate(38400);
        QTest::mouseClick(f.com().ui.connect, Qt::LeftButton);
        QCOMPARE(f.app->master().ComIsOpen(), 1);
        QVERIFY(f.app->drvInfoTimer()->isActive());
        f.app->window(WindowId::DrvInfo)->hide();
        f.app->drvInfoTimer()->stop();
        // Reads from before the timer was stopped are dropped, so a later count above 0 can come
        // only from the timer the resize restarted.
        polls.clear();

        f.main().resize(700, 520);
        QCoreApplication::processEvents();
        QVERIFY(f.app->window(WindowId::DrvInfo)->isVisible());
        QVERIFY(f.app->window(WindowId::MotionTest)->isVisible());
        QVERIFY(f.app->drvInfoTimer()->isActive());
        QSignalSpy ticks(f.app->drvInfoTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kHangGuardMs));
        QVERIFY(polls.count() > 0);

        auto& ui = f.main().ui;
        const int H = ui.canvas->height(), W = ui.canvas->width();
        // The console is 200 high and ends 30 above the canvas's lower edge, where the status
        // panel begins, so its top is at H - 230.
        QCOMPARE(ui.console->geometry(), QRect(0, H - 230, W, 200));
        QCOMPARE(ui.statusPanel->geometry(), QRect(0, H - 30, W, 32));
        // The label's position is translated to the canvas, so the check does not depend on which
        // widget holds it.
        QCOMPARE(ui.firmwareVersion->mapTo(ui.canvas, QPoint(0, 0)), QPoint(100, H - 25));
        QCOMPARE(f.app->window(WindowId::DrvInfo)->pos(), QPoint(f.main().x(), f.main().y() + 70));
        // The motion-test window stands to the right of the drive information, 10 pixels beyond
        // that window's current width.
        QCOMPARE(f.app->window(WindowId::MotionTest)->pos(),
                 QPoint(f.main().x() + f.app->window(WindowId::DrvInfo)->width() + 10, f.main().y() + 70));
        qunsetenv("DRAVOLT_COM251");
    }

    // Every window as its row makes it: its name, its place, the button and
    // the menu command that open it and the button's tip, its title before
    // and after the language file relabels it.
    void windowRows_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("floating");
        QTest::addColumn<QString>("button");  // empty: none
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("menuCommand");  // empty: none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("englishTitle");
        auto row = [](WindowId id, const char* name, bool floating, const char* button, const char* tip,
                      const char* menuCommand, const QString& title, const QString& englishTitle) {
            QTest::newRow(name) << int(id) << QString(name) << floating << QString(button) << QString(tip)
                                << QString(menuCommand) << title << englishTitle;
        };
        row(WindowId::ComSetup, "ComSetupPanel", true, "ComSetupButton", "Communication setup", "",
            QStringLiteral("通讯设置"), "Communication Setup");
        row(WindowId::RegWrite, "RegWritePanel", true, "RegWriteButton", "", "", "Single-register write test",
            "Single-register write test");
        row(WindowId::RegRead, "RegReadPanel", true, "RegReadButton", "", "", "Single-register read test",
            "Single-register read test");
        row(WindowId::Profile, "ProfilePanel", true, "ProfileButton", "Motion profile calc", "actionMotionProfile",
            QStringLiteral("运动曲线计算"), "Motion profile calculator");
        row(WindowId::Para, "ParaPanel", true, "ParaButton", "Parameters setup", "", QStringLiteral("参数设置"),
            "Parameters setup");
        row(WindowId::PaCom, "PaComPanel", true, "", "", "", "Parameters compare", "Parameters compare");
        row(WindowId::DrvInfo, "DrvInfoPanel", false, "StatusButton", "Status", "", QStringLiteral("状态监控"),
            "Drive information");
        row(WindowId::MotionTest, "MotionTestPanel", false, "MotionButton", "Motion test", "",
            QStringLiteral("运动测试"), "Motion test");
        row(WindowId::Plot, "PlotPanel", true, "", "", "actionPlot", QStringLiteral("曲线"), "Plot");
    }
    void windowRows() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(bool, floating);
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(QString, menuCommand);
        QFETCH(QString, title);
        QFETCH(QString, englishTitle);
        setLocale("zh_CN.UTF-8");
        Fixture f;
        QVERIFY(f.app->start());
        QWidget* w = f.app->window(WindowId(id));
        QVERIFY(w);
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->isWindow(), floating);
        if (!floating)
            QCOMPARE(w->parentWidget(), f.main().ui.canvas);
        QCOMPARE(w->windowTitle(), title);
        if (!button.isEmpty()) {
            auto* b = f.main().findChild<QPushButton*>(button);
            QVERIFY2(b, qPrintable(button));
            QCOMPARE(b->toolTip(), tip);
            w->hide();
            QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY(w->isVisible());
        }
        if (!menuCommand.isEmpty()) {
            auto* command = f.main().findChild<QAction*>(menuCommand);
            QVERIFY2(command, qPrintable(menuCommand));
            w->hide();
            command->trigger();
            QVERIFY(w->isVisible());
        }

        Fixture english("[Language]\r\nLang = 1033\r\n");
        QVERIFY(english.app->start());
        QCOMPARE(english.app->window(WindowId(id))->windowTitle(), englishTitle);
    }

    // The typed look-up finds the window of each class.
    void windowOfAClass() {
        Fixture f;
        QVERIFY(f.app->start());
        // Both look-ups have to give the same object, so the typed pointer is converted to QWidget
        // before the addresses are compared.
        QCOMPARE(static_cast<QWidget*>(f.app->window<CommSetupWindow>()), f.app->window(WindowId::ComSetup));
        QCOMPARE(static_cast<QWidget*>(f.app->window<ParaPanel>()), f.app->window(WindowId::Para));
        QCOMPARE(static_cast<QWidget*>(f.app->window<PaComPanel>()), f.app->window(WindowId::PaCom));
        QCOMPARE(static_cast<QWidget*>(f.app->window<DriveInfoWindow>()), f.app->window(WindowId::DrvInfo));
        QCOMPARE(static_cast<QWidget*>(f.app->window<MotionTestWindow>()), f.app->window(WindowId::MotionTest));
        QCOMPARE(static_cast<QWidget*>(f.app->window<PlotWindow>()), f.app->window(WindowId::Plot));
    }

    // A button runs its window's step once, before the window shows; the
    // status button's own step switches the drive-information poll back on.
    void stepBeforeShow_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("button");
        QTest::newRow("parameters") << int(WindowId::Para) << "ParaButton";
        QTest::newRow("motion test") << int(WindowId::MotionTest) << "MotionButton";
        QTest::newRow("drive information") << int(WindowId::DrvInfo) << "StatusButton";
    }
    void stepBeforeShow() {
        QFETCH(int, id);
        QFETCH(QString, button);
        Fixture f;
        QVERIFY(f.app->start());
        QWidget* w = f.app->window(WindowId(id));
        w->hide();
        int steps = 0;
        // Starts as true so that the later check fails if the step never ran.
        bool shownAtStep = true;
        f.app->windows().setBeforeShow(WindowId(id), [&] {
            ++steps;
            shownAtStep = w->isVisible();
        });
        QTest::mouseClick(f.main().findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(steps, 1);
        QVERIFY(!shownAtStep);
        QVERIFY(w->isVisible());
    }
    void statusButtonStartsThePoll() {
        Fixture f;
        QVERIFY(f.app->start());
        // The poll is stopped and the window hidden first, so that the click alone can account for
        // both being back.
        f.app->drvInfoTimer()->stop();
        f.app->window(WindowId::DrvInfo)->hide();
        QTest::mouseClick(f.main().ui.StatusButton, Qt::LeftButton);
        QVERIFY(f.app->drvInfoTimer()->isActive());
        QVERIFY(f.app->window(WindowId::DrvInfo)->isVisible());
    }

    void toolButtons() {
        Fixture f;
        QVERIFY(f.app->start());
        int refreshes = 0;
        f.app->windows().setBeforeShow(WindowId::Para, [&] { ++refreshes; });
        auto& ui = f.main().ui;
        QCOMPARE(ui.ParaButton->toolTip(), QStringLiteral("Parameters setup"));
        QCOMPARE(ui.MotionButton->toolTip(), QStringLiteral("Motion test"));
        QCOMPARE(ui.ProfileButton->toolTip(), QStringLiteral("Motion profile calc"));
        QCOMPARE(ui.StatusButton->toolTip(), QStringLiteral("Status"));
        QTest::mouseClick(ui.ParaButton, Qt::LeftButton);
        QCOMPARE(refreshes, 1);
        QVERIFY(f.app->window(WindowId::Para)->isVisible());
        QTest::mouseClick(ui.ComSetupButton, Qt::LeftButton);
        QVERIFY(f.com().isVisible());
        f.com().setTimeoutMs(700);
        f.com().close();  // a close request hides it and keeps its fields
        QVERIFY(!f.com().isVisible());
        QTest::mouseClick(ui.ComSetupButton, Qt::LeftButton);
        QVERIFY(f.com().isVisible());
        QCOMPARE(f.com().timeoutMs(), 700);
        QTest::mouseClick(f.com().ui.closeButton, Qt::LeftButton);
        QVERIFY(!f.com().isVisible());
        QTest::mouseClick(ui.RegReadButton, Qt::LeftButton);
        QVERIFY(f.app->window(WindowId::RegRead)->isVisible());
        ui.actionMotionProfile->trigger();
        QVERIFY(f.app->window(WindowId::Profile)->isVisible());
        // The plot: from the Tools menu and from the drive-information window.
        ui.actionPlot->trigger();
        QVERIFY(f.app->window(WindowId::Plot)->isVisible());
        f.app->window(WindowId::Plot)->hide();
        QTest::mouseClick(f.app->window(WindowId::DrvInfo)->findChild<QPushButton*>("plotButton"), Qt::LeftButton);
        QVERIFY(f.app->window(WindowId::Plot)->isVisible());
        // A tool window of the main window, which the window system keeps
        // above it when the main window is clicked (Jog in the motion test).
        QWidget* plot = f.app->window(WindowId::Plot);
        QCOMPARE(plot->windowType(), Qt::Tool);
        QVERIFY(plot->windowHandle());
        QCOMPARE(plot->windowHandle()->transientParent(), f.main().windowHandle());
        f.main().activateWindow();
        QVERIFY(plot->isVisible());
        f.app->setFirmwareVersion(123 * 0.01);
        QCOMPARE(ui.firmwareVersion->text(), QStringLiteral("1.23"));
        ui.SlaveAddress->setValue(17);
        QCOMPARE(f.app->slaveAddressField(), 17);
    }
};

// The macro supplies main() with a QApplication, which must exist before any widget is built. The
// moc file is included below because the test class is declared in this source and not in a
// header.
QTEST_MAIN(ConfiguratorShell)
#include "test_configurator.moc"
