#include "configurator/shell/Configurator.h"

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/MainWindow.h"
#include "gui/WindowLanguage.h"
#include "core/settings/Settings.h"
#include "core/modbus/TrafficLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>

namespace dravolt {

namespace {
// Beside the configurator in the same package: relodex.exe on Windows.
#ifdef Q_OS_WIN
constexpr const char* kUpdaterName = "relodex.exe";
#else
constexpr const char* kUpdaterName = "relodex";
#endif
constexpr const char* kManualName = "Tarnix UM.pdf";

// The commit of a tool button runs with the wait cursor.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

Configurator::Configurator(Options options) : options_(std::move(options)), link_(console_, delay_) {}

Configurator::~Configurator() { delete main_; }

QString Configurator::workFile(const QString& name) const {
    return QDir(options_.workDir.isEmpty() ? QDir::currentPath() : options_.workDir).filePath(name);
}

QString Configurator::updaterProgram() const {
    if (!options_.updaterProgram.isEmpty())
        return options_.updaterProgram;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kUpdaterName));
}

void Configurator::popup(const QString& title, const QString& text) {
    if (options_.messagePopup)
        options_.messagePopup(title, text);
    else
        QMessageBox::warning(main_, title, text);
}

QWidget* Configurator::childArea() const { return main_ ? main_->ui.canvas : nullptr; }

int Configurator::slaveAddressField() const { return main_->ui.SlaveAddress->value(); }
void Configurator::setSlaveAddressField(int address) { main_->ui.SlaveAddress->setValue(address); }

void Configurator::setFirmwareVersion(double version) { main_->ui.firmwareVersion->setText(QString::number(version)); }

TransferResult Configurator::readAllParameters() { return paramTransfer_.ReadAllPara(); }

QTimer* Configurator::drvInfoTimer() const {
    auto* info = window<DriveInfoWindow>();
    return info ? info->pollTimer() : nullptr;
}

void Configurator::showWindow(QWidget* w) {
    if (!w)
        return;
    // A window of its own first opens over the middle of the main window
    // (there may be no window manager to place it); later where the user left it.
    if (w->isWindow() && !w->property("dravoltPlaced").toBool() && main_) {
        w->resize(w->size().expandedTo(w->minimumSizeHint()));
        w->move(main_->geometry().center() - w->rect().center());
        w->setProperty("dravoltPlaced", true);
    }
    w->show();
    w->raise();
    if (w->isWindow())
        w->activateWindow();
}

void Configurator::openWindow(WindowId id) {
    windows_.runBeforeShow(id);
    showWindow(windows_.window(id));
}

// ---------------------------------------------------------------------------
// Start-up

bool Configurator::start() {
    if (!QGuiApplication::primaryScreen())
        return false;
    // The texts written in English take their Chinese before any window is
    // made; the Chinese forms take their English from the language file when
    // the settings are applied. Both follow the same rule (savedLanguage).
    const QString settingsPath = workFile(QString::fromLatin1(kSettingsFileName));
    useWindowLanguage(savedLanguage(settingsPath.toStdString(), &installationLanguage), chinese_,
                      QFileInfo(settingsPath).absolutePath());
    main_ = new MainWindow;
    console_.attach(main_->ui.console);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    createChildWindows();
    connectMainWindow();
    // Without a [Language] section (or a settings file) the system's language
    // decides; nothing is stored for it.
    if (!loadSettings()) {
        const InstallLanguage install = installationLanguage();
        applyLanguage(install.code, install.error);
    }
    prepareMainWindow();

    main_->show();
    QApplication::restoreOverrideCursor();
    pollTimer_.start(options_.pollIntervalMs);
    checkAppTimer_.start(options_.checkAppIntervalMs);
    return true;
}

// The windows of the table, in its order.
void Configurator::createChildWindows() { windows_.make(*this, main_, childArea()); }

void Configurator::connectMainWindow() {
    auto& ui = main_->ui;
    connect(main_, &MainWindow::closeRequested, this, [this] { panelCB(PanelEvent::Close); });
    connect(main_, &MainWindow::resized, this, [this] { panelCB(PanelEvent::Resized); });
    for (const WindowRow& row : windowTable()) {
        if (row.button)
            connect(ui.*row.button, &QPushButton::clicked, this, [this, id = row.id] { SubFucCB(id); });
        if (row.menuCommand)
            connect(ui.*row.menuCommand, &QAction::triggered, this, [this, id = row.id] { openWindow(id); });
    }
    connect(ui.ClearCONSOLE, &QPushButton::clicked, this, &Configurator::ClearCONSOLE);
    connect(ui.saveLogButton, &QPushButton::clicked, this, &Configurator::SaveLog);
    connect(ui.pauseConsole, &QPushButton::toggled, this, [this](bool on) { console_.setPaused(on); });
    connect(ui.hidePollFrames, &QCheckBox::toggled, this, [this](bool on) { console_.setPollHidden(on); });
    connect(ui.actionDownloadDsp, &QAction::triggered, this, &Configurator::DownloadDsp);
    connect(ui.actionCalculator, &QAction::triggered, this, &Configurator::loadcalc);
    connect(ui.actionManual, &QAction::triggered, this, &Configurator::OpenDrvHelp);
    connect(ui.actionEnglish, &QAction::triggered, this, [this] { MenuIniChange(kLangEnglishUS); });
    connect(ui.actionChinese, &QAction::triggered, this, [this] { MenuIniChange(kLangChineseSimplified); });
    // The slave address, typed or found by the drive search, is kept for the next start.
    connect(ui.SlaveAddress, &QSpinBox::valueChanged, this,
            [this](int address) { storeComSetting(ComKey::ComSlave, address); });
    connect(&pollTimer_, &QTimer::timeout, this, &Configurator::TimerPoll);
    connect(&checkAppTimer_, &QTimer::timeout, this, &Configurator::CheckAppTimerCB);
    updater_.setCommand(ui.actionDownloadDsp);
    calculator_.setCommand(ui.actionCalculator);
}

bool Configurator::loadSettings() {
    const QString path = workFile(QString::fromLatin1(kSettingsFileName));
    if (!QFileInfo::exists(path))
        return false;
    switch (settings_.read(path.toStdString())) {
    case IniFile::ReadResult::Ok: break;
    case IniFile::ReadResult::OutOfMemory:
        popup(QStringLiteral("Inifile"),
              QCoreApplication::translate("Configurator", "Error allocating memory for Inifile"));
        return false;
    case IniFile::ReadResult::Missing:
    case IniFile::ReadResult::Failed:
        popup(QStringLiteral("Inifile"), QCoreApplication::translate("Configurator", "Error reading Inifile"));
        return false;
    }
    LoadedSettings loaded = walkSettings(settings_.values(), &installationLanguage,
                                         [this](int code, const std::string& error) { applyLanguage(code, error); });
    const auto& com = loaded.com;
    auto* setup = window<CommSetupWindow>();
    if (com.ComNum)
        setup->setPortNumber(*com.ComNum);
    if (com.ComBaud)
        setup->setBaudRate(*com.ComBaud);
    if (com.ComStopBit)
        setup->setStopBits(*com.ComStopBit);
    if (com.ComCheck)
        setup->setParity(*com.ComCheck);
    if (com.ComTimeOut)
        setup->setTimeoutMs(*com.ComTimeOut);
    if (com.ComEcho)
        setup->setAdapterEcho(*com.ComEcho != 0);
    if (com.ComRetries)
        setup->setRetries(*com.ComRetries);
    if (com.ComSlave) {
        const QSignalBlocker asRead(main_->ui.SlaveAddress);
        setSlaveAddressField(*com.ComSlave);
    }
    // A network port in use shows instead of the serial port number, which
    // keeps its value for when a serial port is chosen again.
    if (com.ComNet && !com.ComNet->empty())
        setup->setNetworkPort(QString::fromStdString(*com.ComNet));
    if (loaded.changed)
        settings_.markChanged();
    return loaded.hasLanguage;
}

void Configurator::applyLanguage(int code, const std::string& error) {
    if (!error.empty())
        console_.line(error);
    LanguageChoice choice = chooseLanguage(code);
    language_ = languageOf(code);
    setTextLanguage(language_);
    main_->ui.actionEnglish->setChecked(choice.englishChecked);
    main_->ui.actionChinese->setChecked(choice.chineseChecked);
    if (!choice.relabel)
        return;
    if (!translatorInstalled_) {
        if (!translator_.load(workFile(QString::fromLatin1(kLanguageFileName))))
            return;
        QCoreApplication::installTranslator(&translator_);
        translatorInstalled_ = true;
    }
    main_->retranslate();
    windows_.retranslate();
}

void Configurator::prepareMainWindow() {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    main_->resize(screen.width() - 30, screen.height() - 50);
    main_->move(10, 30);
    main_->setWindowTitle(QString::fromLatin1(kWindowTitle));
    layoutMainWindow();
    for (const WindowRow& row : windowTable()) {
        if (row.toolTip)
            (main_->ui.*row.button)->setToolTip(QCoreApplication::translate("WindowTable", row.toolTip));
    }
}

// Fixed pixel places, as the drive's documentation gives them: everything
// hangs from the bottom edge, so that a taller screen only gives the free
// middle more room. Bottom up: the 32-pixel status bar in the last 30 pixels
// (its two labels 5 into it), the 200-pixel console right above it, a rule 5
// above the console, the clear and save buttons another 25 up. The windows
// inside the main window open 70 below its top, clear of its title, menu and
// button row, side by side 10 apart in the order of their rows, and are shown
// with the drive-information poll running.
void Configurator::layoutMainWindow() {
    auto& ui = main_->ui;
    const int H = ui.canvas->height();
    const int W = ui.canvas->width();
    const int L = main_->x();
    const int T = main_->y();
    ui.buttonRow->setGeometry(0, 0, W, ui.buttonRow->height());
    ui.console->setGeometry(0, H - 230, W, 200);
    ui.consoleRule->setGeometry(0, H - 235, W, ui.consoleRule->height());
    ui.statusPanel->setGeometry(0, H - 30, W, 32);
    ui.firmwareVersion->move(100, 5);  // on the status bar: H - 25 on the window
    ui.statusRight->move(W - 200, 5);
    ui.ClearCONSOLE->move(0, H - 260);
    ui.saveLogButton->move(ui.ClearCONSOLE->width() + 6, H - 260);
    ui.pauseConsole->move(ui.saveLogButton->geometry().right() + 7, H - 260);
    ui.hidePollFrames->move(ui.pauseConsole->geometry().right() + 13, H - 260);
    if (auto* info = window<DriveInfoWindow>())
        info->startPolling();
    int left = L;
    for (const WindowRow& row : windowTable()) {
        QWidget* w = window(row.id);
        if (row.placement != Placement::InMainWindow || !w)
            continue;
        w->move(left, T + 70);
        left += w->width() + 10;
        showWindow(w);
    }
}

// ---------------------------------------------------------------------------
// Main window callbacks

void Configurator::panelCB(PanelEvent event) {
    if (event == PanelEvent::Close) {
        exitHook();
        QCoreApplication::quit();
    } else if (event == PanelEvent::Resized) {
        layoutMainWindow();
    }
}

void Configurator::SubFucCB(WindowId window) {
    WaitCursor wait;
    openWindow(window);
}

bool Configurator::launch(LaunchedProgram& launched, const QString& program, const QStringList& arguments) {
    if (launched.start(program, arguments))
        return true;
    popup(QStringLiteral("ERROR"), QCoreApplication::translate("Configurator", "Failed to launch executable!"));
    return false;
}

void Configurator::DownloadDsp() {
    // The updater starts with the port of the communication setup, so that
    // the user need not choose it again.
    CommSetupWindow* setup = window<CommSetupWindow>();
    const QString port = setupPortText();
    const bool started = launch(updater_, updaterProgram(),
                                port.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--port"), port});
    // Free the port for the updater, which opens it itself, and say so.
    if (link_.master().ComIsOpen() == 1) {
        link_.master().closeLink();
        setup->setConnected(false);
        const QString closed =
            started ? QCoreApplication::translate(
                          "Configurator",
                          "The link on port %1 was closed for the firmware update: Relodex opens the port itself. "
                          "Connect again when the update has ended.")
                    : QCoreApplication::translate(
                          "Configurator",
                          "The link on port %1 was closed for the firmware update, which did not start. Connect "
                          "again to go on.");
        console_.line(closed.arg(port).toStdString());
    }
}

QString Configurator::setupPortText() {
    CommSetupWindow* setup = window<CommSetupWindow>();
    const QString network = setup->networkPort();
    if (!network.isEmpty())
        return network;
    return setup->portNumber() > 0 ? QString::number(setup->portNumber()) : QString();
}

void Configurator::sayPollPaused(ModbusResult result) {
    const QString status = main_->ui.StatusButton->text();
    const QString said =
        result == ModbusResult::MB_TIMEOUT
            ? QCoreApplication::translate(
                  "Configurator",
                  "No drive answered at slave address %1 on port %2: check the slave address beside the console, the "
                  "baud rate and the wiring. The status poll is paused and the link stays open: press \"%3\" to poll "
                  "again.")
            : QCoreApplication::translate(
                  "Configurator",
                  "The drive at slave address %1 on port %2 did not answer the status poll as it should (see the line "
                  "above). The status poll is paused and the link stays open: press \"%3\" to poll again.");
    console_.line(said.arg(link_.SlaveAddr()).arg(setupPortText(), status).toStdString());
}

void Configurator::loadcalc() {
    QString program;
    for (const auto& name : options_.calculators) {
        program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            break;
    }
    launch(calculator_, program.isEmpty() ? options_.calculators.value(0) : program);
}

void Configurator::OpenDrvHelp() {
    const QString manual = workFile(QString::fromLatin1(kManualName));
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void Configurator::MenuIniChange(int code) {
    const bool english = code == kLangEnglishUS;
    main_->ui.actionEnglish->setChecked(english);
    main_->ui.actionChinese->setChecked(!english);
    settings_.putUInt(kLanguageSection, kLangKey, static_cast<unsigned>(code));
    // The windows keep their texts until the next start: said in the
    // windows' language, and in the chosen one when that differs.
    const TextId next = english ? TextId::LanguageNextStartEnglish : TextId::LanguageNextStartChinese;
    const Language chosen = english ? Language::English : Language::Chinese;
    std::string line = text(next, language_);
    if (chosen != language_)
        line += std::string(" / ") + text(next, chosen);
    console_.line(line);
}

void Configurator::TimerPoll() {
    if (auto* info = window<DriveInfoWindow>())
        info->showLinkState();
    if (auto* para = window<ParaPanel>())
        para->setDriveCommandsEnabled(link_.master().ComIsOpen() == 1);
}

void Configurator::CheckAppTimerCB() {
    updater_.watch();
    calculator_.watch();
}

void Configurator::ClearCONSOLE() { console_.clear(); }

void Configurator::SaveLog() {
    const AskSavePath ask = options_.askSavePath ? options_.askSavePath : askSavePathWithDialog;
    const QString path = ask(main_, QCoreApplication::translate("MainWindow", "保存日志"),
                             QStringLiteral("Log (*.txt *.log)"));
    if (path.isEmpty())
        return;
    std::string error;
    if (!SaveTrafficLog(path.toStdString(), console_.lines(), error))
        popup(QCoreApplication::translate("MainWindow", "保存日志"), QString::fromStdString(error));
}

void Configurator::storeComSetting(ComKey key, int value) { settings_.putInt(kComPortSection, comKeyName(key), value); }

void Configurator::storeComText(ComKey key, const QString& value) {
    settings_.putText(kComPortSection, comKeyName(key), value.toStdString());
}

void Configurator::exitHook() {
    std::string error;
    if (!settings_.close(workFile(QString::fromLatin1(kSettingsFileName)).toStdString(), error))
        popup(QStringLiteral("Inifile"),
              QCoreApplication::translate("Configurator",
                                          "Error writing Inifile: %1. The settings of this run are not saved.")
                  .arg(QString::fromStdString(error)));
}

}  // namespace dravolt
