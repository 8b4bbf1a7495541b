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
};

// Ports that exist now: every DRAVOLT_COM<n> mapping plus the numbered
// devices present on this machine, ordered by number.
std::vector<PortInfo> listSerialPorts();

}  // namespace dravolt
