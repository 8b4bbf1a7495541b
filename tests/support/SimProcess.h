#pragma once
// Test fixture: one dravolt-sim process (path from DRAVOLT_SIM) on its own
// pty. The constructor starts it and waits for its "ready DEVICE" line; the
// destructor ends it by its process id.
//
//     SimProcess sim({"--slave", "3"});
//     QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
//     openSerialPort(sim.device(), ...);
//     QCOMPARE(sim.command("fault bad-crc"), QString("ok"));

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // True once the simulator printed its ready line.
    bool isReady() const { return ready_; }
    // Why it is not ready (or why the last command got no reply).
    QString errorText() const { return error_; }
    // The pty device the host opens.
    std::string device() const { return device_.toStdString(); }
    QString deviceName() const { return device_; }
    qint64 pid() const { return process_.processId(); }

    // Sends one control line and returns the line that answers it ("ok", a
    // value, "error ..."); an empty string when the simulator ended instead.
    QString command(const QString& line);
    // Reads a register through the control line; -1 when that failed.
    int get(int reg);

    // Waits for the process to end by itself (after "quit"); its exit code, or -1.
    int waitForExit();

    QProcess& process() { return process_; }

private:
    QString readLine();

    QProcess process_;
    QString device_;
    QString error_;
    bool ready_ = false;
};
