#pragma once
// How port numbers map to operating-system devices.
//
// DRAVOLT_COM<n> (a device path) wins when set. Otherwise, on Linux,
// 1-32 -> /dev/ttyS0..31, 33-64 -> /dev/ttyUSB0..31, 65-96 -> /dev/ttyACM0..31
// (the numbering Wine uses); COM<n> on Windows.

#include <string>
#include <vector>

namespace dravolt {

// The numbered families: 32 numbers each from their first.
constexpr int kFirstSerialPort = 1;  // /dev/ttyS0
constexpr int kFirstUsbPort = 33;    // /dev/ttyUSB0: USB serial adapters
constexpr int kFirstAcmPort = 65;    // /dev/ttyACM0: CDC-ACM adapters
constexpr int kPortFamilySize = 32;

// Device path for a port number; empty when the number maps to nothing.
std::string devicePathForPort(int portNumber);

struct PortInfo {
    int number;          // port number the user picks
    std::string device;  // device it opens
    // Names that stay when the adapter is plugged elsewhere (Linux: the
    // /dev/serial links; empty when udev made none).
    std::string byId;
    std::string byPath;
    // A USB adapter's identity (empty for an on-board port). On Windows
    // `product` holds the port's friendly name when the system gives one, and
    // the ids come from the device's hardware id, the serial number from the
    // USB device's instance id.
    std::string vendorId;
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// Ports that exist now: every DRAVOLT_COM<n> mapping plus the numbered
// devices present on this machine, ordered by number, with their stable
// names and USB identity where the system tells them.
std::vector<PortInfo> listSerialPorts();

// How the port lists of the windows show a port: "33: /dev/ttyUSB0" or
// "12: COM12", then what the adapter calls itself and its serial number when
// known.
std::string portLabel(const PortInfo& port);

// The ports whose USB serial number contains `text`.
std::vector<PortInfo> portsWithSerial(const std::string& text);

}  // namespace dravolt
