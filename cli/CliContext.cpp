#include "cli/CliContext.h"

#include "core/link/PortChoice.h"
#include "core/text/TerminalText.h"
#include "core/text/Translated.h"

#include <cstdio>

namespace dravolt::cli {

void StreamConsole::line(const std::string& text) {
    std::fputs(terminalText(lines_ == Lines::ForPeople ? translated(text) : text).c_str(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

CliContext::CliContext(const CliOptions& options, Console& out, Console& err) : options(options), out(out), err(err) {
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

DriveLink* CliContext::link() {
    if (link_)
        return link_.get();
    auto link = std::make_unique<DriveLink>(traffic_, delay_);
    LinkOpened opened;
    std::string error;
    if (!openMasterLink(link->master(), linkSettings(), opened, error)) {
        err.line(error);
        return nullptr;
    }
    if (!opened.notice.empty())
        err.line("dravolt: " + opened.notice);
    if (options.verbose && !opened.connection.empty())
        err.line("dravolt: " + opened.connection);
    link->setSlaveAddr(options.slave);
    // What did not match, an exception, an echo: said with the failure, not only in the traffic log.
    link->master().setNoticeConsole(&err);
    link_ = std::move(link);
    return link_.get();
}

LinkSettings CliContext::linkSettings() const {
    LinkSettings settings;
    settings.port = options.port;
    settings.serial = serialSettings();
    settings.timeoutSeconds = options.timeoutMs / 1000.0;
    settings.retries = options.retries;
    settings.echoHint = kEchoHint;
    return settings;
}

SerialSettings CliContext::serialSettings() const {
    SerialSettings settings;
    settings.baud = options.baud;
    settings.parity = options.parity;
    settings.stopBits = options.stopBits;
    settings.adapterEcho = options.echo;
    return settings;
}

std::unique_ptr<SerialPort> openPortByName(const std::string& port, const SerialSettings& settings, std::string& error,
                                           int* portNumber) {
    const PortChoice chosen = parsePortChoice(port);
    if (portNumber)
        *portNumber = chosen.number;
    return openPort(chosen, settings, error);
}

std::unique_ptr<SerialPort> CliContext::openPort(const SerialSettings& settings, std::string& error,
                                                 int* portNumber) const {
    return openPortByName(options.port, settings, error, portNumber);
}

int CliContext::driveFailed(ModbusResult result) {
    err.line(ModbusErrorString(result));
    return ExitDrive;
}

void CliContext::sayRepeats() {
    const int repeats = link_ ? link_->master().repeatsSent() : 0;
    if (repeats > 0)
        err.line(std::to_string(repeats) + (repeats == 1 ? " repeat" : " repeats") + " on this run");
}

int CliContext::textOrJson(bool& json) {
    const std::string* format = options.commandOption(CommandOption::Format);
    json = format && *format == "json";
    if (format && *format != "text" && !json)
        return usageError("--format is text or json, not " + *format);
    return ExitOk;
}

int CliContext::usageError(const std::string& text) {
    err.line("dravolt: " + text + " (see dravolt --help)");
    return ExitUsage;
}

}  // namespace dravolt::cli
