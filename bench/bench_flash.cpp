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
#include "bench/FlashFloor.h"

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
using bench::WireCount;
using bench::writeImage;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kImageBytes = 30 * 1024;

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
        const bench::TimedRun timed =
            bench::timeProgrammingRun([&sim](const SerialSettings& line,
                                             std::string& error) { return openSerialPort(sim.device, line, error); },
                                      driveBaud, bootBaud, image, loader);
        const double seconds = timed.seconds;
        if (!timed.ok) {
            std::fprintf(stderr, "bench_flash: run %d failed: %s\n", run + 1, timed.failure.c_str());
            ++series.failed;
            continue;
        }
        const WireCount& count = timed.wire;
        series.pauses = timed.pauses;
        series.wire = count;
        series.seconds.push_back(seconds);
        const double floor = wire ? timed.pauses + count.seconds : timed.pauses;
        std::printf("%s run %d: %.3f s, fixed pauses %.3f s, wire %.3f s, ratio %.4f\n", wire ? "timed line" : "pty",
                    run + 1, seconds, timed.pauses, count.seconds, seconds / floor);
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
