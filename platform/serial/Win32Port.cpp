// The serial port on Win32: synchronous I/O with constant-only read
// time-outs, one per read call, counted to the same wire-time deadlines as
// the termios port (LineClock).

#include "platform/WideText.h"
#include "platform/serial/EchoPort.h"
#include "platform/serial/PortName.h"
#include "platform/serial/SystemPort.h"
#include "platform/serial/Win32PortSettings.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

// What the user calls the device: "COM5" for "\\.\COM5".
std::string displayName(const std::string& device) {
    return device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
}

}  // namespace

std::string knownPorts() {
    std::string list;
    for (const auto& port : listSerialPorts())
        list += (list.empty() ? "" : ", ") + displayName(port.device);
    return list.empty() ? "none found" : list;
}

namespace {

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

class Win32Port final : public SystemPort {
public:
    Win32Port(HANDLE handle, const SerialSettings& settings) : SystemPort(settings), handle_(handle) {}
    // Closes once the last byte has left and the driver has sent what it holds.
    ~Win32Port() override {
        awaitLastByteSent();
        FlushFileBuffers(handle_);
        CloseHandle(handle_);
    }

    void flushInput() override { PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR); }
    void flushOutput() override { PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR); }

private:
    int writeSome(const uint8_t* data, std::size_t count, Clock::time_point until) override {
        for (;;) {
            const DWORD left = millisecondsUntil(until);
            if (left == 0 || !setTimeouts(MAXDWORD, left))
                return 0;
            DWORD n = 0;
            if (!WriteFile(handle_, data, static_cast<DWORD>(count), &n, nullptr))
                return -1;
            if (n > 0)
                return static_cast<int>(n);
        }
    }

    // No interval time-out: it would return as soon as the line pauses.
    int readSome(uint8_t* buffer, std::size_t count, Clock::time_point until) override {
        for (;;) {
            const DWORD left = millisecondsUntil(until);
            if (left == 0)
                return 0;
            if (!setTimeouts(left, left))
                return -1;
            DWORD n = 0;
            if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &n, nullptr))
                return -1;  // device gone
            if (n > 0)
                return static_cast<int>(n);
        }
    }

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
};

}  // namespace

std::unique_ptr<SerialPort> openSystemPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText) {
    if (!lineSettingsValid(settings)) {
        errorText = unsupportedSettingsText(displayName(device), settings);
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

}  // namespace dravolt
