// The serial port on POSIX termios, with poll() deadlines.

#include "platform/serial/DeviceTree.h"
#include "platform/serial/EchoPort.h"
#include "platform/serial/PortHolders.h"
#include "platform/serial/PortName.h"
#include "platform/serial/SystemPort.h"
#include "platform/serial/TermiosFormat.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

void applyParity(termios& tio, int parity) {
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case ParityOdd: tio.c_cflag |= PARENB | PARODD; break;
    case ParityEven: tio.c_cflag |= PARENB; break;
    case ParityMark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case ParitySpace: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
}

// Unix98 pty slaves (/dev/pts/N) have majors 136 to 143.
bool isPty(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// The character size, parity and stop bits of `asked` that the port did
// not keep (`got`, read back), for the user; empty when all took.
std::string refusedSettings(const termios& asked, const termios& got, const SerialSettings& settings, bool pty) {
    static constexpr const char* kParityNames[] = {"no", "odd", "even", "mark", "space"};
    constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;
    std::string refused;
    auto add = [&refused](const std::string& what) { refused += (refused.empty() ? "" : ", ") + what; };
    if ((asked.c_cflag & CSIZE) != (got.c_cflag & CSIZE))
        add(std::to_string(settings.dataBits) + " data bits");
    if (!pty && (asked.c_cflag & kParityBits) != (got.c_cflag & kParityBits))
        add(std::string(kParityNames[settings.parity]) + " parity");
    if ((asked.c_cflag & CSTOPB) != (got.c_cflag & CSTOPB))
        add(std::to_string(settings.stopBits) + " stop bits");
    return refused.empty() ? refused : "the port does not take " + refused;
}

// USB serial drivers hold received bytes back for a while (FTDI: 16 ms) to
// fill a USB packet; low latency makes them hand each byte on at once, which
// a Modbus reply of a few bytes needs. A pty and many drivers do not take
// the request: nothing to do there.
void requestLowLatency(int fd) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
}

// How to lower a latency timer that stayed above 1 ms; once per device in a
// process, since the advice does not change by reopening.
std::string latencyNotice(const std::string& device) {
    static std::set<std::string> told;
    const std::string tty = ttyNameOf(device);
    std::string advice = latencyAdvice(tty, latencyTimerOf(tty));
    if (advice.empty() || !told.insert(tty).second)
        return {};
    return advice;
}

}  // namespace

std::string knownPorts() {
    std::string list;
    for (const auto& port : listSerialPorts())
        list += (list.empty() ? "" : ", ") + std::to_string(port.number) + " (" + port.device + ")";
    return list.empty() ? "none found" : list;
}

namespace {

std::string openErrorText(const std::string& device, int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "Permission denied on " + device +
               ": add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again.";
    case EBUSY:
    case EWOULDBLOCK: {
        const std::string holders = holdersOf(device);
        return "Port " + device + " is busy: " + (holders.empty() ? "another program holds it" : "held by " + holders) +
               ". Close that program and try again.";
    }
    case ENOENT:
    case ENODEV:
    case ENXIO: return "Port " + device + " does not exist. Ports found: " + knownPorts() + ".";
    default: return "Cannot open " + device + ": " + std::strerror(error) + ".";
    }
}

class TermiosPort final : public SystemPort {
public:
    TermiosPort(int fd, const SerialSettings& settings, std::string notice)
        : SystemPort(settings), fd_(fd), notice_(std::move(notice)) {}
    // Closes once the last byte has left and the kernel's queue is drained too.
    ~TermiosPort() override {
        awaitLastByteSent();
        ::tcdrain(fd_);
        ::close(fd_);
    }

    void flushInput() override { ::tcflush(fd_, TCIFLUSH); }
    void flushOutput() override { ::tcflush(fd_, TCOFLUSH); }
    std::string notice() const override { return notice_; }

private:
    int writeSome(const uint8_t* data, std::size_t count, Clock::time_point until) override {
        for (;;) {
            ssize_t n = ::write(fd_, data, count);
            if (n > 0)
                return static_cast<int>(n);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return -1;
            int wait = waitFor(POLLOUT, until);
            if (wait <= 0)
                return wait;
        }
    }

    int readSome(uint8_t* buffer, std::size_t count, Clock::time_point until) override {
        for (;;) {
            ssize_t n = ::read(fd_, buffer, count);
            if (n > 0)
                return static_cast<int>(n);
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return -1;  // hang-up or device gone
            int wait = waitFor(POLLIN, until);
            if (wait <= 0)
                return wait;
        }
    }

    // 1 ready, 0 deadline passed, -1 port error.
    int waitFor(short events, Clock::time_point until) {
        for (;;) {
            // Round up: a wait cut to whole milliseconds must not end before the deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return 0;
            pollfd pfd{fd_, events, 0};
            int r = ::poll(&pfd, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 || (pfd.revents & (POLLERR | POLLNVAL)))
                return -1;
            if (r == 0)
                return 0;
            if (pfd.revents & events)
                return 1;
            if (pfd.revents & POLLHUP)
                return -1;
        }
    }

    int fd_;
    std::string notice_;
};

}  // namespace

namespace {

// Puts the line into raw mode with `settings`; what the port refused, for
// the user, or empty when everything took.
std::string configureLine(int fd, termios tio, const SerialSettings& settings, speed_t speed) {
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[settings.dataBits - 5];
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    // VMIN 1 with O_NONBLOCK: an empty queue gives EAGAIN, so 0 means hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // A pty has no parity: Linux drops the enable bit and keeps only the odd
    // and mark/space flags (which the simulator reads to time its line), so
    // only there is parity not checked. A real port fails the open.
    const bool pty = isPty(fd);
    applyParity(tio, settings.parity);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return std::strerror(errno);
    // tcsetattr() succeeds when any one setting took: read them back.
    termios got{};
    if (::tcgetattr(fd, &got) != 0)
        return std::strerror(errno);
    return refusedSettings(tio, got, settings, pty);
}

}  // namespace

std::unique_ptr<SerialPort> openSystemPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText) {
    speed_t speed = baudConstant(settings.baud);
    if (speed == 0 || !lineSettingsValid(settings)) {
        errorText = unsupportedSettingsText(device, settings);
        return nullptr;
    }
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText = openErrorText(device, errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        errorText = openErrorText(device, error);
        return nullptr;
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        errorText = device + " is not a serial port.";
        return nullptr;
    }
    const std::string refused = configureLine(fd, tio, settings, speed);
    if (!refused.empty()) {
        ::close(fd);
        errorText = "Cannot configure " + device + ": " + refused + ".";
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    // Low latency first: FTDI's driver lowers its latency timer with it, so
    // the timer read afterwards is the one that stays.
    requestLowLatency(fd);
    // The line's account keeps the format asked for: a pty drops parity, a wire would not.
    return withAdapterEcho(std::make_unique<TermiosPort>(fd, settings, latencyNotice(device)), settings);
}

}  // namespace dravolt
