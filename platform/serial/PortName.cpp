#include "platform/serial/PortName.h"

#include "platform/ProcessText.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>
#include <sys/stat.h>

#ifdef _WIN32
#include "platform/serial/ComPortList.h"
#else
#include "platform/serial/DeviceTree.h"
#endif

namespace dravolt {

namespace {
constexpr const char* kEnvPrefix = "DRAVOLT_COM";

struct DeviceFamily {
    int first;           // first port number of the family
    const char* prefix;  // device path without its index
};
constexpr DeviceFamily kFamilies[] = {{kFirstSerialPort, "/dev/ttyS"},
                                      {kFirstUsbPort, "/dev/ttyUSB"},
                                      {kFirstAcmPort, "/dev/ttyACM"}};

#ifndef _WIN32
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(deviceTreePath(path).c_str(), &st) == 0;
}
#endif
}  // namespace

std::string devicePathForPort(int portNumber) {
    if (std::string mapped = environmentValue((kEnvPrefix + std::to_string(portNumber)).c_str()); !mapped.empty())
        return mapped;
#ifdef _WIN32
    return portNumber > 0 ? "\\\\.\\COM" + std::to_string(portNumber) : std::string();
#else
    for (const auto& family : kFamilies) {
        if (portNumber >= family.first && portNumber < family.first + kPortFamilySize)
            return family.prefix + std::to_string(portNumber - family.first);
    }
    return {};
#endif
}

std::vector<PortInfo> listSerialPorts() {
    std::map<int, PortInfo> ports;
    for (auto& [name, device] : environmentEntries(kEnvPrefix)) {
        const std::string digits = name.substr(std::string(kEnvPrefix).size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) || device.empty())
            continue;
        const int number = std::atoi(digits.c_str());
        ports[number] = PortInfo{number, std::move(device), {}, {}, {}, {}, {}, {}, {}};
    }
#ifdef _WIN32
    for (const ComPort& com : presentComPorts())
        ports.try_emplace(
            com.number,
            PortInfo{com.number, com.device, {}, {}, com.vendorId, com.productId, {}, com.name, com.serial});
#else
    for (const auto& family : kFamilies) {
        for (int i = 0; i < kPortFamilySize; ++i) {
            int number = family.first + i;
            std::string device = family.prefix + std::to_string(i);
            if (!ports.count(number) && exists(device))
                ports[number] = PortInfo{number, device, {}, {}, {}, {}, {}, {}, {}};
        }
    }
    for (auto& [number, info] : ports) {
        const std::string tty = ttyNameOf(info.device);
        info.byId = serialLinkOf(tty, "by-id");
        info.byPath = serialLinkOf(tty, "by-path");
        const UsbIdentity usb = usbIdentityOf(tty);
        info.vendorId = usb.vendorId;
        info.productId = usb.productId;
        info.manufacturer = usb.manufacturer;
        info.product = usb.product;
        info.serial = usb.serial;
    }
#endif
    std::vector<PortInfo> list;
    for (auto& [number, info] : ports)
        list.push_back(std::move(info));
    return list;
}

std::string portLabel(const PortInfo& port) {
    // A Windows port opens as \\.\COM12; its user knows it as COM12.
    const std::string_view windowsPrefix = "\\\\.\\";
    std::string_view device = port.device;
    if (device.substr(0, windowsPrefix.size()) == windowsPrefix)
        device.remove_prefix(windowsPrefix.size());
    std::string label = std::to_string(port.number) + ": " + std::string(device);
    std::string about = port.manufacturer;
    if (!port.product.empty())
        about += (about.empty() ? "" : " ") + port.product;
    if (!port.serial.empty())
        about += (about.empty() ? "" : ", ") + std::string("serial ") + port.serial;
    return about.empty() ? label : label + " (" + about + ")";
}

std::vector<PortInfo> portsWithSerial(const std::string& text) {
    std::vector<PortInfo> found;
    for (auto& port : listSerialPorts())
        if (!port.serial.empty() && port.serial.find(text) != std::string::npos)
            found.push_back(std::move(port));
    return found;
}

}  // namespace dravolt
