// A whole programming run (the updater's steps, as `dravolt flash` runs
// them) of a 30 KB image against dravolt-sim on a pty, divided by its floor.
//
// The floor is what the run cannot go below: the fixed pauses of the entry,
// the erase and the pages, plus the bytes on the wire. A pty has no baud
// rate, so its bytes cost next to nothing here: the ratio is taken against
// the pauses alone (the time on this line), and the wire time at the
// configured baud rates is printed beside it, as the floor of a real line.
//
//   bench_flash DRAVOLT_SIM LOADER.hex [RUNS]

#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/SerialPort.h"
#include "updater/bsl/ProgrammingRun.h"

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
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

constexpr int kDriveBaud = 38400;
constexpr int kBootBaud = 115200;
constexpr uint32_t kImageBytes = 30 * 1024;
constexpr double kBitsPerByte = 10;  // start, 8 data, stop

class NullConsole final : public Console {
public:
    void line(const std::string&) override {}
};

// Sleeps like the real runs and adds up what was asked for.
class SummingDelay final : public Delay {
public:
    void pause(double seconds) override {
        total += seconds;
        sleeper_.pause(seconds);
    }
    void pauseWithEvents(double seconds) override { pause(seconds); }
    double total = 0;

private:
    SleepDelay sleeper_;
};

// Counts the bytes each way, per baud rate of the opened port.
struct WireCount {
    double seconds = 0;  // at the configured baud rates
    long bytes = 0;
};

class CountingPort final : public SerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> inner, int baud, WireCount& count)
        : inner_(std::move(inner)), baud_(baud), count_(count) {}
    int write(const uint8_t* data, std::size_t n) override { return counted(inner_->write(data, n)); }
    int read(uint8_t* buffer, std::size_t n) override { return counted(inner_->read(buffer, n)); }
    void setTimeout(double s) override { inner_->setTimeout(s); }
    void flushInput() override { inner_->flushInput(); }
    void flushOutput() override { inner_->flushOutput(); }

private:
    int counted(int n) {
        if (n > 0) {
            count_.bytes += n;
            count_.seconds += n * kBitsPerByte / baud_;
        }
        return n;
    }
    std::unique_ptr<SerialPort> inner_;
    int baud_;
    WireCount& count_;
};

struct Simulator {
    pid_t pid = -1;
    std::string device;
};

// Starts the simulator and waits for its "ready DEVICE" line.
Simulator startSimulator(const char* program) {
    Simulator sim;
    int out[2];
    if (::pipe(out) != 0)
        return sim;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&sim.pid, program, &actions, nullptr, argv, environ) != 0)
        sim.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (sim.pid > 0 && ::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("ready ", 0) == 0) {
            sim.device = line.substr(6);
            break;
        }
        line.clear();
    }
    // The simulator writes one line per control command only: none come.
    ::close(out[0]);
    return sim;
}

std::string writeImage() {
    char path[] = "/tmp/bench_flash_XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    ::close(fd);
    std::ofstream file(path);
    file << ":020000041000EA\n";
    uint32_t state = 0x1234567;
    for (uint32_t at = 0; at < kImageBytes; at += 16) {
        const uint32_t address = 0x1000 + at;
        unsigned sum = 16 + (address >> 8 & 0xFF) + (address & 0xFF);
        char text[16];
        std::snprintf(text, sizeof text, ":10%04X00", address & 0xFFFF);
        file << text;
        for (int i = 0; i < 16; ++i) {
            state = state * 1103515245u + 12345u;
            unsigned byte = state >> 24;
            sum += byte;
            std::snprintf(text, sizeof text, "%02X", byte);
            file << text;
        }
        std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        file << text;
    }
    file << ":00000001FF\n";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_flash DRAVOLT_SIM LOADER.hex [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    Simulator sim = startSimulator(argv[1]);
    if (sim.device.empty()) {
        std::fprintf(stderr, "bench_flash: %s gave no ready line\n", argv[1]);
        return 1;
    }
    const std::string image = writeImage();

    std::vector<double> ratios;
    double pauses = 0;
    WireCount wire;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        bsl::RunSettings settings;
        settings.driveBaud = kDriveBaud;
        settings.bootBaud = kBootBaud;
        settings.firmwarePath = image;
        settings.loaderPath = argv[2];
        WireCount count;
        bsl::PortOpener opener = [&](int baud, std::string& error) -> std::unique_ptr<SerialPort> {
            SerialSettings line;
            line.baud = baud;
            auto port = openSerialPort(sim.device, line, error);
            if (!port)
                return nullptr;
            return std::make_unique<CountingPort>(std::move(port), baud, count);
        };
        NullConsole console;
        SummingDelay delay;
        bsl::RunObserver observer;
        bsl::ProgrammingRun programming(settings, opener, console, delay, observer);
        std::atomic<bool> flag{true};
        const auto start = Clock::now();
        const bool ok = programming.runToFinish(flag);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "bench_flash: run %d failed: %s\n", run + 1, programming.failureLine().c_str());
            ++failed;
            continue;
        }
        pauses = delay.total;
        wire = count;
        ratios.push_back(seconds / delay.total);
        std::printf("run %d: %.3f s, fixed pauses %.3f s, ratio %.4f\n", run + 1, seconds, delay.total,
                    seconds / delay.total);
    }
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    std::remove(image.c_str());
    if (ratios.empty())
        return 1;

    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("\n30 KB image, %d of %d runs; drive %d baud, bootstrap %d baud\n", int(ratios.size()), runs,
                kDriveBaud, kBootBaud);
    std::printf("  floor on this pty (no baud rate): fixed pauses      %.3f s\n", pauses);
    std::printf("  wire time of the %ld bytes at the configured bauds %.3f s\n", wire.bytes, wire.seconds);
    std::printf("  floor of a real line: pauses + wire               %.3f s\n", pauses + wire.seconds);
    std::printf("ratio (median run time / floor on this pty): %.4f  (target <= 1.05)\n", median);
    return failed ? 1 : 0;
}
