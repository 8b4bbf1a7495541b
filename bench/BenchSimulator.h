#pragma once
// What the benchmarks share: a dravolt-sim process started for them, and a
// firmware image of random bytes in a temporary HEX file.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

struct Simulator {
    pid_t pid = -1;
    std::string device;
};

// Starts the simulator with `options` and waits for its "ready DEVICE" line.
inline Simulator startSimulator(const char* program, const std::vector<std::string>& options) {
    Simulator sim;
    int out[2];
    if (::pipe(out) != 0)
        return sim;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& option : options)
        argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&sim.pid, program, &actions, nullptr, argv.data(), environ) != 0)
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

inline std::string writeImage(uint32_t imageBytes) {
    char path[] = "/tmp/bench_flash_XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    ::close(fd);
    std::ofstream file(path);
    file << ":020000041000EA\n";
    uint32_t state = 0x1234567;
    for (uint32_t at = 0; at < imageBytes; at += 16) {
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

// Runs dravolt with `words` after its name, stdout to /dev/null; its seconds,
// or a negative value when it did not succeed.
inline double timedDravolt(const char* dravolt, const std::vector<std::string>& words) {
    std::vector<std::string> all{dravolt};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : all)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, dravolt, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace bench
