#include "platform/WholeFile.h"
#include "platform/WholeFileShared.h"

#include <cerrno>
#include <climits>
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

// The file a name stands for: a symbolic link (or a chain of them) is
// followed, so that the file it points to is replaced and the link stays.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    // As many hops as the kernel follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// The rename is kept only once the folder's entry is on disk too.
bool syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder; their renames are as safe as they get.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Whether a regular file ends inside a line: one cut short by a full disk,
// by this program or another appending to the same file.
bool endsInsideLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    char last = '\n';
    return ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

}  // namespace

bool writeSystemFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target = finalTarget(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // A fresh name beside the target, created exclusively, with the
    // permissions of any new file.
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = (folder /
                temporaryName(target.filename().string(), static_cast<unsigned long>(::getpid()), attempt, NAME_MAX))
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
    bool written = (::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0) &&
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
        return false;
    }
    if (!syncFolder(folder)) {
        error = errnoText(path + ": saved, but its folder could not be synced");
        return false;
    }
    return true;
}

AppendFileConsole::~AppendFileConsole() {
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
}

bool AppendFileConsole::open(const std::string& path, std::string& error) {
    // Read and write: the last byte is looked at before each line. A file
    // that was not there is created, and its folder synced, so that it
    // outlives a power loss right after its first line.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    const bool created = fd < 0 && errno == ENOENT;
    if (created)
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errnoText(path);
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (created && !syncFolder(folder.empty() ? "." : folder)) {
        error = errnoText(path + ": created, but its folder could not be synced");
        ::close(fd);
        return false;
    }
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    file_ = fd;
    return true;
}

bool AppendFileConsole::put(const std::string& text, bool sync, std::string& error) {
    if (file_ < 0) {
        error = "not open";
        return false;
    }
    const int fd = static_cast<int>(file_);
    // One write per line: O_APPEND puts each write whole at the end, so the
    // lines of several programs appending to one file never mix. A line cut
    // short before is ended first, in the same write, so that this one
    // stands on its own. A pipe or a terminal has nothing to sync (EINVAL).
    const std::string whole = lineToAppend(text, endsInsideLine(fd));
    ssize_t n = -1;
    do
        n = ::write(fd, whole.data(), whole.size());
    while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) < whole.size()) {
        error = shortAppendText(static_cast<std::size_t>(n), whole.size());
        return false;
    }
    if (n < 0 || (sync && ::fsync(fd) != 0 && errno != EINVAL)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace dravolt
