#include "platform/serial/PortName.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#ifdef _WIN32
#include "platform/WideText.h"
#else
#include "platform/serial/DeviceTree.h"
#endif

#ifdef _WIN32

#include <windows.h>
#else
extern char** environ;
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
    if (const char* mapped = std::getenv((kEnvPrefix + std::to_string(portNumber)).c_str()); mapped && *mapped)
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
    std::map<int, std::string> ports;
    for (char** env = environ; env && *env; ++env) {
        std::string entry(*env);
        if (entry.rfind(kEnvPrefix, 0) != 0)
            continue;
        auto eq = entry.find('=');
        std::string digits = entry.substr(std::string(kEnvPrefix).size(), eq - std::string(kEnvPrefix).size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) || eq + 1 >= entry.size())
            continue;
        ports[std::atoi(digits.c_str())] = entry.substr(eq + 1);
    }
#ifdef _WIN32
    // The ports the drivers have announced: values "COMn" under SERIALCOMM.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            wchar_t name[256], data[256];
            DWORD nameSize = 256, dataSize = sizeof data, type = 0;
            if (RegEnumValueW(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
                ERROR_SUCCESS)
                break;
            if (type != REG_SZ)
                continue;
            const std::string com = narrow(std::wstring(data, wcsnlen(data, dataSize / sizeof(wchar_t))));
            if (com.rfind("COM", 0) == 0 && com.size() > 3 &&
                std::all_of(com.begin() + 3, com.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const int number = std::atoi(com.c_str() + 3);
                if (!ports.count(number))
                    ports[number] = "\\\\.\\" + com;
            }
        }
        RegCloseKey(key);
    }
#else
    for (const auto& family : kFamilies) {
        for (int i = 0; i < kPortFamilySize; ++i) {
            int number = family.first + i;
            std::string device = family.prefix + std::to_string(i);
            if (!ports.count(number) && exists(device))
                ports[number] = device;
        }
    }
#endif
    std::vector<PortInfo> list;
    for (auto& [number, device] : ports) {
        PortInfo info{number, device, {}, {}, {}, {}, {}, {}, {}};
#ifndef _WIN32
        const std::string tty = ttyNameOf(device);
        info.byId = serialLinkOf(tty, "by-id");
        info.byPath = serialLinkOf(tty, "by-path");
        const UsbIdentity usb = usbIdentityOf(tty);
        info.vendorId = usb.vendorId;
        info.productId = usb.productId;
        info.manufacturer = usb.manufacturer;
        info.product = usb.product;
        info.serial = usb.serial;
#endif
        list.push_back(std::move(info));
    }
    return list;
}

std::string portLabel(const PortInfo& port) {
    std::string label = std::to_string(port.number) + ": " + port.device;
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
