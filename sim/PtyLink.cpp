// The pty the simulated drive answers on.

#include "sim/PtyLink.h"

#include "platform/serial/TermiosFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace dravolt::sim {

// Expects no pty to be open, since the descriptors are simply assigned. The slave side can be
// opened only after grantpt and unlockpt have succeeded on the master.
bool PtyLink::open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        // The text is built before hangup(), whose calls may overwrite errno.
        error = std::string("cannot create a pty: ") + std::strerror(errno);
        hangup();
        return false;
    }
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pty: ") + std::strerror(errno);
        hangup();
        return false;
    }
    device_ = name;
    // O_NOCTTY keeps the pty from becoming the simulator's controlling terminal, and O_CLOEXEC
    // keeps it out of programs it might start.
    slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = "cannot open " + device_ + ": " + std::strerror(errno);
        hangup();
        return false;
    }
    // Raw from the start: a host that leaves the line settings alone must not
    // get its requests echoed or cooked.
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

// Needs open() first, because the link points at device_.
bool PtyLink::makeLink(const std::string& path, std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, not its target, so a stale link to a vanished device is
    // still recognised as a link.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = path + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    // Build the link beside its place and rename it there, replacing a stale one.
    std::string temporary = path + ".new-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // symlink fails on a name that exists, while rename replaces one in a single step, so `path`
    // is never briefly missing. The process id keeps two simulators from using the same temporary
    // name.
    if (::symlink(device_.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot make the link " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Remembered only on success, so hangup() does not look for a link that was never made.
    link_ = path;
    return true;
}

// May be called repeatedly, and on a half-opened pty: each part is released only if present.
// Afterwards read() reports an error and write() does nothing.
void PtyLink::hangup() {
    if (!link_.empty()) {
        // Remove the link only while it still points at our device.
        char target[PATH_MAX];
        // readlink adds no terminating zero, so the string is built from the returned length.
        ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device_)
            ::unlink(link_.c_str());
        link_.clear();
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

// The master is non-blocking, so having no data shows up as EAGAIN and is reported as 0, like an
// interrupted call.
int PtyLink::read(uint8_t* buffer, std::size_t size) {
    if (master_ < 0)
        return -1;
    ssize_t n = ::read(master_, buffer, size);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return static_cast<int>(n);
}

// The pty may take only part of the bytes, so `done` tracks the progress. Each wait for room lasts
// at most 100 ms; if no room appears, the rest is dropped.
void PtyLink::write(const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The host reads nothing and the pty is full: wait a little, then drop.
            pollfd pfd{master_, POLLOUT, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                return;
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

// The settings belong to the terminal, not to a descriptor, so our own slave descriptor shows what
// the host set. Without a pty the defaults of SerialSettings are returned.
SerialSettings PtyLink::hostFormat() const {
    SerialSettings format;
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0)
        return format;
    // A speed that baudRate() does not map to a positive number leaves the default in place.
    if (int baud = baudRate(::cfgetospeed(&tio)); baud > 0)
        format.baud = baud;
    switch (tio.c_cflag & CSIZE) {
    case CS5: format.dataBits = 5; break;
    case CS6: format.dataBits = 6; break;
    case CS7: format.dataBits = 7; break;
    default: format.dataBits = 8; break;
    }
    format.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    // CMSPAR turns odd parity into mark, and alone it means space. PARENB is tested last because
    // the other two flags decide without it.
    const bool mark = tio.c_cflag & CMSPAR;
    if (tio.c_cflag & PARODD)
        format.parity = mark ? ParityMark : ParityOdd;
    else if (mark)
        format.parity = ParitySpace;
    else if (tio.c_cflag & PARENB)
        format.parity = ParityEven;
    return format;
}

}  // namespace dravolt::sim
