#pragma once
// Communication setup: the serial settings, the connect control that opens
// and closes the link, and a console-clearing button. It works on the link
// and the console it is given; what the rest of the program does about it
// (the settings file, the slave-address field, the motion-test window, the
// console box) it says through signals.

#include "configurator/shell/Localizable.h"
#include "core/link/PortChoice.h"
#include "gui/PortField.h"
#include "core/settings/SettingsKeys.h"
#include "ui_CommSetup.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace dravolt {

class Console;
class DriveScan;
class ModbusMaster;

class CommSetupWindow : public QWidget, public Localizable {
    Q_OBJECT
public:
    CommSetupWindow(ModbusMaster& master, Console& console, QWidget* parent);
    ~CommSetupWindow() override;
    void retranslate() override;

    // The fields' values as they would be used for the next open.
    int portNumber() const;
    // The port field's network port ("tcp:HOST:PORT", "rfc2217:HOST:PORT"),
    // empty when it names a serial port.
    QString networkPort() const;
    // The port the next open uses: the network port, else the port number.
    PortChoice portChoice() const;
    // The kind of the open port while the link is open, else of the field's
    // (None: a serial port).
    NetworkKind shownPortKind() const;
    // The kind of the port the link opened last.
    NetworkKind openedPortKind() const { return openKind_; }
    int baudRate() const;
    int stopBits() const;
    int parity() const;
    int timeoutMs() const;
    bool adapterEcho() const;
    int retries() const;
    // Filled from the settings file.
    void setPortNumber(int number);
    // A network port from the settings file: shown in the field and listed.
    void setNetworkPort(const QString& port);
    void setBaudRate(int baud);
    void setStopBits(int bits);
    void setParity(int code);
    void setTimeoutMs(int ms);
    void setAdapterEcho(bool on);
    void setRetries(int retries);
    // Refills the port list with the ports present now, keeping the field.
    void refreshPortList();

    // The connect control's on/off state.
    void setConnected(bool on);
    bool connectedShown() const;
    bool scanning() const { return scan_ != nullptr; }

    Ui::CommSetup ui;

public slots:
    void ModbusRTUCnt();
    void IniChange(ComKey key);
    void ExitP_CONNECT();
    void P_SetupCntCallback();
    void ClearConsloe();
    // "Find drive": searches the chosen port for a drive at every usual baud
    // rate and slave address, one probe per timer tick so the window stays
    // alive; a drive found fills the baud rate and the main window's slave
    // address. Pressed again while searching, it stops the search.
    void FindDriveCB();

signals:
    // A field changed: its settings-file key and value.
    void settingChanged(ComKey key, int value);
    // The same for a key that holds text (ComNet).
    void textSettingChanged(ComKey key, const QString& value);
    // The search found a drive at this slave address.
    void driveFound(int slave);
    // The link is open, before the port gets its configured time-out: the
    // first parameter read runs now.
    void linkOpened();
    void clearConsoleRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openLink();
    void closeLink();
    void scanStep();
    void endScan(const QString& status);
    void updateFindDrive();
    void portCommitted();
    void showPortKind();
    static QString durationText(double seconds);
    void showScanLine(QLabel* line, const QString& text);

    ModbusMaster& master_;
    Console& console_;
    std::unique_ptr<DriveScan> scan_;
    QTimer scanTimer_;
    QElapsedTimer scanClock_;      // since the search began
    bool scanNoticeSaid_ = false;  // the search's notice about its port is said once
    std::unique_ptr<PortField> portField_;
    NetworkKind openKind_ = NetworkKind::None;
};

}  // namespace dravolt
