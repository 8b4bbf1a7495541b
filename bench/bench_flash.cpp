// A whole programming run (the updater's steps, as `dravolt flash` runs
// them) of a 30 KB image against dravolt-sim on a pty, divided by its floor.
//
// The floor is what the run cannot go below: the fixed pauses of the entry,
// the erase and the pages, plus the bytes on the wire. Two series:
// - on the plain pty, whose bytes cost next to nothing, the ratio is taken
//   against the pauses alone (the time on this line), and the wire time at
//   the configured baud rates is printed beside it;
// - on the simulator's timed line (--wire) at 115200 baud, where every byte
//   costs its wire time, the ratio is taken against the pauses plus the wire
//   time of every byte both ways.
//
//   bench_flash DRAVOLT_SIM LOADER.hex [RUNS]

#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/SerialPort.h"
#include "core/bsl/ProgrammingRun.h"
#include "bench/BenchSimulator.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dravolt;
using bench::Simulator;
using bench::startSimulator;
using bench::writeImage;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kImageBytes = 30 * 1024;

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
    Clock::time_point lastActivity() const override { return inner_->lastActivity(); }
    SerialSettings settings() const override { return inner_->settings(); }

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

// Runs of the image against one simulator: their times, the pauses and the
// bytes of the last good run, and how many failed.
struct Series {
    std::vector<double> seconds;
    double pauses = 0;
    WireCount wire;
    int failed = 0;
    std::vector<double> lineFloor;  // run time / the line model's time, per run
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

Series runSeries(const char* simulator, bool wire, const char* loader, const std::string& image, int driveBaud,
                 int bootBaud, int runs) {
    Series series;
    Simulator sim = startSimulator(simulator, wire ? std::vector<std::string>{"--wire"} : std::vector<std::string>{});
    if (sim.device.empty()) {
        std::fprintf(stderr, "bench_flash: %s gave no ready line\n", simulator);
        series.failed = runs;
        return series;
    }
    for (int run = 0; run < runs; ++run) {
        bsl::RunSettings settings;
        settings.driveBaud = driveBaud;
        settings.bootBaud = bootBaud;
        settings.firmwarePath = image;
        settings.loaderPath = loader;
        WireCount count;
        bsl::PortOpener opener = [&](int baud, std::string& error) -> std::unique_ptr<SerialPort> {
            SerialSettings line;
            line.baud = baud;
            auto port = openSerialPort(sim.device, line, error);
            if (!port)
                return nullptr;
            return std::make_unique<CountingPort>(std::move(port), line, count);
        };
        NullConsole console;
        SummingDelay delay(count.model);
        bsl::RunObserver observer;
        bsl::ProgrammingRun programming(settings, opener, console, delay, observer);
        std::atomic<bool> flag{true};
        const auto start = Clock::now();
        const bool ok = programming.runToFinish(flag);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "bench_flash: run %d failed: %s\n", run + 1, programming.failureLine().c_str());
            ++series.failed;
            continue;
        }
        series.pauses = delay.total;
        series.wire = count;
        series.seconds.push_back(seconds);
        const double floor = wire ? delay.total + count.seconds : delay.total;
        std::printf("%s run %d: %.3f s, fixed pauses %.3f s, wire %.3f s, ratio %.4f\n", wire ? "timed line" : "pty",
                    run + 1, seconds, delay.total, count.seconds, seconds / floor);
        if (wire)
            series.lineFloor.push_back(seconds / count.model.now);
    }
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    return series;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_flash DRAVOLT_SIM LOADER.hex [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string image = writeImage(kImageBytes);

    constexpr int kPtyDrive = 38400, kPtyBoot = 115200, kWireBaud = 115200;
    const Series pty = runSeries(argv[1], false, argv[2], image, kPtyDrive, kPtyBoot, runs);
    const Series timed = runSeries(argv[1], true, argv[2], image, kWireBaud, kWireBaud, runs);
    std::remove(image.c_str());

    if (!pty.seconds.empty()) {
        std::printf("\n30 KB image on the pty, %d of %d runs; drive %d baud, bootstrap %d baud\n",
                    int(pty.seconds.size()), runs, kPtyDrive, kPtyBoot);
        std::printf("  floor on this pty (no baud rate): fixed pauses      %.3f s\n", pty.pauses);
        std::printf("  wire time of the %ld bytes at the configured bauds %.3f s\n", pty.wire.bytes, pty.wire.seconds);
        std::printf("  floor of a real line: pauses + wire               %.3f s\n", pty.pauses + pty.wire.seconds);
        std::printf("ratio (median run time / floor on this pty): %.4f  (target <= 1.05)\n",
                    Series::median(pty.seconds) / pty.pauses);
    }
    if (!timed.seconds.empty()) {
        const double floor = timed.pauses + timed.wire.seconds;
        std::printf("\n30 KB image on the timed line (--wire), %d of %d runs; %d baud both ways\n",
                    int(timed.seconds.size()), runs, kWireBaud);
        std::printf("  fixed pauses                                      %.3f s\n", timed.pauses);
        std::printf("  wire time of the %ld bytes, both ways           %.3f s\n", timed.wire.bytes, timed.wire.seconds);
        std::printf("  floor: pauses + wire                              %.3f s\n", floor);
        std::printf("ratio (median run time / floor on the timed line): %.4f  (target <= 1.03)\n",
                    Series::median(timed.seconds) / floor);
        std::printf(
            "  pauses run while the bytes before them are on the wire: a line\n"
            "  whose drive answers at once needs                  %.3f s\n",
            timed.wire.model.now);
        std::printf("ratio (median run time / that line's time): %.4f\n", Series::median(timed.lineFloor));
    }
    return pty.failed || timed.failed || pty.seconds.empty() || timed.seconds.empty() ? 1 : 0;
}
