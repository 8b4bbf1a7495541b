#pragma once
// A drive link on a simulator's pty, for window and end-to-end tests: the
// port opened as the configurator opens it, a console that keeps the lines
// and a delay that lets Qt run events during the bus guard's waits.

#include "core/link/DriveLink.h"
#include "core/link/LinkSettings.h"
#include "tests/support/SimProcess.h"
#include "tests/fakes/RecordingConsole.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

// Waits with Qt events running, as the configurator's waits do.
class EventDelay final : public dravolt::Delay {
public:
    void pause(double seconds) override { dravolt::SleepDelay().pause(seconds); }
    void pauseWithEvents(double seconds) override {
        ++withEvents;
        QDeadlineTimer until(static_cast<qint64>(seconds * 1000));
        while (!until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    int withEvents = 0;
};

struct SimLink {
    dravolt::RecordingConsole console;
    EventDelay delay;
    dravolt::DriveLink drive{console, delay};
    dravolt::ModbusMaster& master = drive.master();
    std::string error;

    // A generous time-out: replies are merely awaited here, on a loaded machine
    // (sanitizers, two jobs on two cores); only silent drives pay it.
    bool open(const SimProcess& sim, double timeout = 1.0) {
        dravolt::LinkSettings settings;
        settings.port = sim.device();
        settings.timeoutSeconds = timeout;
        if (dravolt::LinkOpened opened; !dravolt::openMasterLink(master, settings, opened, error))
            return false;
        // As the configurator's first status read does, a read teaches the
        // link that the adapter does not echo; its lines are no test's.
        master.Modbus03Read(1, 0, 1);
        console.lines.clear();
        return true;
    }

    // Values written to `reg` with function 6, in order, from the TX lines.
    QList<int> writesTo(int reg) const {
        static const QRegularExpression tx(
            QStringLiteral("TX:([0-9A-F]{2}) 06 ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) "));
        QList<int> values;
        for (const std::string& line : console.lines) {
            auto m = tx.match(QString::fromStdString(line));
            if (m.hasMatch() && (m.captured(2) + m.captured(3)).toInt(nullptr, 16) == reg)
                values << (m.captured(4) + m.captured(5)).toInt(nullptr, 16);
        }
        return values;
    }
    // Number of TX lines (requests sent).
    int requests() const {
        int n = 0;
        for (const std::string& line : console.lines)
            n += line.find("TX:") != std::string::npos;
        return n;
    }
};

// A simulator and a master linked to it: what a window test starts before
// each case and ends after it.
struct SimOnLink {
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<SimLink> link;

    // Empty when both are up, else what failed.
    QString startLinked(const QStringList& simArgs, double timeout = 1.0) {
        sim = std::make_unique<SimProcess>(simArgs);
        if (!sim->isReady())
            return sim->errorText();
        link = std::make_unique<SimLink>();
        if (!link->open(*sim, timeout))
            return QString::fromStdString(link->error);
        return {};
    }
    void stopLinked() {
        link.reset();
        sim.reset();
    }
};
