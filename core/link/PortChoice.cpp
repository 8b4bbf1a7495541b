#include "core/link/PortChoice.h"

#include "platform/Utf8Path.h"
#include "platform/serial/PortName.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <utility>
#include <string_view>

namespace dravolt {

namespace {

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// HOST:PORT or [IPV6]:PORT after a server's prefix; the port stays 0 when
// there is none from 1 to 65535.
void parseServer(std::string_view address, PortChoice& port) {
    std::string_view portText;
    if (!address.empty() && address.front() == '[') {
        const auto close = address.find(']');
        if (close == std::string_view::npos) {
            port.host = std::string(address.substr(1));
            return;
        }
        port.host = std::string(address.substr(1, close - 1));
        if (close + 1 < address.size() && address[close + 1] == ':')
            portText = address.substr(close + 2);
    } else {
        const auto colon = address.rfind(':');
        port.host = std::string(address.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = address.substr(colon + 1);
    }
    int number = 0;
    const auto [stop, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
    if (!portText.empty() && ec == std::errc() && stop == portText.data() + portText.size() && number > 0 &&
        number <= 65535)
        port.tcpPort = number;
}

}  // namespace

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
    for (const auto& [prefix, kind] : {std::pair{std::string_view("tcp:"), NetworkKind::Tcp},
                                       std::pair{std::string_view("rfc2217:"), NetworkKind::Rfc2217}}) {
        if (startsWithNoCase(trimmed, prefix)) {
            port.network = kind;
            parseServer(std::string_view(trimmed).substr(prefix.size()), port);
            return port;
        }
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

std::string portIdentity(const PortChoice& given, std::string& errorText) {
    if (given.network != NetworkKind::None) {
        std::string host = given.host;
        for (char& c : host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "net:" + host + ":" + std::to_string(given.tcpPort);
    }
    PortChoice port = given;
    if (resolvePortSerial(port, errorText) != SerialMatch::Found)
        return {};
    const std::string device = port.device.empty() ? devicePathForPort(port.number) : port.device;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(pathFromUtf8(device), ec);
    return ec ? device : utf8FromPath(real);
}

std::string serverFormProblem(const PortChoice& port) {
    if (port.network == NetworkKind::None || (!port.host.empty() && port.tcpPort != 0))
        return {};
    const std::string kind = port.network == NetworkKind::Rfc2217 ? "rfc2217" : "tcp";
    return "A serial server is named " + kind +
           ":HOST:PORT (a port from 1 to 65535; an IPv6 address in brackets: " + kind + ":[::1]:7000).";
}

std::unique_ptr<SerialPort> openPort(const PortChoice& given, const SerialSettings& settings, std::string& errorText) {
    if (given.network != NetworkKind::None) {
        errorText = serverFormProblem(given);
        if (!errorText.empty())
            return nullptr;
        return openNetworkPort(given.network, given.host, given.tcpPort, settings, errorText);
    }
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
