#include "core/link/PortSpec.h"

#include <charconv>

namespace dravolt {

PortSpec parsePortSpec(const std::string& text) {
    PortSpec port;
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
    port.device = trimmed;
    return port;
}

std::unique_ptr<SerialPort> openPort(const PortSpec& port, const SerialSettings& settings, std::string& errorText) {
    if (!port.device.empty())
        return openSerialPort(port.device, settings, errorText);
    return openSerialPort(port.number, settings, errorText);
}

std::unique_ptr<SerialPort> openLinkPort(const PortSpec& port, const SerialSettings& settings, double timeoutSeconds,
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
