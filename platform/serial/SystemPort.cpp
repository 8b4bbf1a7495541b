// The part of the system's serial ports above their system calls, and the
// opening by number that both systems map to a device.

#include "platform/serial/SystemPort.h"

#include "platform/LineWait.h"
#include "platform/serial/PortName.h"

#include <algorithm>
#include <thread>

namespace dravolt {

int SystemPort::write(const uint8_t* data, std::size_t count) {
    const auto start = Clock::now();
    const auto until = line_.deadline(start, count, timeout_);
    std::size_t done = 0;
    while (done < count) {
        // A wait on the line is cut into slices: the thread's upkeep runs between them.
        const int n = writeSome(data + done, count - done, lineWaitSliceEnd(until));
        if (n < 0)
            return -1;
        if (n == 0) {
            if (Clock::now() >= until)
                break;
            runLineWaitHook();
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    line_.send(start, done);
    lastWrite_ = start;
    return static_cast<int>(done);
}

int SystemPort::read(uint8_t* buffer, std::size_t count) {
    const auto until = line_.deadline(Clock::now(), count, timeout_);
    std::size_t done = 0;
    while (done < count) {
        const int n = readSome(buffer + done, count - done, lineWaitSliceEnd(until));
        if (n < 0)
            return -1;
        if (n == 0) {
            if (Clock::now() >= until)
                break;
            runLineWaitHook();
            continue;
        }
        done += static_cast<std::size_t>(n);
        lastReceived_ = Clock::now();
        runLineWaitHook();
    }
    return static_cast<int>(done);
}

void SystemPort::setTimeout(double seconds) {
    timeout_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double SystemPort::timeoutSeconds() const { return std::chrono::duration<double>(timeout_).count(); }

SerialPort::Clock::time_point SystemPort::lastActivity() const {
    return lastReceived_ > lastWrite_ ? lastReceived_ : std::max(line_.silentAt(), lastReceived_);
}

void SystemPort::awaitLastByteSent() const { std::this_thread::sleep_until(line_.silentAt()); }

bool lineSettingsValid(const SerialSettings& settings) {
    return settings.baud > 0 && settings.parity >= ParityNone && settings.parity <= ParitySpace &&
           (settings.stopBits == 1 || settings.stopBits == 2) && settings.dataBits >= 5 && settings.dataBits <= 8;
}

std::string unsupportedSettingsText(const std::string& name, const SerialSettings& settings) {
    return "Unsupported line settings for " + name + ": " + std::to_string(settings.baud) + " baud, parity " +
           std::to_string(settings.parity) + ", " + std::to_string(settings.stopBits) + " stop bits.";
}

std::unique_ptr<SerialPort> openSerialPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText) {
    // An empty device is a port number that names none.
    if (device.empty()) {
        errorText = "No serial device is mapped to this port number. Ports found: " + knownPorts() + ".";
        return nullptr;
    }
    return openSystemPort(device, settings, errorText);
}

std::unique_ptr<SerialPort> openSerialPort(int portNumber, const SerialSettings& settings, std::string& errorText) {
    std::string device = devicePathForPort(portNumber);
    auto port = openSerialPort(device, settings, errorText);
    if (!port)
        errorText = "COM" + std::to_string(portNumber) + ": " + errorText;
    return port;
}

}  // namespace dravolt
