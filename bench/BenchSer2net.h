#pragma once
// Debian's ser2net started for a benchmark: one accepter on a free port of
// 127.0.0.1 in front of a device, started with a generated configuration,
// awaited until it listens, ended by its process id.

#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {

struct Ser2netServer {
    pid_t pid = -1;
    int port = 0;
    std::string config;

    Ser2netServer() = default;
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;
    ~Ser2netServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!config.empty())
            std::remove(config.c_str());
    }
};

// Whether /proc/net/tcp lists a socket listening (state 0A) on 127.0.0.1:port.
inline bool listensOn(int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address == local && state == "0A")
            return true;
    }
    return false;
}

// `accepter` is ser2net's: "telnet(rfc2217),tcp" or "tcp". Without
// `charDelay`, ser2net hands on what it reads from the line at once instead
// of waiting for a pause of two characters (20 ms at most) to fill a packet.
// False when it does not come up.
inline bool startSer2net(Ser2netServer& server, const std::string& accepter, const std::string& device,
                         bool charDelay = true) {
    server.port = freeLoopbackPort();
    // ser2net reads YAML from a file named .yaml only.
    char path[] = "/tmp/bench_ser2net_XXXXXX.yaml";
    const int fd = ::mkstemps(path, 5);
    if (fd < 0 || server.port == 0)
        return false;
    ::close(fd);
    server.config = path;
    std::ofstream(path) << "connection: &bench\n  accepter: " << accepter << ",127.0.0.1," << server.port
                        << "\n  connector: serialdev," << device << ",38400n81,local\n"
                        << (charDelay ? "" : "  options:\n    chardelay: false\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("ser2net"),
                    const_cast<char*>("-n"),
                    const_cast<char*>("-d"),
                    const_cast<char*>("-c"),
                    path,
                    nullptr};
    bool started = false;
    for (const char* program : {"/usr/sbin/ser2net", "/usr/bin/ser2net"})
        if (!started && ::access(program, X_OK) == 0)
            started = posix_spawn(&server.pid, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        server.pid = -1;
        return false;
    }
    for (int waited = 0; waited < 10000; waited += 5) {
        if (listensOn(server.port))
            return true;
        if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid) {
            server.pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace bench
