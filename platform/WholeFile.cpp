#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravolt {

namespace {

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const uint8_t* data, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        error = "no file chosen";
        return false;
    }
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // A fresh name beside the target, created exclusively, with the
    // permissions of any new file.
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                          std::to_string(attempt) + ".tmp"))
                   .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = errnoText(path);
        return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat old {};
    bool written = (::stat(path.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
                   writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    if (!written)
        error = errnoText(path);
    if (::close(fd) != 0 && written) {
        written = false;
        error = errnoText(path);
    }
    if (written) {
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) {
            written = false;
            error = path + ": " + ec.message();
        }
    }
    if (!written) {
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    return written;
}

AppendFileConsole::~AppendFileConsole() {
    if (file_)
        std::fclose(file_);
}

bool AppendFileConsole::open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        error = errnoText(path);
        return false;
    }
    if (file_)
        std::fclose(file_);
    file_ = file;
    return true;
}

void AppendFileConsole::line(const std::string& text) {
    if (!file_)
        return;
    // One write per line, so that lines of two runs appending to the same
    // file do not interleave within a line.
    const std::string whole = text + '\n';
    std::fwrite(whole.data(), 1, whole.size(), file_);
    std::fflush(file_);
}

}  // namespace dravolt
