#pragma once
// Communication setup: the serial settings, the connect control that opens
// and closes the link, and a console-clearing button.

#include "configurator/shell/Localizable.h"
#include "ui_CommSetup.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace dravolt {

class Configurator;
class DriveScan;

class CommSetupWindow : public QWidget, public Localizable {
    Q_OBJECT
public:
    CommSetupWindow(Configurator& app, QWidget* parent);
    ~CommSetupWindow() override;
    void retranslate() override;

    // The fields' values as they would be used for the next open.
    int portNumber() const;
    int baudRate() const;
    int stopBits() const;
    int parity() const;
    int timeoutMs() const;
    bool adapterEcho() const;
    int retries() const;
    // Filled from the settings file.
    void setPortNumber(int number);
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
    void IniChange(const char* key);
    void ExitP_CONNECT();
    void P_SetupCntCallback();
    void ClearConsloe();
    // "Find drive": searches the chosen port for a drive at every usual baud
    // rate and slave address, one probe per timer tick so the window stays
    // alive; a drive found fills the baud rate and the main window's slave
    // address. Pressed again while searching, it stops the search.
    void FindDriveCB();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openLink();
    void closeLink();
    void scanStep();
    void endScan(const QString& status);
    void updateFindDrive();

    Configurator& app_;
    std::unique_ptr<DriveScan> scan_;
    QTimer scanTimer_;
};

}  // namespace dravolt
