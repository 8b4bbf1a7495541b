#pragma once
// What the system's serial ports (termios, Win32) share above their system
// calls: the time-out, the line's account of our characters and of the last
// byte received, the wait for the last byte to leave before a close, and the
// check of the line settings before a device is opened.

#include "platform/serial/LineClock.h"
#include "platform/serial/SerialPort.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace dravolt {

class SystemPort : public SerialPort {
public:
    explicit SystemPort(const SerialSettings& settings) : line_(settings) {}

    // The bytes leave the wire one character time after another, behind
    // those written before; the line's account follows what was taken.
    int write(const uint8_t* data, std::size_t count) final;
    // The time-out is the peer's silence: it runs once the request has left
    // the wire and beyond the wire time of the `count` bytes awaited.
    int read(uint8_t* buffer, std::size_t count) final;
    void setTimeout(double seconds) override;
    double timeoutSeconds() const override;
    // A byte received after our last write answers it: our bytes had left
    // the line by then, whatever the account says (a pty costs no time).
    Clock::time_point lastActivity() const override;
    SerialSettings settings() const override { return line_.settings(); }

protected:
    // The system calls: some of the bytes, waiting for the port up to
    // `until`. The number taken, 0 once `until` has passed with none, or
    // negative on a port error (device unplugged, pty closed).
    virtual int writeSome(const uint8_t* data, std::size_t count, Clock::time_point until) = 0;
    virtual int readSome(uint8_t* buffer, std::size_t count, Clock::time_point until) = 0;
    // The last request (the closing command of a programming run) must reach
    // the drive: a port closes once our account of the wire says its last
    // byte has left.
    void awaitLastByteSent() const;

private:
    LineClock line_;                    // our side's characters on their way out
    Clock::time_point lastReceived_{};  // when a read last took bytes
    Clock::time_point lastWrite_{};     // when the last write began
    Clock::duration timeout_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kFreshPortTimeoutSeconds));
};

// Whether a port may be opened with `settings` at all: a positive baud rate,
// a known parity, 1 or 2 stop bits, 5 to 8 data bits.
bool lineSettingsValid(const SerialSettings& settings);

// The text for settings that no port of this system takes; `name` is the device as the user calls it.
std::string unsupportedSettingsText(const std::string& name, const SerialSettings& settings);

// The ports this system lists, for messages: "none found" when there are none.
std::string knownPorts();

// Opens a device that names a port (never empty): each system's own call.
std::unique_ptr<SerialPort> openSystemPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText);

}  // namespace dravolt
