// A station cycle (flash of a 30 KB image, download of the parameters, their
// read-back, the save to EEPROM) against the same steps run one by one with
// the command line (flash, params put --verify, save-eeprom): the station
// should cost hardly more than its parts (aim: a ratio of at most 1.02). Then
// the cycle on two ports at once against one (aim: at most 1.1). The drives
// sit on the simulator's timed line, where bytes cost their wire time at
// 115200 baud.
//
//   bench_station DRAVOLT DRAVOLT_SIM LOADER.hex

#include "bench/StationFiles.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace {

constexpr uint32_t kImageBytes = 30 * 1024;

std::vector<std::string> onPorts(const std::vector<std::string>& ports, const std::vector<std::string>& words) {
    std::vector<std::string> all;
    for (const auto& port : ports) {
        all.push_back("--port");
        all.push_back(port);
    }
    all.push_back("--baud");
    all.push_back("115200");
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_station DRAVOLT DRAVOLT_SIM LOADER.hex\n");
        return 2;
    }
    const char* dravolt = argv[1];
    const bench::StationFiles files("bench_station", kImageBytes, argv[3]);
    const std::string& image = files.image;
    const std::string& params = files.params;
    const std::string& recipe = files.recipe;
    const std::string& records = files.records;
    std::vector<bench::Simulator> sims;
    for (int i = 0; i < 2; ++i)
        sims.push_back(bench::startSimulator(argv[2], {"--wire"}));
    int result = 0;
    if (!files.made || sims[0].device.empty() || sims[1].device.empty()) {
        std::fprintf(stderr, "bench_station: no parameter file or a simulator gave no ready line\n");
        result = 1;
    } else {
        const std::vector<std::string> one{sims[0].device};
        const double flash = bench::timedDravolt(dravolt, onPorts(one, {"flash", image, "--loader", argv[3]}));
        const double put = bench::timedDravolt(dravolt, onPorts(one, {"params", "put", params, "--verify"}));
        const double save = bench::timedDravolt(dravolt, onPorts(one, {"save-eeprom"}));
        const std::vector<std::string> station{"station", recipe, "--once", "--records", records};
        const double cycle = bench::timedDravolt(dravolt, onPorts(one, station));
        const double two = bench::timedDravolt(dravolt, onPorts({sims[0].device, sims[1].device}, station));
        if (flash <= 0 || put <= 0 || save <= 0 || cycle <= 0 || two <= 0) {
            std::fprintf(stderr, "bench_station: a run failed\n");
            result = 1;
        } else {
            const double steps = flash + put + save;
            std::printf("steps one by one: flash %.2f s + params put --verify %.2f s + save-eeprom %.2f s = %.2f s\n",
                        flash, put, save, steps);
            std::printf("station cycle %.2f s, ratio %.3f (aim <= 1.02)\n", cycle, cycle / steps);
            std::printf("two ports at once %.2f s, ratio to one %.3f (aim <= 1.1)\n", two, two / cycle);
        }
    }
    for (const auto& sim : sims)
        if (sim.pid > 0) {
            ::kill(sim.pid, SIGTERM);
            ::waitpid(sim.pid, nullptr, 0);
        }
    return result;
}
