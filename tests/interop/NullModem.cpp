/*
 * Opens two pseudo-terminals and copies bytes between their master sides on a background thread,
 * so that what one party writes to its device the other party reads. The constructor starts the
 * thread only when all descriptors were obtained. The destructor wakes the thread through a pipe
 * and joins it before closing the descriptors it polls.
 */
#include "tests/interop/NullModem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
int openPty(std::string& device, int& hold) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        return -1;
    device = name;
    hold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A new pty starts in cooked mode, which would echo bytes back and translate 0x0D and 0x0A
    // inside binary frames.
    termios tio{};
    if (hold >= 0 && ::tcgetattr(hold, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(hold, TCSANOW, &tio);
    }
    return master;
}

bool writeAll(int fd, const char* data, ssize_t count) {
    // A write may take fewer bytes than asked, so the rest is offered again until none is left; an
    // interrupted call is repeated.
    while (count > 0) {
        ssize_t n = ::write(fd, data, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= n;
    }
    return true;
}
}  // namespace

NullModem::NullModem() {
    masterA_ = openPty(endA, holdA_);
    masterB_ = openPty(endB, holdB_);
    ok_ = masterA_ >= 0 && masterB_ >= 0 && holdA_ >= 0 && holdB_ >= 0 && ::pipe2(wake_, O_CLOEXEC) == 0;
    if (ok_)
        thread_ = std::thread(&NullModem::pump, this);
}

NullModem::~NullModem() {
    if (thread_.joinable()) {
        char byte = 0;
        [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : {masterA_, masterB_, holdA_, holdB_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void NullModem::pump() {
    char buffer[4096];
    for (;;) {
        pollfd fds[3] = {{masterA_, POLLIN, 0}, {masterB_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake byte ends the loop, so the poll can wait without a time-out.
        if (fds[2].revents)
            return;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & POLLIN))
                continue;
            ssize_t n = ::read(fds[side].fd, buffer, sizeof buffer);
            if (n > 0 && !writeAll(side == 0 ? masterB_ : masterA_, buffer, n))
                return;
        }
    }
}
