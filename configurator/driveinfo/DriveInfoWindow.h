#pragma once
// Drive-information window: the drive's alarms, I/O bits, bus voltage,
// speed, pulse counters and microstep, refreshed by GetDrvInfo at each tick
// of the window's own poll timer.

#include "core/motion/DriveInfo.h"
#include "configurator/shell/Localizable.h"

#include <QTimer>
#include <QFrame>
#include <array>
#include <memory>

class QLabel;

namespace Ui {
class DriveInfoWindow;
}

class DriveInfoWindow : public QFrame, public dravolt::Localizable {
    Q_OBJECT
public:
    explicit DriveInfoWindow(dravolt::DriveLink& link, QWidget* parent = nullptr);
    ~DriveInfoWindow() override;

    // The poll: every tick runs GetDrvInfo. The shell starts it ("Status",
    // the main window's layout); GetDrvInfo stops it when a poll fails,
    // closeDrvInfo when the window is closed.
    void setPollInterval(int ms) { pollTimer_.setInterval(ms); }
    void startPolling() { pollTimer_.start(); }
    void stopPolling() { pollTimer_.stop(); }
    // The poll's timer, for those who watch its ticks.
    QTimer* pollTimer() { return &pollTimer_; }

    // The lamp's state, for tests and tooltips.
    static bool isLit(const QLabel* lamp);
    // While the link is closed the values and lamps show what the drive did
    // when last read, not what it does: they are dimmed, from the moment the
    // link is found closed until the next good poll.
    bool isStale() const;
    // Dims the indicators when the link is closed (the main window's link
    // timer asks, for a poll that is off); an open link changes nothing.
    void showLinkState();

    void retranslate() override;

signals:
    // A poll succeeded: what it read (the plot window takes it).
    void statusRead(const dravolt::DriveStatus& status);
    // The "Plot" button.
    void plotRequested();
    // A poll's read failed with the link still open, and the poll has stopped.
    void pollFailed(dravolt::ModbusResult result);

public slots:
    // One poll: registers 0..25 into the image, then every indicator.
    void GetDrvInfo();
    void closeDrvInfo();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The form's lamps in the order of kAlarmBits and kInputNames.
    std::array<QLabel*, dravolt::kAlarmBits.size()> alarmLamps() const;
    std::array<QLabel*, dravolt::kInputNames.size()> inputLamps() const;
    void showStatus(const dravolt::DriveStatus& s);
    void setStale(bool stale);

    std::unique_ptr<Ui::DriveInfoWindow> ui;
    dravolt::DriveLink& link_;
    QTimer pollTimer_;
};
