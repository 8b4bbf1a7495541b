#pragma once
// How a link is set up, and the one way to open it: every face (the command
// line, the station, the communication setup) and the test fixtures open
// their link here, so the time-out, the flush and the retries come in one
// order. The baud rate's default is the port's (kDefaultBaud).

#include "platform/serial/NetworkPort.h"
#include "platform/serial/SerialPort.h"

#include <memory>
#include <string>

namespace dravolt {

class ModbusMaster;

// Silence after a request before it counts as unanswered, in milliseconds.
inline constexpr int kDefaultTimeoutMs = 100;
// Repeats of a failed read or parameter write.
inline constexpr int kDefaultRetries = 0;

struct LinkSettings {
    std::string port;       // as parsePortChoice reads it
    SerialSettings serial;  // the drive's line
    double timeoutSeconds = kDefaultTimeoutMs / 1000.0;
    int retries = kDefaultRetries;
    std::string echoHint;  // ModbusMaster::setEchoHint: the face's way to change the echo setting
};

// What the opened port has to say; each face words it its own way.
struct LinkOpened {
    std::string notice;      // SerialPort::notice()
    std::string connection;  // SerialPort::connectionText()
    NetworkKind network = NetworkKind::None;
};

// Opens the port (parsePortChoice, then openLinkPort: the time-out set, both
// queues flushed) and attaches it to the master. False with a one-line text
// for the user in `error`; the master is left as it was.
bool openMasterLink(ModbusMaster& master, const LinkSettings& settings, LinkOpened& opened, std::string& error);

// Attaches a port opened elsewhere (a pty, a fake) to the master, with the
// settings' retries.
void attachLink(ModbusMaster& master, std::unique_ptr<SerialPort> port, int portNumber, const LinkSettings& settings);

}  // namespace dravolt
