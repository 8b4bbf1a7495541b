// dravolt status [--watch SECONDS]: registers 0-25 decoded as the
// drive-information window shows them. With --watch the poll repeats every
// SECONDS (blocks separated by an empty line) until a poll fails or the
// program is stopped. --format json: one JSON document per poll, one line each.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "core/text/Number.h"
#include "core/motion/DriveInfo.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace dravolt::cli {

namespace {

// The text form, one labelled line per value. The labels are padded by hand to a common width, so
// a new line needs the same padding for its value to line up.
void printStatus(Console& out, const DriveStatus& s) {
    out.line("Bus voltage:      " + formatFixed(s.busVoltage, 2) + " V");
    out.line("Speed:            " + std::to_string(s.commandSpeed) + " RPM");
    out.line("Command pulses:   " + std::to_string(s.commandPulse));
    out.line("External pulses:  " + std::to_string(s.externalPulse));
    std::string inputs;
    for (std::size_t i = 0; i < kInputNames.size(); ++i)
        inputs += std::string(i ? " " : "") + kInputNames[i] + "=" + (s.inputs[i] ? "1" : "0");
    out.line("Inputs:           " + inputs);
    out.line(std::string("Output:           ") + kOutputName + "=" + (s.output1 ? "1" : "0"));
    out.line(std::string("Drive status:     ") + (s.driveStatus ? "1" : "0"));
    out.line("Microstep:        " + std::to_string(s.microstep));
    out.line("Register 25:      " + std::to_string(s.reg25));
    std::string alarms;
    // Only raised alarms are named, joined by commas; the line says "none" when no bit is set, so
    // it is never left blank.
    for (std::size_t i = 0; i < kAlarmBits.size(); ++i)
        if (s.alarms[i])
            alarms += (alarms.empty() ? "" : ", ") + std::string(kAlarmBits[i].name);
    out.line("Alarms:           " + (alarms.empty() ? std::string("none") : alarms));
}

// The same values as printStatus under JSON keys, sent as a single line() call so that each poll
// stays one line. Inputs and outputs are the numbers 1 and 0, not true and false, and no alarms
// gives an empty array.
void printStatusJson(Console& out, const DriveStatus& s) {
    std::string inputs;
    for (std::size_t i = 0; i < kInputNames.size(); ++i)
        inputs += std::string(i ? ", " : "") + jsonString(kInputNames[i]) + ": " + (s.inputs[i] ? "1" : "0");
    std::string alarms;
    for (std::size_t i = 0; i < kAlarmBits.size(); ++i)
        if (s.alarms[i])
            alarms += std::string(alarms.empty() ? "" : ", ") + jsonString(kAlarmBits[i].name);
    out.line("{\"bus_voltage\": " + formatFixed(s.busVoltage, 2) + ", \"speed_rpm\": " +
             std::to_string(s.commandSpeed) + ", \"command_pulses\": " + std::to_string(s.commandPulse) +
             ", \"external_pulses\": " + std::to_string(s.externalPulse) + ", \"inputs\": {" + inputs +
             "}, \"outputs\": {" + jsonString(kOutputName) + ": " + (s.output1 ? "1" : "0") +
             "}, \"drive_status\": " + (s.driveStatus ? "1" : "0") + ", \"microstep\": " + std::to_string(s.microstep) +
             ", \"register_25\": " + std::to_string(s.reg25) + ", \"alarms\": [" + alarms + "]}");
}

// Seconds between polls: a decimal number from 0.05 to 3600.
bool parseInterval(const std::string& text, double& seconds) {
    if (text.empty())
        return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // strtod must have used the whole text: "2s" stops at the s and is refused, "0.5" is taken.
    // The limits are inclusive and also turn away infinity and NaN, which strtod accepts.
    // `seconds` is overwritten even when the result is false.
    return end && *end == '\0' && seconds >= 0.05 && seconds <= 3600;
}

}  // namespace

// Checks the options before asking for the link, so a usage error doesn't touch the port. After
// that each round polls, prints and, with --watch, sleeps.
int cmdStatus(CliContext& context, const CommandArgs&) {
    double interval = 0;
    bool json = false;
    if (int bad = context.textOrJson(json); bad != ExitOk)
        return bad;
    const std::string* watch = context.options.commandOption(CommandOption::Watch);
    if (watch && !parseInterval(*watch, interval))
        return context.usageError("--watch needs seconds from 0.05 to 3600, not " + *watch);

    DriveLink* link = context.link();
    if (!link)
        return ExitPort;
    for (bool first = true;; first = false) {
        // Taken before the poll, so that the poll's own time counts towards the interval. With
        // --watch 1 and a poll of 0.3 s the sleep lasts about 0.7 s; a poll longer than the
        // interval is followed by the next at once, and lost rounds are not made up.
        const auto started = std::chrono::steady_clock::now();
        ModbusResult result = ModbusResult::MB_SUCCESS;
        // The poll writes a failure's text to the master's console, which is
        // stderr only with -v; without it the text goes there now.
        if (PollDriveInfo(*link, &result) != PollOutcome::Ok) {
            if (!context.options.verbose)
                context.err.line(ModbusErrorString(result));
            return ExitDrive;
        }
        if (json) {
            // The values are decoded from the link's register image, not returned by the poll, so
            // this must stay after the check that the poll succeeded.
            printStatusJson(context.data, DecodeDriveStatus(link->image().RegValue().data()));
        } else {
            // The separator goes before every block but the first, so the output never ends with a
            // stray empty line. JSON needs none, as each line is a document.
            if (!first)
                context.out.line("");
            printStatus(context.out, DecodeDriveStatus(link->image().RegValue().data()));
        }
        // A piped stdout is usually buffered in full; without the flush a program reading the
        // --watch output would get the blocks late and in batches.
        std::fflush(stdout);
        // Without --watch one poll is all, and the interval, still 0, is never used.
        if (!watch)
            return ExitOk;
        std::this_thread::sleep_until(started + std::chrono::duration<double>(interval));
    }
}

}  // namespace dravolt::cli
