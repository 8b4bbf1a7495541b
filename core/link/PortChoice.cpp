#include "core/link/PortChoice.h"

#include "platform/serial/PortName.h"

#include <charconv>
#include <string_view>

namespace dravolt {

PortChoice parsePortChoice(const std::string& text) {
    PortChoice port;
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return port;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    int number = 0;
    auto [stop, ec] = std::from_chars(begin, end, number);
    if (stop != begin && (stop == end || *stop == ':')) {
        port.number = ec == std::errc() ? number : 0;
        return port;
    }
    constexpr std::string_view kSerialPrefix = "serial:";
    if (trimmed.rfind(kSerialPrefix, 0) == 0 && trimmed.size() > kSerialPrefix.size())
        port.serial = trimmed.substr(kSerialPrefix.size());
    else
        port.device = trimmed;
    return port;
}

SerialMatch resolvePortSerial(PortChoice& port, std::string& errorText) {
    if (port.serial.empty() || !port.device.empty())
        return SerialMatch::Found;
    const std::vector<PortInfo> found = portsWithSerial(port.serial);
    if (found.size() == 1) {
        port.device = found.front().device;
        return SerialMatch::Found;
    }
    if (found.empty()) {
        std::string serials;
        for (const auto& other : listSerialPorts())
            if (!other.serial.empty())
                serials += (serials.empty() ? "" : ", ") + other.device + " " + other.serial;
        errorText = "No adapter's serial number contains \"" + port.serial +
                    "\" (adapters found: " + (serials.empty() ? std::string("none") : serials) + ").";
        return SerialMatch::None;
    }
    errorText = "Several adapters' serial numbers contain \"" + port.serial + "\"; name one of:";
    for (const auto& candidate : found)
        errorText += " " + candidate.device + " (serial " + candidate.serial + ")";
    return SerialMatch::Ambiguous;
}

std::unique_ptr<SerialPort> openPort(const PortChoice& given, const SerialSettings& settings, std::string& errorText) {
    PortChoice port = given;
    if (resolvePortSerial(port, errorText) != SerialMatch::Found)
        return nullptr;
    if (!port.device.empty())
        return openSerialPort(port.device, settings, errorText);
    return openSerialPort(port.number, settings, errorText);
}

std::unique_ptr<SerialPort> openLinkPort(const PortChoice& port, const SerialSettings& settings, double timeoutSeconds,
                                         std::string& errorText) {
    auto open = openPort(port, settings, errorText);
    if (open) {
        open->setTimeout(timeoutSeconds);
        open->flushInput();
        open->flushOutput();
    }
    return open;
}

}  // namespace dravolt
