#pragma once
// Which port the user means, and opening it ready for a first request.
//
// Every face takes a port the same way: a number ("3", or a port list entry
// such as "33: /dev/ttyUSB0"), mapped by devicePathForPort, or else a device
// path ("/dev/pts/7", "/dev/serial/by-id/usb-..."), or "serial:TEXT": the one
// USB adapter whose serial number contains TEXT, or a serial server on the
// network: "tcp:HOST:PORT" (RTU over TCP, the server's own line settings) or
// "rfc2217:HOST:PORT" (telnet's COM-port option: the line set from here),
// HOST a name, an IPv4 address or an IPv6 address in brackets
// ("rfc2217:[::1]:7000").

#include "platform/serial/NetworkPort.h"
#include "platform/serial/SerialPort.h"

#include <memory>
#include <string>

namespace dravolt {

struct PortChoice {
    int number = 0;
    std::string device;  // used when not empty
    std::string serial;  // "serial:TEXT": TEXT, until resolvePortSerial names the device
    // A serial server: its kind, host (IPv6 without brackets) and TCP port;
    // tcpPort is 0 when the text gave none that is valid (openPort says so).
    NetworkKind network = NetworkKind::None;
    std::string host;
    int tcpPort = 0;
    bool valid() const { return number > 0 || !device.empty() || !serial.empty() || network != NetworkKind::None; }
};

enum class SerialMatch { Found, None, Ambiguous };

// What is wrong with a serial server's form (no host, no port from 1 to
// 65535), as one line for the user; empty for a whole one or another kind
// of port. The user's to fix before anything is opened.
std::string serverFormProblem(const PortChoice& port);

// Leading blanks are ignored. Digits alone, or digits followed by ':' and
// anything, give a number; "serial:TEXT" a serial number; "tcp:" or
// "rfc2217:" (in any case) followed by HOST:PORT a serial server; any other
// non-empty text is a device path; an empty text gives an invalid PortChoice.
PortChoice parsePortChoice(const std::string& text);

// For a port given by serial number: sets `device` to the one adapter whose
// serial number contains `serial`; on None or Ambiguous a one-line text for
// the user in errorText, naming the candidates. Found for any other port.
SerialMatch resolvePortSerial(PortChoice& port, std::string& errorText);

// What `port` opens, spelt one way, so that two names of one port compare
// equal: a number, a device path and a /dev/serial link give the device they
// lead to (links followed), "serial:TEXT" the adapter it finds, a serial
// server "net:HOST:PORT" (host in lower case, whatever the kind: both reach
// the same server port). Empty with a one-line text in errorText when a
// serial number finds no adapter or several.
std::string portIdentity(const PortChoice& port, std::string& errorText);

// Opens the serial server, else the port by its serial number, device path,
// else by its number. On failure returns null with a one-line text for the
// user in errorText.
std::unique_ptr<SerialPort> openPort(const PortChoice& port, const SerialSettings& settings, std::string& errorText);

// openPort, then the port's time-out set and both queues flushed: bytes left
// over from an earlier program are no reply of ours.
std::unique_ptr<SerialPort> openLinkPort(const PortChoice& port, const SerialSettings& settings, double timeoutSeconds,
                                         std::string& errorText);

}  // namespace dravolt
