// A download of the parameters to dravolt-sim on its timed line at 115200
// baud, divided by its floor: per register written (all but the action
// registers, which a download skips) the pause after each write, the wire time of the request and its reply, and the
// silence between frames. The pause already keeps the silence, so a second ratio counts only the longer of the two: the
// stricter floor. What the emptied queue, the silence and the simulator's own wake-ups cost shows above 1.
// Then the same on the plain pty, against its pauses alone.

#include "bench/BenchSimulator.h"
#include "core/link/DriveLink.h"
#include "core/modbus/Modbus.h"
#include "core/params/ParamTransfer.h"
#include "platform/Delay.h"
#include "platform/serial/LineClock.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace dravolt;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kBaud = 115200;
constexpr int kRuns = 5;

class Silent final : public Console {
public:
    void line(const std::string&) override {}
};

// The median time of kRuns downloads on one simulator, started with
// `options`; negative when it did not start or a download failed.
double medianDownload(const char* simulator, const std::vector<std::string>& options, double& best) {
    bench::Simulator sim = bench::startSimulator(simulator, options);
    if (sim.device.empty()) {
        std::fprintf(stderr, "bench: the simulator did not start\n");
        return -1;
    }
    SerialSettings settings;
    settings.baud = kBaud;
    std::string error;
    auto port = openSerialPort(sim.device, settings, error);
    if (!port) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        ::kill(sim.pid, SIGTERM);
        return -1;
    }
    port->setTimeout(0.1);
    Silent console;
    SleepDelay delay;
    // The link's image starts with the map's start values: what is downloaded.
    DriveLink link(console, delay);
    link.master().openLink(std::move(port), 0);
    ParamTable table(link.image());
    ParamTransfer transfer(link, table);
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (transfer.DownloadAllPara() != TransferResult::Done) {
            std::fprintf(stderr, "bench: the download failed\n");
            ::kill(sim.pid, SIGTERM);
            return -1;
        }
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    ::kill(sim.pid, SIGTERM);
    std::sort(seconds.begin(), seconds.end());
    best = seconds[0];
    return seconds[kRuns / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_download DRAVOLT-SIM\n");
        return 2;
    }
    SerialSettings settings;
    settings.baud = kBaud;
    using Seconds = std::chrono::duration<double>;
    const std::size_t writes = kParamCount - kActionRegisters.size();
    const double wire = Seconds(wireTime(2 * kRequestSize, settings)).count();
    const double silence = Seconds(frameSilence(settings)).count();
    const double floor = (kDownloadGapSeconds + wire + silence) * static_cast<double>(writes);
    const double strictFloor = (std::max(kDownloadGapSeconds, silence) + wire) * static_cast<double>(writes);
    double best = 0;
    const double median = medianDownload(argv[1], {"--wire", "--noise", "0"}, best);
    if (median < 0)
        return 1;
    std::printf(
        "download of %zu registers (%zu written) at %d baud on the timed line: median %.1f ms (best %.1f ms)\n"
        "floor (pauses + wire + silence) %.1f ms: ratio %.3f\n"
        "stricter floor (pauses covering the silence, + wire) %.1f ms: ratio %.3f\n",
        kParamCount, writes, kBaud, median * 1000, best * 1000, floor * 1000, median / floor, strictFloor * 1000,
        median / strictFloor);
    // On the pty a byte costs nothing: the floor is the pauses alone.
    const double pauses = kDownloadGapSeconds * static_cast<double>(writes);
    const double onPty = medianDownload(argv[1], {"--noise", "0"}, best);
    if (onPty < 0)
        return 1;
    std::printf("on the pty: median %.1f ms (best %.1f ms), floor (pauses) %.1f ms: ratio %.3f\n", onPty * 1000,
                best * 1000, pauses * 1000, onPty / pauses);
    return 0;
}
