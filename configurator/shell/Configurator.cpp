#include "configurator/shell/Configurator.h"

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/driveinfo/PlotWindow.h"
#include "configurator/motiontest/MotionTestWindow.h"
#include "configurator/motiontest/RegisterTestWindows.h"
#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/profile/ProfileWindow.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Localizable.h"
#include "configurator/shell/MainWindow.h"
#include "core/settings/Settings.h"
#include "core/modbus/TrafficLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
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

QWidget* Configurator::paraPanel() const { return ParaPanel; }

QWidget* Configurator::floating(QWidget* w) {
    w->setWindowFlag(Qt::Window, true);
    return w;
}

int Configurator::slaveAddressField() const { return main_->ui.SlaveAddress->value(); }
void Configurator::setSlaveAddressField(int address) { main_->ui.SlaveAddress->setValue(address); }

void Configurator::setFirmwareVersion(double version) { main_->ui.firmwareVersion->setText(QString::number(version)); }

TransferResult Configurator::readAllParameters() { return paramTransfer_.ReadAllPara(); }

QTimer* Configurator::drvInfoTimer() const { return &main_->drvInfoTimer; }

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

// ---------------------------------------------------------------------------
// Start-up

bool Configurator::start() {
    if (!QGuiApplication::primaryScreen())
        return false;
    main_ = new MainWindow;
    console_.attach(main_->ui.console);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    createChildWindows();
    connectMainWindow();
    loadSettings();
    prepareMainWindow();

    main_->show();
    QApplication::restoreOverrideCursor();
    main_->pollTimer.start(options_.pollIntervalMs);
    main_->checkAppTimer.start(options_.checkAppIntervalMs);
    return true;
}

// The one place where the child windows are made, in start-up order.
void Configurator::createChildWindows() {
    QWidget* main = main_;
    ComSetupPanel = new CommSetupWindow(link_.master(), console_, main);
    floating(ComSetupPanel);
    connect(ComSetupPanel, &CommSetupWindow::settingChanged, this, &Configurator::storeComSetting);
    connect(ComSetupPanel, &CommSetupWindow::driveFound, this, &Configurator::setSlaveAddressField);
    connect(ComSetupPanel, &CommSetupWindow::clearConsoleRequested, this, &Configurator::ClearCONSOLE);
    connect(ComSetupPanel, &CommSetupWindow::linkOpened, this, [this] {
        if (hooks.UpdateScopePanel)
            hooks.UpdateScopePanel();
        showWindow(motionTestPanel());
    });
    // An adapter pulled out: said once, here; the link is closed, so the poll
    // and the other requesters stay quiet and the drive commands are dimmed
    // until Connect opens the port again.
    link_.master().onLinkLost = [this] {
        console_.line(
            "The serial port is gone (adapter unplugged?): the link is closed. Connect again once it is back.");
        ComSetupPanel->setConnected(false);
    };
    RegWritePanel = floating(new RegWriteTestWindow(link_, main));
    RegWritePanel->hide();
    RegReadPanel = floating(new RegReadTestWindow(link_, main));
    RegReadPanel->hide();
    // Motion test (initTestPanel), inside the main window. Its refresh reads
    // all parameters through the parameter transfers' ReadAllPara.
    auto* motionTest = new MotionTestWindow(
        link_, [this] { return readAllParameters(); }, childArea());
    motionTest->hide();
    MotionTestHandle = motionTest;
    hooks.UpdateScopePanel = [motionTest] { motionTest->UpdateScopePanel(); };
    connect(motionTest, &MotionTestWindow::firmwareVersionChanged, this, &Configurator::setFirmwareVersion);
    // Motion-profile calculator (initProfilePanel).
    ProfilePanel = floating(new ProfileWindow(main));
    ProfilePanel->hide();
    // Parameter window (InitParaPanel), which also makes the comparison window.
    paramTransfer_.slaveAddress = [this] { return slaveAddressField(); };
    auto* para = new dravolt::ParaPanel(paramTransfer_, main);
    floating(para);
    ParaPanel = para;
    PaComPanel = floating(para->paComPanel());
    hooks.RefreshParaPanel = [this] { paramTransfer_.RefreshParaPanel(); };
    // Drive information, inside the main window, polled by drvInfoTimer().
    auto* drvInfo = new DriveInfoWindow(link_, childArea());
    drvInfo->hide();
    drvInfo->setPollTimer(&main_->drvInfoTimer);
    drvInfo->slaveAddress = [this] { return slaveAddressField(); };
    DrvInfoPanel = drvInfo;
    hooks.GetDrvInfo = [drvInfo] { drvInfo->GetDrvInfo(); };
    // The plot, a window of its own, fed by the drive-information poll.
    auto* plot = new PlotWindow(main);
    PlotPanel = floating(plot);
    plot->hide();
    connect(drvInfo, &DriveInfoWindow::statusRead, plot, &PlotWindow::addStatus);
    connect(drvInfo, &DriveInfoWindow::plotRequested, this, [this] { showWindow(PlotPanel); });
}

void Configurator::connectMainWindow() {
    auto& ui = main_->ui;
    connect(main_, &MainWindow::closeRequested, this, [this] { panelCB(kPanelClose); });
    connect(main_, &MainWindow::resized, this, [this] { panelCB(kPanelResized); });
    const std::pair<QPushButton*, Button> buttons[] = {
        {ui.ComSetupButton, ComSetupButton}, {ui.ParaButton, ParaButton},     {ui.MotionButton, MotionButton},
        {ui.ProfileButton, ProfileButton},   {ui.StatusButton, StatusButton}, {ui.RegReadButton, RegReadButton},
        {ui.RegWriteButton, RegWriteButton},
    };
    for (auto [button, which] : buttons)
        connect(button, &QPushButton::clicked, this, [this, which = which] { SubFucCB(which); });
    connect(ui.ClearCONSOLE, &QPushButton::clicked, this, &Configurator::ClearCONSOLE);
    connect(ui.saveLogButton, &QPushButton::clicked, this, &Configurator::SaveLog);
    connect(ui.actionPlot, &QAction::triggered, this, [this] { showWindow(PlotPanel); });
    connect(ui.actionDownloadDsp, &QAction::triggered, this, &Configurator::DownloadDsp);
    connect(ui.actionCalculator, &QAction::triggered, this, &Configurator::loadcalc);
    connect(ui.actionManual, &QAction::triggered, this, &Configurator::OpenDrvHelp);
    connect(ui.actionMotionProfile, &QAction::triggered, this, &Configurator::MenuShowMotion);
    connect(ui.actionEnglish, &QAction::triggered, this, [this] { MenuIniChange(kLangEnglishUS); });
    connect(ui.actionChinese, &QAction::triggered, this, [this] { MenuIniChange(kLangChineseSimplified); });
    connect(&main_->pollTimer, &QTimer::timeout, this, &Configurator::TimerPoll);
    connect(&main_->checkAppTimer, &QTimer::timeout, this, &Configurator::CheckAppTimerCB);
    main_->drvInfoTimer.setInterval(options_.drvInfoIntervalMs);
    connect(&main_->drvInfoTimer, &QTimer::timeout, this, [this] {
        if (hooks.GetDrvInfo)
            hooks.GetDrvInfo();
    });
    updater_.command = ui.actionDownloadDsp;
    calculator_.command = ui.actionCalculator;
}

void Configurator::loadSettings() {
    const QString path = workFile(QString::fromLatin1(kSettingsFileName));
    if (!QFileInfo::exists(path))
        return;
    settings_.reset(new (std::nothrow) IniFile);
    settingsChanged_ = false;
    settingsReadFailed_ = false;
    if (!settings_) {
        popup(QStringLiteral("Inifile"), QStringLiteral("Error allocating memory for Inifile"));
        return;
    }
    if (settings_->readFromFile(path.toStdString()) != IniFile::ReadResult::Ok) {
        // Never write a partly read file back over the whole one.
        settingsReadFailed_ = true;
        popup(QStringLiteral("Inifile"), QStringLiteral("Error reading Inifile"));
        return;
    }
    LoadedSettings loaded = walkSettings(*settings_, &installationLanguage,
                                         [this](int code, const std::string& error) { applyLanguage(code, error); });
    const auto& com = loaded.com;
    if (com.ComNum)
        ComSetupPanel->setPortNumber(*com.ComNum);
    if (com.ComBaud)
        ComSetupPanel->setBaudRate(*com.ComBaud);
    if (com.ComStopBit)
        ComSetupPanel->setStopBits(*com.ComStopBit);
    if (com.ComCheck)
        ComSetupPanel->setParity(*com.ComCheck);
    if (com.ComTimeOut)
        ComSetupPanel->setTimeoutMs(*com.ComTimeOut);
    if (com.ComEcho)
        ComSetupPanel->setAdapterEcho(*com.ComEcho != 0);
    if (com.ComRetries)
        ComSetupPanel->setRetries(*com.ComRetries);
    if (loaded.changed)
        settingsChanged_ = true;
}

void Configurator::applyLanguage(int code, const std::string& error) {
    if (!error.empty())
        console_.line(error);
    languageCode_ = code;
    LanguageChoice choice = chooseLanguage(code);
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
    // The relabelled windows, in this order; the register test windows keep their texts.
    QWidget* const relabelled[] = {main_,        MotionTestHandle, ProfilePanel, ParaPanel,
                                   DrvInfoPanel, PlotPanel,        ComSetupPanel};
    for (QWidget* w : relabelled) {
        if (auto* l = dynamic_cast<Localizable*>(w))
            l->retranslate();
    }
}

void Configurator::prepareMainWindow() {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    main_->resize(screen.width() - 30, screen.height() - 50);
    main_->move(10, 30);
    main_->setWindowTitle(QString::fromLatin1(kWindowTitle));
    layoutMainWindow();
    setToolTips();
}

void Configurator::setToolTips() {
    auto& ui = main_->ui;
    ui.ComSetupButton->setToolTip(QStringLiteral("Communication setup"));
    ui.ParaButton->setToolTip(QStringLiteral("Parameters setup"));
    ui.MotionButton->setToolTip(QStringLiteral("Motion test"));
    ui.ProfileButton->setToolTip(QStringLiteral("Motion profile calc"));
    ui.StatusButton->setToolTip(QStringLiteral("Status"));
}

// Fixed pixel places, as the drive's documentation gives them: everything
// hangs from the bottom edge, so that a taller screen only gives the free
// middle more room. Bottom up: the 32-pixel status bar in the last 30 pixels
// (its two labels 5 into it), the 200-pixel console right above it, a rule 5
// above the console, the clear and save buttons another 25 up. The two child
// windows open 70 below the main window's top, clear of its title, menu and
// button row, side by side 10 apart.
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
    if (DrvInfoPanel) {
        DrvInfoPanel->move(L, T + 70);
        if (MotionTestHandle)
            MotionTestHandle->move(L + DrvInfoPanel->width() + 10, T + 70);
    }
    showWindow(MotionTestHandle);
    main_->drvInfoTimer.start();
    showWindow(DrvInfoPanel);
}

// ---------------------------------------------------------------------------
// Main window callbacks

void Configurator::panelCB(int event) {
    if (event == kPanelClose) {
        exitHook();
        QCoreApplication::quit();
    } else if (event == kPanelResized) {
        layoutMainWindow();
    }
}

void Configurator::SubFucCB(int button) {
    WaitCursor wait;
    switch (button) {
    case ComSetupButton: showWindow(ComSetupPanel); break;
    case ParaButton:
        if (hooks.RefreshParaPanel)
            hooks.RefreshParaPanel();
        showWindow(ParaPanel);
        break;
    case MotionButton:
        if (hooks.UpdateScopePanel)
            hooks.UpdateScopePanel();
        showWindow(MotionTestHandle);
        break;
    case ProfileButton: showWindow(ProfilePanel); break;
    case StatusButton:
        main_->drvInfoTimer.start();
        showWindow(DrvInfoPanel);
        break;
    case RegReadButton: showWindow(RegReadPanel); break;
    case RegWriteButton: showWindow(RegWritePanel); break;
    default: break;
    }
}

bool Configurator::launch(LaunchRecord& record, const QString& program) {
    qint64 handle = 0;
    record.status = launcher_.launch(program, handle);
    if (record.status == 0) {
        record.handle = handle;
        record.command->setEnabled(false);
        return true;
    }
    popup(QStringLiteral("ERROR"), QStringLiteral("Failed to launch executable!"));
    return false;
}

void Configurator::DownloadDsp() {
    launch(updater_, updaterProgram());
    // Free the port for the updater; no console line.
    if (link_.master().ComIsOpen() == 1) {
        link_.master().closeLink();
        ComSetupPanel->setConnected(false);
    }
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
    if (settings_)
        settings_->putUInt("Language", "Lang", static_cast<unsigned>(code));
    settingsChanged_ = true;
}

void Configurator::MenuShowMotion() { showWindow(ProfilePanel); }

void Configurator::TimerPoll() {
    if (auto* info = qobject_cast<DriveInfoWindow*>(DrvInfoPanel.data()))
        info->showLinkState();
    if (!ParaPanel)
        return;
    ParaPanel->setDriveCommandsEnabled(link_.master().ComIsOpen() == 1);
}

void Configurator::watch(LaunchRecord& record) {
    if (record.status == 0 && launcher_.hasTerminated(record.handle)) {
        record.status = kNotRunning;
        record.command->setEnabled(true);
        launcher_.retire(record.handle);
    }
}

void Configurator::CheckAppTimerCB() {
    watch(updater_);
    watch(calculator_);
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

void Configurator::storeComSetting(const char* key, int value) {
    if (settings_)
        settings_->putInt("ComPort", key, value);
    settingsChanged_ = true;
}

void Configurator::exitHook() {
    std::string error;
    if (settings_ && settingsChanged_ && !settingsReadFailed_ &&
        !settings_->writeToFile(workFile(QString::fromLatin1(kSettingsFileName)).toStdString(), &error))
        popup(QStringLiteral("Inifile"),
              QStringLiteral("Error writing Inifile: %1. The settings of this run are not saved.")
                  .arg(QString::fromStdString(error)));
    settings_.reset();
}

}  // namespace dravolt
