#pragma once
// The COM ports of a Windows machine from its two sources: the ports the
// drivers have started (the registry's SERIALCOMM map) and the devices of the
// Ports class with their friendly names (SetupAPI). Either may miss a port:
// Wine lists no device, and a driver may start a port no device describes.
// The merge is plain C++ so that it is tested on every system.

#include <string>
#include <vector>

namespace dravolt {

// One device of the Ports class as SetupAPI describes it.
struct ComPortDevice {
    std::string portName;      // its "PortName" value: "COM5" (a printer port: "LPT1")
    std::string friendlyName;  // "USB Serial Port (COM5)"
    std::string hardwareId;    // the first of its hardware ids: "FTDIBUS\COMPORT&VID_0403&PID_6001"
    // Its device instance id, then its parent's and grandparent's:
    // "FTDIBUS\VID_0403+PID_6001+A10K3XYZA\0000", "USB\VID_0403&PID_6001\A10K3XYZ".
    std::vector<std::string> instanceIds{};
};

struct ComPort {
    int number;
    std::string device;     // "\\.\COM5"
    std::string name;       // the friendly name without its own "(COM5)"; empty when no device names it
    std::string vendorId;   // "0403" when the hardware id names a USB vendor, else empty
    std::string productId;  // "6001", likewise
    std::string serial;     // the USB adapter's serial number; empty when it reports none
};

// The number of "COM5" (any case); 0 for a name that is no COM port.
int comPortNumber(const std::string& name);

// The serial number in a USB device's instance id ("A10K3XYZ" in
// "USB\VID_0403&PID_6001\A10K3XYZ"); empty for the id Windows makes up when the
// device reports none ("...\5&1A2B3C4D&0&2"), for one interface of a composite
// device ("...&MI_00\...") and for other buses.
std::string usbSerialNumber(const std::string& instanceId);

// Every COM port either source names, one per number, ordered by number.
std::vector<ComPort> mergeComPorts(const std::vector<std::string>& serialComm,
                                   const std::vector<ComPortDevice>& devices);

#ifdef _WIN32
// The COM ports present now, read from the registry and SetupAPI.
std::vector<ComPort> presentComPorts();
#endif

}  // namespace dravolt
