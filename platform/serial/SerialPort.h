#pragma once
// The serial port seam. The protocols see only this interface; the real
// implementation sits on POSIX termios, tests use FakePort or a pty.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dravolt {

// Parity codes as the programs store and pass them.
enum Parity : int { ParityNone = 0, ParityOdd = 1, ParityEven = 2, ParityMark = 3, ParitySpace = 4 };

// The line's baud rate when nobody names one: every face starts there.
inline constexpr int kDefaultBaud = 38400;

struct SerialSettings {
    int baud = kDefaultBaud;
    int parity = ParityNone;  // 0..4, see Parity
    int dataBits = 8;
    int stopBits = 1;  // 1 or 2
    // A two-wire RS-485 adapter that hears its own sending: the port reads
    // back every byte it writes before anything else is read (EchoPort).
    bool adapterEcho = false;
};

// What write() gives below zero.
enum WriteFailure : int {
    kWritePortError = -1,    // the port failed (unplugged, closed)
    kWriteEchoDiffers = -2,  // the adapter's echo differs from what was sent: a collision on the line
    kWriteEchoMissing = -3,  // the adapter's echo did not come back whole
};

// Whether a port puts the settings' baud rate and format on the line: a
// raw TCP server keeps its own, an RFC 2217 server may refuse to set them.
enum class LineControl { Set, ServerFixed, Refused };

// Time-out of a freshly opened port, until the first setTimeout().
constexpr double kFreshPortTimeoutSeconds = 1.0;

class SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    // Closes the port once everything written has left the wire.
    virtual ~SerialPort() = default;

    // Queues the bytes for sending in order. Returns the number written,
    // or a WriteFailure.
    virtual int write(const uint8_t* data, std::size_t count) = 0;

    // Returns when `count` bytes have arrived or the time-out has run out,
    // never early. Returns the number of bytes stored (0 when nothing came),
    // or a negative value on a port error (device unplugged, pty closed).
    // The time-out is the peer's silence: it starts once everything written
    // has left the wire at the port's baud rate and format, and is added to
    // the wire time of the `count` bytes awaited.
    virtual int read(uint8_t* buffer, std::size_t count) = 0;

    // Every later read or write gives up after this many seconds beyond the
    // wire time of its bytes (see read()).
    virtual void setTimeout(double seconds) = 0;

    virtual double timeoutSeconds() const = 0;

    // Discard what waits in the receive or the send queue.
    virtual void flushInput() = 0;
    virtual void flushOutput() = 0;

    // One line for the user about the port just opened (how to make a slow
    // adapter answer sooner), given once per device and process; empty when
    // there is nothing to say.
    virtual std::string notice() const { return {}; }

    // Whether the settings are on the line; when Refused, notice() says why.
    virtual LineControl lineControl() const { return LineControl::Set; }

    // After a port error: one line for the user when the port knows more
    // than that it failed (a server's reason, its own words); empty else.
    virtual std::string lostText() const { return {}; }

    // A port behind a network server: its kind, address and the round trip
    // measured when it opened ("RFC 2217 server 127.0.0.1:7000, round trip
    // 0.4 ms"); empty for a local port.
    virtual std::string connectionText() const { return {}; }

    // The port's own record of the wire: when the line last carried a byte
    // in either direction (the last byte written has left it, or a read took
    // the last byte received, which is close to when it arrived: reads take
    // bytes as they come).
    virtual Clock::time_point lastActivity() const = 0;
    // The line's format, for character times.
    virtual SerialSettings settings() const = 0;

    // Turns the handling of an echoing adapter on or off on the open port
    // (EchoPort), as a link that learned better than its setting needs;
    // false when this port has no such handling.
    virtual bool setAdapterEcho(bool) { return false; }
};

// Opens a port by number (see devicePathForPort) or by device path.
// On failure returns null and puts a one-line text for the user in errorText.
std::unique_ptr<SerialPort> openSerialPort(int portNumber, const SerialSettings& settings, std::string& errorText);
std::unique_ptr<SerialPort> openSerialPort(const std::string& device, const SerialSettings& settings,
                                           std::string& errorText);

}  // namespace dravolt
