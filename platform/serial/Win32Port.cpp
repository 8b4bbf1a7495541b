// The serial port on Win32: synchronous I/O with constant-only read
// time-outs, one per read call, counted to the same wire-time deadlines as
// the termios port (LineClock).

#include "platform/WideText.h"
#include "platform/serial/EchoPort.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/PortName.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/Win32PortSettings.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

// What the user calls the device: "COM5" for "\\.\COM5".
std::string displayName(const std::string& device) {
    return device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
}

std::string knownPorts() {
    std::string list;
    for (const auto& port : listSerialPorts())
        list += (list.empty() ? "" : ", ") + displayName(port.device);
    return list.empty() ? "none found" : list;
}

std::string openErrorText(const std::string& device, DWORD error) {
    const std::string name = displayName(device);
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "Port " + name + " is busy: another program holds it (access denied). Close that program and try again.";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "Port " + name + " does not exist. Ports found: " + knownPorts() + ".";
    default: return "Cannot open " + name + ": " + win32ErrorText(error) + ".";
    }
}

// Milliseconds until `deadline`, rounded up so a wait never ends before it.
DWORD millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, MAXDWORD - 1));
}

class Win32Port final : public SerialPort {
public:
    Win32Port(HANDLE handle, const SerialSettings& settings) : handle_(handle), line_(settings) {}
    // The last request (the closing command of a programming run) must reach
    // the drive: close once our account of the wire says its last byte has
    // left and the driver has sent what it holds.
    ~Win32Port() override {
        std::this_thread::sleep_until(line_.silentAt());
        FlushFileBuffers(handle_);
        CloseHandle(handle_);
    }

    // The bytes leave the wire one character time after another, behind
    // those written before; the line's account follows what was taken.
    int write(const uint8_t* data, std::size_t count) override {
        const auto start = Clock::now();
        const auto deadline = line_.deadline(start, count, timeout_);
        std::size_t done = 0;
        while (done < count) {
            const DWORD left = millisecondsUntil(deadline);
            if (left == 0 || !setTimeouts(MAXDWORD, left))
                break;
            DWORD n = 0;
            if (!WriteFile(handle_, data + done, static_cast<DWORD>(count - done), &n, nullptr))
                return -1;
            done += n;
        }
        line_.send(start, done);
        lastWrite_ = start;
        return static_cast<int>(done);
    }

    // The time-out is the peer's silence: it runs once the request has left
    // the wire and beyond the wire time of the `count` bytes awaited. No
    // interval time-out: it would return as soon as the line pauses.
    int read(uint8_t* buffer, std::size_t count) override {
        const auto deadline = line_.deadline(Clock::now(), count, timeout_);
        std::size_t done = 0;
        while (done < count) {
            const DWORD left = millisecondsUntil(deadline);
            if (left == 0)
                break;
            if (!setTimeouts(left, left))
                return -1;
            DWORD n = 0;
            if (!ReadFile(handle_, buffer + done, static_cast<DWORD>(count - done), &n, nullptr))
                return -1;  // device gone
            if (n > 0)
                lastReceived_ = Clock::now();
            done += n;
        }
        return static_cast<int>(done);
    }

    void setTimeout(double seconds) override {
        timeout_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    double timeoutSeconds() const override { return std::chrono::duration<double>(timeout_).count(); }
    void flushInput() override { PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR); }
    void flushOutput() override { PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR); }
    // A byte received after our last write answers it: our bytes had left
    // the line by then, whatever the account says (a pty costs no time).
    Clock::time_point lastActivity() const override {
        return lastReceived_ > lastWrite_ ? lastReceived_ : std::max(line_.silentAt(), lastReceived_);
    }
    SerialSettings settings() const override { return line_.settings(); }

private:
    // A read call waits up to `readMs` in all (MAXDWORD: the read is not
    // used), a write call up to `writeMs`.
    bool setTimeouts(DWORD readMs, DWORD writeMs) {
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = 0;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = readMs;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = writeMs;
        return SetCommTimeouts(handle_, &timeouts) != 0;
    }

    HANDLE handle_;
    LineClock line_;                    // our side's characters on their way out
    Clock::time_point lastReceived_{};  // when a read last took bytes
    Clock::time_point lastWrite_{};     // when the last write began
    Clock::duration timeout_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kFreshPortTimeoutSeconds));
};

}  // namespace

std::unique_ptr<SerialPort> openSerialPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText) {
    if (device.empty()) {
        errorText = "No serial device is mapped to this port number. Ports found: " + knownPorts() + ".";
        return nullptr;
    }
    if (settings.baud <= 0 || settings.parity < ParityNone || settings.parity > ParitySpace ||
        (settings.stopBits != 1 && settings.stopBits != 2) || settings.dataBits < 5 || settings.dataBits > 8) {
        errorText = "Unsupported line settings for " + displayName(device) + ": " + std::to_string(settings.baud) +
                    " baud, parity " + std::to_string(settings.parity) + ", " + std::to_string(settings.stopBits) +
                    " stop bits.";
        return nullptr;
    }
    const std::string path = win32DevicePath(device);
    HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errorText = openErrorText(path, GetLastError());
        return nullptr;
    }
    SetupComm(handle, 512, 512);  // queue sizes are a wish to the driver only
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        errorText = displayName(path) + " is not a serial port: " + win32ErrorText(error) + ".";
        return nullptr;
    }
    fillDcb(dcb, settings);
    if (!SetCommState(handle, &dcb)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        errorText = "Cannot configure " + displayName(path) + ": " + std::to_string(settings.baud) + " baud, " +
                    std::to_string(settings.dataBits) + " data bits, parity " + std::to_string(settings.parity) + ", " +
                    std::to_string(settings.stopBits) + " stop bits: " + win32ErrorText(error) + ".";
        return nullptr;
    }
    // Some drivers have no modem lines: that is never a reason to fail.
    EscapeCommFunction(handle, SETDTR);
    EscapeCommFunction(handle, SETRTS);
    PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    return withAdapterEcho(std::make_unique<Win32Port>(handle, settings), settings);
}

std::unique_ptr<SerialPort> openSerialPort(int portNumber, const SerialSettings& settings, std::string& errorText) {
    std::string device = devicePathForPort(portNumber);
    auto port = openSerialPort(device, settings, errorText);
    if (!port)
        errorText = "COM" + std::to_string(portNumber) + ": " + errorText;
    return port;
}

}  // namespace dravolt
