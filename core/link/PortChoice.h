#pragma once
// Which port the user means, and opening it ready for a first request.
//
// Every face takes a port the same way: a number ("3", or a port list entry
// such as "33: /dev/ttyUSB0"), mapped by devicePathForPort, or else a device
// path ("/dev/pts/7", "/dev/serial/by-id/usb-..."), or "serial:TEXT": the one
// USB adapter whose serial number contains TEXT.

#include "platform/serial/SerialPort.h"

#include <memory>
#include <string>

namespace dravolt {

struct PortChoice {
    int number = 0;
    std::string device;  // used when not empty
    std::string serial;  // "serial:TEXT": TEXT, until resolvePortSerial names the device
    bool valid() const { return number > 0 || !device.empty() || !serial.empty(); }
};

enum class SerialMatch { Found, None, Ambiguous };

// Leading blanks are ignored. Digits alone, or digits followed by ':' and
// anything, give a number; "serial:TEXT" a serial number; any other non-empty
// text is a device path; an empty text gives an invalid PortChoice.
PortChoice parsePortChoice(const std::string& text);

// For a port given by serial number: sets `device` to the one adapter whose
// serial number contains `serial`; on None or Ambiguous a one-line text for
// the user in errorText, naming the candidates. Found for any other port.
SerialMatch resolvePortSerial(PortChoice& port, std::string& errorText);

// Opens the port by its serial number, device path, else by its number., else by its number. On failure returns
// null with a one-line text for the user in errorText.
std::unique_ptr<SerialPort> openPort(const PortChoice& port, const SerialSettings& settings, std::string& errorText);

// openPort, then the port's time-out set and both queues flushed: bytes left
// over from an earlier program are no reply of ours.
std::unique_ptr<SerialPort> openLinkPort(const PortChoice& port, const SerialSettings& settings, double timeoutSeconds,
                                         std::string& errorText);

}  // namespace dravolt
