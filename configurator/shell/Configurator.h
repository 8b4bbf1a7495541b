#pragma once
// The configurator program: its state and every window.
//
// The windows (parameters, comparison, motion test, register tests, profile,
// drive information, plot) are the rows of the window table
// (WindowTable.cpp): each row makes its window, places it inside the main
// window under childArea() or as a window of its own, names the button, tip
// and menu command that open it and the step run right before they show it
// (a refresh for the motion test and the parameters, the poll for the drive
// information). start() makes them in the table's order into windows(); the
// shell and the tests reach them with window(WindowId) or window<Class>().
//  - Windows talk to the drive through link() (its image's RegValue, its
//    bus guard's BusBusy, its master's ComIsOpen, ...), write lines with
//    console(), wait with events through delay().
//  - The link asks the main window's slave-address field for the slave of
//    every request (installed with the communication setup's row); a window
//    copies no address.
//  - openWindow(id) runs the row's step, then shows the window: the buttons
//    (SubFucCB), the menu commands and a successful connect (motion test) go
//    through it.
//  - Drive information owns its poll (startPolling/stopPolling; every tick
//    runs its GetDrvInfo at drvInfoIntervalMs()); drvInfoTimer() is that
//    window's timer, for watching its ticks; the motion test
//    fills the status bar with setFirmwareVersion(word94 * 0.01).
//  - TimerPoll dims the parameter window's four drive-command buttons while
//    the link is closed (ParaPanel::setDriveCommandsEnabled).
//  - A window relabelled by the language file implements Localizable
//    (retranslate() calls retranslateUi) and is marked so in its row; the
//    register test windows are never relabelled.
//  - The two windows inside the main window (in the order of their rows:
//    drive information at the left, motion test beside it) sit 100 px below the menu bar; keep them at most
//    330 px high so that they clear the console on a 768-px screen.
//  - Files your program needs beside it: add them to the run folder with
//    dravolt_run_file() in CMake (dravolt_run_program() for a program).

#include "core/modbus/Modbus.h"
#include "core/params/ParamTransfer.h"
#include "core/link/DriveLink.h"
#include "core/settings/SettingsKeys.h"
#include "core/text/Catalogue.h"
#include "configurator/shell/GuiConsole.h"
#include "configurator/shell/LaunchedProgram.h"
#include "configurator/shell/Launcher.h"
#include "configurator/shell/QtDelay.h"
#include "gui/SavePathDialog.h"
#include "configurator/shell/SettingsFile.h"
#include "configurator/shell/WindowSet.h"
#include "gui/WindowLanguage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

class QWidget;

namespace dravolt {

class MainWindow;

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

    // Windows.
    MainWindow* mainWindow() const { return main_; }
    WindowSet& windows() { return windows_; }
    QWidget* window(WindowId id) const { return windows_.window(id); }
    template <class W> W* window() const { return windows_.window<W>(); }

    // Main-window services for the other windows.
    int slaveAddressField() const;
    void setSlaveAddressField(int address);
    void setFirmwareVersion(double version);
    QTimer* drvInfoTimer() const;
    int drvInfoIntervalMs() const { return options_.drvInfoIntervalMs; }
    // ReadAllPara of the parameter transfers, for the motion-test refresh.
    TransferResult readAllParameters();
    // The window's step before showing (its row's), then shows it.
    void openWindow(WindowId id);

    // Settings.
    bool settingsChanged() const { return settings_.changed(); }
    // Stores an integer under [ComPort] (no-op without a settings file) and
    // marks the settings changed.
    void storeComSetting(ComKey key, int value);
    // The same for a text (ComNet); an empty one is stored only where the
    // file has the key.
    void storeComText(ComKey key, const QString& value);

    // The updater and the calculator: 0 while running, LaunchedProgram::kNotRunning, or a failure code.
    int updaterStatus() const { return updater_.status(); }
    int calculatorStatus() const { return calculator_.status(); }
    QString updaterProgram() const;

    // The shell's own timers (TimerPoll, CheckAppTimerCB), for watching their ticks.
    QTimer* pollTimer() { return &pollTimer_; }
    QTimer* checkAppTimer() { return &checkAppTimer_; }

    // What the main window reports to panelCB.
    enum class PanelEvent { Close, Resized };

public slots:
    void TimerPoll();
    void ClearCONSOLE();
    // The status poll stopped on a failed read, the link still open: which
    // drive did not answer where, what to check, and how to poll again.
    void sayPollPaused(dravolt::ModbusResult result);

private slots:
    void panelCB(PanelEvent event);
    // A button of the main window's row: openWindow with the wait cursor.
    void SubFucCB(WindowId window);
    void DownloadDsp();
    void loadcalc();
    void OpenDrvHelp();
    void MenuIniChange(int code);
    void CheckAppTimerCB();
    // "Save log...": the console's lines, oldest first, to a file the user
    // chooses, written whole or not at all.
    void SaveLog();

private:
    // Layout of the main window (start-up and every resize).
    void layoutMainWindow();
    void showWindow(QWidget* w);
    // Parent of the windows placed inside the main window.
    QWidget* childArea() const;
    QString workFile(const QString& name) const;
    void popup(const QString& title, const QString& text);
    // Settings exit hook: writes the file when it changed, drops the object.
    void exitHook();

    void createChildWindows();
    // True when the file had a [Language] section, whose language is then applied.
    bool loadSettings();
    void applyLanguage(int code, const std::string& error);
    void prepareMainWindow();
    void connectMainWindow();
    // The communication setup's port as a user types it (a network port as
    // typed, else its number); empty when none is chosen.
    QString setupPortText();
    // False when the program could not be started (the error box was shown).
    bool launch(LaunchedProgram& launched, const QString& program, const QStringList& arguments = {});

    Options options_;
    GuiConsole console_;
    QtDelay delay_;
    DriveLink link_;
    ParamTable paramTable_{link_.image()};
    ParamTransfer paramTransfer_{link_, paramTable_};
    Launcher launcher_;
    LaunchedProgram updater_{launcher_};
    LaunchedProgram calculator_{launcher_};
    SettingsFile settings_;
    QTranslator translator_;      // DravoltConfig_ENUS.lwl
    ChineseTranslators chinese_;  // Dravolt_ZHCN.lwl and Qt's own
    bool translatorInstalled_ = false;
    Language language_ = Language::English;  // the windows' language for this run
    QTimer pollTimer_;                       // TimerPoll
    QTimer checkAppTimer_;                   // CheckAppTimerCB

    MainWindow* main_ = nullptr;
    WindowSet windows_;
};

}  // namespace dravolt
