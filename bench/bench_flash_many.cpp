// `dravolt flash` on eight simulated drives at once against the same run on
// one: the runs are made of fixed pauses and waits on their own lines, so
// eight should take hardly longer than one (aim: a ratio of at most 1.1).
// The drives sit on the simulator's timed line, where bytes cost their wire
// time at 115200 baud.
//
//   bench_flash_many DRAVOLT DRAVOLT_SIM LOADER.hex [DRIVES]

#include "bench/BenchSimulator.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace {

constexpr uint32_t kImageBytes = 30 * 1024;

// Runs dravolt flash on the ports; its seconds, or a negative value when it failed.
double timedFlash(const char* dravolt, const std::vector<std::string>& ports, const std::string& image,
                  const char* loader) {
    std::vector<std::string> words;
    for (const auto& port : ports) {
        words.push_back("--port");
        words.push_back(port);
    }
    for (const char* word : {"--baud", "115200", "flash"})
        words.push_back(word);
    words.push_back(image);
    words.push_back("--loader");
    words.push_back(loader);
    return bench::timedDravolt(dravolt, words);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_flash_many DRAVOLT DRAVOLT_SIM LOADER.hex [DRIVES]\n");
        return 2;
    }
    const int drives = argc > 4 ? std::max(2, std::atoi(argv[4])) : 8;
    const std::string image = bench::writeImage(kImageBytes);
    std::vector<bench::Simulator> sims;
    std::vector<std::string> ports;
    for (int i = 0; i < drives; ++i) {
        sims.push_back(bench::startSimulator(argv[2], {"--wire"}));
        ports.push_back(sims.back().device);
    }
    int result = 0;
    if (std::any_of(ports.begin(), ports.end(), [](const std::string& port) { return port.empty(); })) {
        std::fprintf(stderr, "bench_flash_many: a simulator gave no ready line\n");
        result = 1;
    } else {
        const double one = timedFlash(argv[1], {ports[0]}, image, argv[3]);
        // The first drive's flash is programmed already; a second run programs it again.
        const double many = timedFlash(argv[1], ports, image, argv[3]);
        if (one <= 0 || many <= 0) {
            std::fprintf(stderr, "bench_flash_many: a run failed\n");
            result = 1;
        } else {
            std::printf("one drive %.2f s, %d drives at once %.2f s, ratio %.3f (aim <= 1.1)\n", one, drives, many,
                        many / one);
        }
    }
    for (const auto& sim : sims)
        if (sim.pid > 0) {
            ::kill(sim.pid, SIGTERM);
            ::waitpid(sim.pid, nullptr, 0);
        }
    std::remove(image.c_str());
    return result;
}
