#include "cli/CliContext.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace dravolt::cli {

void StreamConsole::line(const std::string& text) {
    std::fputs(text.c_str(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

bool parseNumber(const std::string& text, long min, long max, long& value) {
    std::string digits = text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
        base = 16;
    }
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0')
        return false;
    if (negative)
        parsed = -parsed;
    if (parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

CliContext::CliContext(const CliOptions& options, Console& out, Console& err)
    : options(options), out(out), err(err) {
    if (options.verbose)
        traffic_.targets.push_back(&trafficStderr_);
}

bool CliContext::openTrafficLog() {
    if (options.logFile.empty())
        return true;
    std::string error;
    if (!trafficFile_.open(options.logFile, error)) {
        err.line("dravolt: cannot open the log file " + error);
        return false;
    }
    traffic_.targets.push_back(&trafficFile_);
    return true;
}

ModbusMaster* CliContext::master() {
    if (master_)
        return master_.get();
    std::string error;
    int number = 0;
    auto port = openPort(serialSettings(), error, &number);
    if (!port) {
        err.line(error);
        return nullptr;
    }
    port->setTimeout(options.timeoutMs / 1000.0);
    port->flushInput();  // bytes left over from an earlier program are no reply of ours
    master_ = std::make_unique<ModbusMaster>(traffic_, delay_);
    master_->SlaveAddr = options.slave;
    master_->openLink(std::move(port), number);
    return master_.get();
}

SerialSettings CliContext::serialSettings() const {
    SerialSettings settings;
    settings.baud = options.baud;
    settings.parity = options.parity;
    settings.stopBits = options.stopBits;
    return settings;
}

std::unique_ptr<SerialPort> openPortByName(const std::string& port, const SerialSettings& settings,
                                           std::string& error, int* portNumber) {
    // All digits: a port number (DRAVOLT_COM<n>, then the numbered devices); else a device path.
    long number = 0;
    bool byNumber = port.find_first_not_of("0123456789") == std::string::npos && parseNumber(port, 0, 9999, number);
    if (portNumber)
        *portNumber = byNumber ? static_cast<int>(number) : 0;
    return byNumber ? openSerialPort(static_cast<int>(number), settings, error)
                    : openSerialPort(port, settings, error);
}

std::unique_ptr<SerialPort> CliContext::openPort(const SerialSettings& settings, std::string& error,
                                                 int* portNumber) const {
    return openPortByName(options.port, settings, error, portNumber);
}

int CliContext::driveFailed(uint16_t result) {
    err.line(ModbusErrorString(result));
    return ExitDrive;
}

int CliContext::usageError(const std::string& text) {
    err.line("dravolt: " + text + " (see dravolt --help)");
    return ExitUsage;
}

}  // namespace dravolt::cli
