#pragma once
// A DriveLink and a ParamTransfer on a dravolt-sim pty, for the tests of
// the parameter transfers. The delay records the pauses instead of sleeping
// (the 10 ms gaps of a download, the 2 s after a drive command). The port's
// time-out is generous, not the configurator's 0.1 s: these tests run under
// the sanitizers with two jobs on two cores, and a reply merely awaited must
// not turn into a time-out there. Only silent drives pay it.

#include "core/params/ParamTransfer.h"
#include "core/link/DriveLink.h"
#include "core/link/LinkSettings.h"
#include "tests/support/SimProcess.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace paramtest {

constexpr double kTimeout = 1.0;

struct TransferLink {
    dravolt::RecordingConsole console;
    dravolt::RecordingDelay delay;
    dravolt::DriveLink drive{console, delay};
    dravolt::ModbusMaster& master = drive.master();
    dravolt::ParamTable table{drive.image()};
    dravolt::ParamTransfer transfer{drive, table};
    std::string error;

    bool open(const std::string& device) {
        dravolt::LinkSettings settings;
        settings.port = device;
        settings.timeoutSeconds = kTimeout;
        if (dravolt::LinkOpened opened; !dravolt::openMasterLink(master, settings, opened, error))
            return false;
        // As after the configurator's connect, a read shows the link that the
        // adapter does not echo, so that a write's reply is taken; its lines
        // are no test's.
        master.Modbus03Read(1, 0, 1);
        console.lines.clear();
        return true;
    }

    // The request lines of the console, oldest first, without their time stamps.
    QStringList requests() const {
        QStringList frames;
        for (const auto& line : console.lines) {
            auto at = line.find("TX:");
            if (at != std::string::npos)
                frames << QString::fromStdString(line.substr(at));
        }
        return frames;
    }
    // The console lines that are not traffic, oldest first.
    QStringList messages() const {
        QStringList texts;
        for (const auto& line : console.lines)
            if (line.find("TX:") == std::string::npos && line.find("RX:") == std::string::npos)
                texts << QString::fromStdString(line);
        return texts;
    }
};

// Records the progress pop-up and runs a step when the bar moves (to flip
// the simulator's faults between two transactions).
struct ProgressLog final : dravolt::ProgressObserver {
    void begin() override { events << "begin"; }
    void setPercent(double percent) override {
        percents << percent;
        if (onPercent)
            onPercent(percent);
    }
    void end() override { events << "end"; }
    QStringList events;
    QList<double> percents;
    std::function<void(double)> onPercent;
};

// "TX:01 06 00 53 FF FE ..." for a write of `value` to `reg` at slave 1.
inline QString writeFrame(int reg, int value) {
    auto frame = dravolt::BuildRequest(1, dravolt::kFnWriteSingle, static_cast<uint16_t>(reg),
                                       static_cast<uint16_t>(value));
    return QString::fromStdString(dravolt::FormatFrameHex("TX:", frame.data(), frame.size()));
}

}  // namespace paramtest
