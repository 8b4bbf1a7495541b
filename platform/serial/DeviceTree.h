#pragma once
// What Linux tells about a serial device beyond its /dev name: the stable
// links udev makes under /dev/serial (by-id, by-path), and for a USB adapter
// the vendor, product and serial number and the latency timer, from sysfs.
//
// DRAVOLT_DEVICE_ROOT, when set, names a folder that stands in for "/" for
// these look-ups (the tests' fixture tree); names reported stay the system's
// own (/dev/ttyUSB0, /dev/serial/by-id/...).

#include <string>

namespace dravolt {

// The path to look at for the system path `path` ("/sys/...", "/dev/...").
std::string deviceTreePath(const std::string& path);

struct UsbIdentity {
    std::string vendorId;   // "0403"; empty when the device is no USB adapter
    std::string productId;  // "6001"
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// The USB device behind a tty ("ttyUSB0"): the first folder above the tty's
// sysfs device that holds idVendor.
UsbIdentity usbIdentityOf(const std::string& ttyName);

// The /dev/serial/<kind> link ("by-id" or "by-path") that points at the tty;
// empty when none.
std::string serialLinkOf(const std::string& ttyName, const std::string& kind);

// The tty a device path names, following links ("/dev/serial/by-id/usb-..." ->
// "ttyUSB0"); the last path element when it cannot be followed.
std::string ttyNameOf(const std::string& device);

// The USB serial driver's latency timer of the tty in milliseconds, -1 when
// sysfs shows none (no FTDI-like adapter, a pty).
int latencyTimerOf(const std::string& ttyName);

// For a latency timer above 1 ms: one line telling how to lower it, else empty.
std::string latencyAdvice(const std::string& ttyName, int latencyMs);

}  // namespace dravolt
