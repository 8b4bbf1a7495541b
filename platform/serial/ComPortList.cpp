#include "platform/serial/ComPortList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace dravolt {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The four hex digits after `tag` ("VID_") in an upper-cased hardware id, in
// lower case as Linux's sysfs writes them; empty when they are not there.
std::string usbId(const std::string& hardwareId, const std::string& tag) {
    const auto at = hardwareId.find(tag);
    if (at == std::string::npos || hardwareId.size() < at + tag.size() + 4)
        return {};
    std::string id = hardwareId.substr(at + tag.size(), 4);
    if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return {};
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return id;
}

// Windows appends the port to the friendly name ("USB Serial Port (COM5)");
// the port's device is shown beside the name already.
std::string withoutOwnPort(const std::string& friendlyName, const std::string& portName) {
    const std::string suffix = " (" + upper(portName) + ")";
    if (friendlyName.size() > suffix.size() &&
        upper(friendlyName.substr(friendlyName.size() - suffix.size())) == suffix)
        return friendlyName.substr(0, friendlyName.size() - suffix.size());
    return friendlyName;
}

// A USB device's instance id split at its backslashes: "VID_0403&PID_6001"
// (upper case) and "A10K3XYZ". None for another bus or shape.
struct UsbInstanceId {
    std::string device;
    std::string instance;
};

std::optional<UsbInstanceId> usbInstanceId(const std::string& instanceId) {
    const auto first = instanceId.find('\\'), last = instanceId.rfind('\\');
    if (first == std::string::npos || instanceId.find('\\', first + 1) != last ||
        upper(instanceId.substr(0, first)) != "USB")
        return {};
    UsbInstanceId id{upper(instanceId.substr(first + 1, last - first - 1)), instanceId.substr(last + 1)};
    if (id.device.rfind("VID_", 0) != 0)
        return {};
    return id;
}

// One interface of a composite device ("VID_2E8A&PID_000A&MI_00"): the
// serial number is its parent's.
bool isInterface(const UsbInstanceId& id) { return id.device.find("&MI_") != std::string::npos; }

// The adapter is the first USB device at or above the port: the port itself
// for a single-function adapter ("USB\VID_10C4&PID_EA60\0001"), its parent
// under a vendor's bus driver ("FTDIBUS\..." on "USB\VID_0403&PID_6001\A10K3XYZ"),
// with one interface of a composite device between them. Whatever else lies
// above the port (a hub, a Bluetooth radio) is another device whose serial
// number would find the wrong port.
std::string adapterSerialNumber(const std::vector<std::string>& instanceIds) {
    for (std::size_t level = 0; level < instanceIds.size(); ++level) {
        const auto id = usbInstanceId(instanceIds[level]);
        if (id && !isInterface(*id))
            return usbSerialNumber(instanceIds[level]);
        if (!id && level > 0)
            return {};
    }
    return {};
}

}  // namespace

std::string usbSerialNumber(const std::string& instanceId) {
    const auto id = usbInstanceId(instanceId);
    // Windows makes up an instance with '&' in it ("5&1A2B3C4D&0&2") for a
    // device that reports no serial number.
    if (!id || isInterface(*id) || id->instance.empty() || id->instance.find('&') != std::string::npos)
        return {};
    return id->instance;
}

int comPortNumber(const std::string& name) {
    // "COM" and a number from 1 as drivers write it: "COM0", "COM05" and "COM5x" are none.
    if (name.size() <= 3 || upper(name.substr(0, 3)) != "COM" || name[3] < '1' || name[3] > '9')
        return 0;
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data() + 3, end, number);
    return error == std::errc() && stop == end ? number : 0;
}

std::vector<ComPort> mergeComPorts(const std::vector<std::string>& serialComm,
                                   const std::vector<ComPortDevice>& devices) {
    std::map<int, ComPort> ports;
    auto portFor = [&ports](int number) -> ComPort& {
        return ports.try_emplace(number, ComPort{number, "\\\\.\\COM" + std::to_string(number), {}, {}, {}, {}})
            .first->second;
    };
    for (const std::string& name : serialComm)
        if (const int number = comPortNumber(name))
            portFor(number);
    for (const ComPortDevice& device : devices) {
        const int number = comPortNumber(device.portName);
        if (!number)
            continue;
        ComPort& port = portFor(number);
        // Two devices claiming one number: the first that has a name keeps it.
        if (!port.name.empty() || device.friendlyName.empty())
            continue;
        port.name = withoutOwnPort(device.friendlyName, device.portName);
        const std::string hardwareId = upper(device.hardwareId);
        const std::string vendorId = usbId(hardwareId, "VID_"), productId = usbId(hardwareId, "PID_");
        if (!vendorId.empty() && !productId.empty()) {
            port.vendorId = vendorId;
            port.productId = productId;
        }
        port.serial = adapterSerialNumber(device.instanceIds);
    }
    std::vector<ComPort> list;
    for (auto& [number, port] : ports)
        list.push_back(std::move(port));
    return list;
}

}  // namespace dravolt
