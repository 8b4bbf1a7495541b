// dravolt scan: find the baud rate and slave address of a drive.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/ProgressBar.h"
#include "core/modbus/DriveScan.h"
#include "core/motion/DriveVersion.h"

#include <cstdio>

namespace dravolt::cli {

// Turns the options into a ScanPlan, then runs the scan one step at a time, so that progress,
// notices and found drives can be shown between probes.
int cmdScan(CliContext& context, const CommandArgs&) {
    ScanPlan plan;
    plan.format = context.serialSettings();
    plan.echoHint = kEchoHint;
    plan.all = context.options.commandOption(CommandOption::All) != nullptr;
    bool json = false;
    if (int bad = context.textOrJson(json); bad != ExitOk)
        return bad;
    std::string problem;
    // The parser runs only when the option was given; otherwise the plan keeps the values it was
    // constructed with. The same holds for --slaves.
    if (const auto* bauds = context.options.commandOption(CommandOption::Bauds);
        bauds && !ParseBaudList(*bauds, plan.bauds, problem))
        return context.usageError(problem);
    if (const auto* slaves = context.options.commandOption(CommandOption::Slaves);
        slaves && !ParseSlaveRange(*slaves, plan.firstSlave, plan.lastSlave, problem))
        return context.usageError(problem);

    DriveScan scan(
        plan,
        [&context](const SerialSettings& settings, std::string& error) { return context.openPort(settings, error); },
        context.traffic());
    ProgressBar progress(stderr, ProgressBar::AtEnd::Cleared);
    bool noticeSaid = false;
    while (!scan.done()) {
        // Composed before step(), while nextBaud() and nextSlave() still name the probe about to
        // run. Hence the + 1: with 0 of 20 probes done it shows 1/20.
        char line[96];
        std::snprintf(line, sizeof line, "scanning %d baud, slave %d (%d/%d)   ", scan.nextBaud(), scan.nextSlave(),
                      scan.probesDone() + 1, scan.probesTotal());
        progress.show(line);
        scan.step();
        // Only the first notice is printed; the flag keeps later steps from repeating it.
        if (const std::string& notice = scan.notice(); !notice.empty() && !noticeSaid) {
            context.err.line("dravolt: " + notice);
            noticeSaid = true;
        }
        // In text form a drive is printed as soon as it answers, after the progress line is ended
        // so the two don't mix. With JSON it waits for the document below.
        if (const FoundDrive* drive = scan.foundByLastStep(); drive && !json) {
            progress.end();
            context.data.line(std::to_string(drive->baud) + " " + std::to_string(drive->slave) + " " +
                              versionText(drive->version, VersionDigits::Two));
        }
    }
    progress.end();
    // The document is whole even when the scan ended early: the drives found so far.
    if (json) {
        std::string drives;
        for (const FoundDrive& drive : scan.found())
            drives += std::string(drives.empty() ? "" : ", ") + "{\"baud\": " + std::to_string(drive.baud) +
                      ", \"slave\": " + std::to_string(drive.slave) +
                      ", \"version\": " + jsonString(versionText(drive.version, VersionDigits::Two)) + "}";
        context.data.line("{\"drives\": [" + drives + "]}");
    }
    // Tested before the empty result: a port failure gives ExitPort even when drives were found,
    // and is never reported as "no drive answered".
    if (!scan.portError().empty()) {
        context.err.line(scan.portError());
        return ExitPort;
    }
    if (scan.found().empty()) {
        context.err.line("no drive answered");
        return ExitDrive;
    }
    return ExitOk;
}

}  // namespace dravolt::cli
