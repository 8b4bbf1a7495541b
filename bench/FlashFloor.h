#pragma once
// A programming run timed against its floor, for the benchmarks: the run's
// fixed pauses summed as they are slept, the bytes counted each way at the
// opened port's baud rate, and a model of a line whose drive answers at once.

#include "core/bsl/ProgrammingRun.h"
#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace bench {

using dravolt::Console;
using dravolt::Delay;
using dravolt::SerialPort;
using dravolt::SerialSettings;
using dravolt::SleepDelay;
using dravolt::wireTime;

class NullConsole final : public Console {
public:
    void line(const std::string&) override {}
};

// The run on a real line with a drive that answers at once: the time no
// run can beat. A pause runs while written bytes are still on the wire (the
// write returns at once), and a reply comes only after the request has
// arrived, at its own wire time.
struct LineModel {
    double now = 0;
    double lineFree = 0;  // when our last written byte has left
    void pause(double seconds) { now += seconds; }
    void written(double wire) { lineFree = std::max(now, lineFree) + wire; }
    void received(double wire) { now = std::max(now, lineFree) + wire; }
};

// Sleeps like the real runs and adds up what was asked for.
class SummingDelay final : public Delay {
public:
    explicit SummingDelay(LineModel& model) : model_(model) {}
    void pause(double seconds) override {
        total += seconds;
        model_.pause(seconds);
        sleeper_.pause(seconds);
    }
    void pauseWithEvents(double seconds) override { pause(seconds); }
    double total = 0;

private:
    LineModel& model_;
    SleepDelay sleeper_;
};

// Counts the bytes each way, per baud rate of the opened port.
struct WireCount {
    double seconds = 0;  // at the configured baud rates
    long bytes = 0;
    LineModel model;
};

class CountingPort final : public SerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> inner, const SerialSettings& line, WireCount& count)
        : inner_(std::move(inner)), line_(line), count_(count) {}
    int write(const uint8_t* data, std::size_t n) override {
        int done = inner_->write(data, n);
        count_.model.written(counted(done));
        return done;
    }
    int read(uint8_t* buffer, std::size_t n) override {
        int got = inner_->read(buffer, n);
        count_.model.received(counted(got));
        return got;
    }
    void setTimeout(double s) override { inner_->setTimeout(s); }
    double timeoutSeconds() const override { return inner_->timeoutSeconds(); }
    void flushInput() override { inner_->flushInput(); }
    void flushOutput() override { inner_->flushOutput(); }
    SerialPort::Clock::time_point lastActivity() const override { return inner_->lastActivity(); }
    SerialSettings settings() const override { return inner_->settings(); }
    dravolt::LineControl lineControl() const override { return inner_->lineControl(); }
    std::string notice() const override { return inner_->notice(); }

private:
    // The wire time of n bytes, added to the count.
    double counted(int n) {
        if (n <= 0)
            return 0;
        const double seconds = std::chrono::duration<double>(wireTime(std::size_t(n), line_)).count();
        count_.bytes += n;
        count_.seconds += seconds;
        return seconds;
    }
    std::unique_ptr<SerialPort> inner_;
    SerialSettings line_;
    WireCount& count_;
};

// One programming run of `image` through the ports `open` gives at each
// baud rate: its time, and the pauses and bytes it took.
struct TimedRun {
    bool ok = false;
    double seconds = 0;
    double pauses = 0;
    WireCount wire;
    std::string failure;
};

using LineOpener = std::function<std::unique_ptr<SerialPort>(const SerialSettings&, std::string&)>;

inline TimedRun timeProgrammingRun(const LineOpener& open, int driveBaud, int bootBaud, const std::string& image,
                                   const std::string& loader) {
    TimedRun timed;
    dravolt::bsl::RunSettings settings;
    settings.driveBaud = driveBaud;
    settings.bootBaud = bootBaud;
    settings.firmwarePath = image;
    settings.loaderPath = loader;
    dravolt::bsl::PortOpener opener = [&](int baud, std::string& error) -> std::unique_ptr<SerialPort> {
        SerialSettings line;
        line.baud = baud;
        auto port = open(line, error);
        if (!port)
            return nullptr;
        return std::make_unique<CountingPort>(std::move(port), line, timed.wire);
    };
    NullConsole console;
    SummingDelay delay(timed.wire.model);
    dravolt::bsl::RunObserver observer;
    dravolt::bsl::ProgrammingRun programming(settings, opener, console, delay, observer);
    std::atomic<bool> flag{true};
    const auto start = std::chrono::steady_clock::now();
    timed.ok = programming.runToFinish(flag);
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed.pauses = delay.total;
    if (!timed.ok)
        timed.failure = programming.failureLine();
    return timed;
}

}  // namespace bench
