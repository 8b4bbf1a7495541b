#pragma once
// The configurator program: its state and every window.
//
// The windows (parameters, comparison, motion test, register tests, profile,
// drive information, plot) are made in createChildWindows(): the two shown
// inside the main window under childArea(), the others under mainWindow()
// through floating().
//  - Windows talk to the drive through link() (its image's RegValue, its
//    bus guard's BusBusy, its master's ComIsOpen, ...), write lines with
//    console(), wait with events through delay().
//  - Before a parameter operation or a status poll, copy the main window's
//    slave-address field: `link().setSlaveAddr(slaveAddressField());`
//  - The shell reaches the windows through `hooks`, set in
//    createChildWindows():
//      hooks.UpdateScopePanel  motion test: refresh (reads all parameters);
//                              run by the "Motion test" button and by a
//                              successful connect, right before showing it
//      hooks.RefreshParaPanel  parameters: read all and refill; run by the
//                              "Parameters setup" button before showing it
//      hooks.GetDrvInfo        drive information: one status poll; run on
//                              every tick of drvInfoTimer()
//    A hook that is not set does nothing.
//  - Drive information switches its poll with drvInfoTimer()->start()/stop();
//    motion test fills the status bar with setFirmwareVersion(word94 * 0.01).
//  - TimerPoll dims the parameter window's four drive-command buttons while
//    the link is closed (ParaPanel::setDriveCommandsEnabled).
//  - A window relabelled by the language file implements Localizable
//    (retranslate() calls retranslateUi); the register test windows are
//    never relabelled.
//  - The two windows inside the main window (drive information at the left,
//    motion test beside it) sit 100 px below the menu bar; keep them at most
//    330 px high so that they clear the console on a 768-px screen.
//  - Files your program needs beside it: add them to the run folder with
//    dravolt_run_file() in CMake (dravolt_run_program() for a program).

#include "core/modbus/Modbus.h"
#include "core/params/ParamTransfer.h"
#include "configurator/shell/GuiConsole.h"
#include "core/settings/IniFile.h"
#include "configurator/shell/Launcher.h"
#include "configurator/shell/QtDelay.h"
#include "configurator/shell/SavePathDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>

class QAction;
class QTimer;
class QWidget;

namespace dravolt {

class MainWindow;
class CommSetupWindow;
class ParaPanel;

// The main window's title.
constexpr const char* kWindowTitle = "Dravolt Configurator --- VELDARO  Build Ver 1.0.0.4";

struct ConfiguratorOptions {
    // Folder in which the settings and language files are looked up;
    // empty means the working directory.
    QString workDir;
    // The updater program; empty means "relodex" in the folder of this
    // program (never the working directory or PATH).
    QString updaterProgram;
    // Calculators tried in turn; the first one found on PATH is started.
    QStringList calculators{"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc", "qalculate-gtk"};
    // Message boxes; the default shows a modal QMessageBox.
    std::function<void(const QString& title, const QString& text)> messagePopup;
    // Where "Save log..." writes; empty: the save dialog.
    AskSavePath askSavePath;
    // Timer intervals in milliseconds.
    int pollIntervalMs = 200;       // TimerPoll
    int drvInfoIntervalMs = 500;    // drive-information poll
    int checkAppIntervalMs = 1000;  // CheckAppTimerCB
};

class Configurator : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> UpdateScopePanel;
        std::function<void()> RefreshParaPanel;
        std::function<void()> GetDrvInfo;
    };

    using Options = ConfiguratorOptions;
    Configurator() : Configurator(Options{}) {}
    explicit Configurator(Options options);
    ~Configurator() override;

    // Creates and prepares every window and shows the main window (start-up
    // steps up to the event loop). False when the main window cannot be made.
    bool start();

    // Program state.
    DriveLink& link() { return link_; }
    ModbusMaster& master() { return link_.master(); }
    Console& console() { return console_; }
    Delay& delay() { return delay_; }
    // The register map with its current values, and the transfers of all
    // parameters (the slave address comes from the main window's field).
    const ParamTable& paramTable() const { return paramTable_; }
    ParamTransfer& paramTransfer() { return paramTransfer_; }
    Hooks hooks;

    // Windows.
    MainWindow* mainWindow() const { return main_; }
    CommSetupWindow* comSetupPanel() const { return ComSetupPanel; }
    QWidget* paraPanel() const;
    QWidget* paComPanel() const { return PaComPanel; }
    QWidget* motionTestPanel() const { return MotionTestHandle; }
    QWidget* profilePanel() const { return ProfilePanel; }
    QWidget* drvInfoPanel() const { return DrvInfoPanel; }
    QWidget* plotPanel() const { return PlotPanel; }
    QWidget* regReadPanel() const { return RegReadPanel; }
    QWidget* regWritePanel() const { return RegWritePanel; }
    // Parent of the windows placed inside the main window.
    QWidget* childArea() const;
    // Makes `w` a window of its own above the main window; returns it.
    static QWidget* floating(QWidget* w);

    // Main-window services for the other windows.
    int slaveAddressField() const;
    void setSlaveAddressField(int address);
    void setFirmwareVersion(double version);
    QTimer* drvInfoTimer() const;
    // ReadAllPara of the parameter transfers, for the motion-test refresh.
    TransferResult readAllParameters();
    void showWindow(QWidget* w);

    // Settings.
    bool hasSettings() const { return settings_ != nullptr; }
    bool settingsChanged() const { return settingsChanged_; }
    int languageCode() const { return languageCode_; }
    // Stores an integer under "ComPort" (no-op without a settings file) and
    // marks the settings changed.
    void storeComSetting(const char* key, int value);
    void markSettingsChanged() { settingsChanged_ = true; }
    QString workFile(const QString& name) const;
    void popup(const QString& title, const QString& text);

    // Launch records of the updater and the calculator.
    static constexpr int kNotRunning = 0xFF;
    int updaterStatus() const { return updater_.status; }
    int calculatorStatus() const { return calculator_.status; }
    QString updaterProgram() const;

    // Settings exit hook: writes the file when it changed, drops the object.
    void exitHook();

public slots:
    void panelCB(int event);  // kPanelClose / kPanelResized
    void SubFucCB(int button);
    void DownloadDsp();
    void loadcalc();
    void OpenDrvHelp();
    void MenuIniChange(int code);
    void MenuShowMotion();
    void TimerPoll();
    void CheckAppTimerCB();
    void ClearCONSOLE();
    // "Save log...": the console's lines, oldest first, to a file the user
    // chooses, written whole or not at all.
    void SaveLog();

public:
    // panelCB events.
    static constexpr int kPanelClose = 11;
    static constexpr int kPanelResized = 12;
    // SubFucCB buttons.
    enum Button {
        ComSetupButton,
        ParaButton,
        MotionButton,
        ProfileButton,
        StatusButton,
        RegReadButton,
        RegWriteButton
    };

    // Layout of the main window (start-up and every resize).
    void layoutMainWindow();

private:
    struct LaunchRecord {
        int status = kNotRunning;
        qint64 handle = 0;
        QAction* command = nullptr;
    };

    void createChildWindows();
    void loadSettings();
    void applyLanguage(int code, const std::string& error);
    void prepareMainWindow();
    void setToolTips();
    void connectMainWindow();
    bool launch(LaunchRecord& record, const QString& program);
    void watch(LaunchRecord& record);

    Options options_;
    GuiConsole console_;
    QtDelay delay_;
    DriveLink link_;
    ParamTable paramTable_{link_.image()};
    ParamTransfer paramTransfer_{link_, paramTable_};
    Launcher launcher_;
    LaunchRecord updater_;
    LaunchRecord calculator_;
    std::unique_ptr<IniFile> settings_;
    bool settingsChanged_ = false;
    bool settingsReadFailed_ = false;
    int languageCode_ = 0;
    QTranslator translator_;
    bool translatorInstalled_ = false;

    MainWindow* main_ = nullptr;
    CommSetupWindow* ComSetupPanel = nullptr;
    QPointer<QWidget> RegWritePanel;
    QPointer<QWidget> RegReadPanel;
    QPointer<QWidget> MotionTestHandle;
    QPointer<QWidget> ProfilePanel;
    QPointer<dravolt::ParaPanel> ParaPanel;
    QPointer<QWidget> PaComPanel;
    QPointer<QWidget> DrvInfoPanel;
    QPointer<QWidget> PlotPanel;
};

}  // namespace dravolt
