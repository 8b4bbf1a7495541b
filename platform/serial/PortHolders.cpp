#include "platform/serial/PortHolders.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dravolt {

namespace fs = std::filesystem;

std::set<long> processesWithOpen(const fs::path& proc, const fs::path& target, long self) {
    std::set<long> pids;
    std::error_code ec;
    // The error_code forms throughout: a process that ends while it is
    // listed must not end the program that lists it.
    for (fs::directory_iterator process(proc, ec), end; !ec && process != end; process.increment(ec)) {
        const std::string name = process->path().filename().string();
        long pid = 0;
        const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || rest != name.data() + name.size() || pid <= 0 || pid == self)
            continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
             fd.increment(fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd->path(), linkError) == target && !linkError) {
                pids.insert(pid);
                break;
            }
        }
    }
    return pids;
}

std::string holdersOf(const std::string& device) {
    struct stat node {};
    if (::stat(device.c_str(), &node) != 0)
        return {};
    std::set<long> pids;
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF": the pid, then the file
    // as major:minor:inode (major and minor in hex). Waiters ("1: -> FLOCK ...") do not hold it.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(in >> number >> kind >> mode >> access >> pid >> file) || kind == "->")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 && major == ::major(node.st_dev) &&
            minor == ::minor(node.st_dev) && inode == node.st_ino)
            pids.insert(pid);
    }
    if (pids.empty()) {
        std::error_code ec;
        const fs::path target = fs::canonical(device, ec);
        if (!ec)
            pids = processesWithOpen("/proc", target, ::getpid());
    }
    std::string text;
    for (long pid : pids) {
        std::string name;
        std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
        text += (text.empty() ? "" : ", ") + (name.empty() ? "a program" : name) + " (pid " + std::to_string(pid) + ")";
    }
    return text;
}

}  // namespace dravolt
