// dravolt scan: find the baud rate and slave address of a drive.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "core/modbus/DriveScan.h"
#include "core/motion/DriveVersion.h"

#include <cstdio>
#include <unistd.h>

namespace dravolt::cli {

int cmdScan(CliContext& context, const CommandArgs&) {
    ScanPlan plan;
    plan.format = context.serialSettings();
    plan.echoHint = kEchoHint;
    plan.all = context.options.commandOption("--all") != nullptr;
    bool json = false;
    if (int bad = context.textOrJson(json); bad != ExitOk)
        return bad;
    std::string problem;
    if (const auto* bauds = context.options.commandOption("--bauds");
        bauds && !ParseBaudList(*bauds, plan.bauds, problem))
        return context.usageError(problem);
    if (const auto* slaves = context.options.commandOption("--slaves");
        slaves && !ParseSlaveRange(*slaves, plan.firstSlave, plan.lastSlave, problem))
        return context.usageError(problem);

    DriveScan scan(
        plan,
        [&context](const SerialSettings& settings, std::string& error) { return context.openPort(settings, error); },
        context.traffic());
    // Progress only for a person watching: a script reading stderr gets errors alone.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    bool noticeSaid = false;
    while (!scan.done()) {
        if (showProgress) {
            std::fprintf(stderr, "\rscanning %d baud, slave %d (%d/%d)   ", scan.nextBaud(), scan.nextSlave(),
                         scan.probesDone() + 1, scan.probesTotal());
            std::fflush(stderr);  // a Windows console's stream is buffered
        }
        scan.step();
        if (const std::string& notice = scan.notice(); !notice.empty() && !noticeSaid) {
            context.err.line("dravolt: " + notice);
            noticeSaid = true;
        }
        if (const FoundDrive* drive = scan.foundByLastStep(); drive && !json) {
            if (showProgress) {
                std::fputs("\r\033[K", stderr);
                std::fflush(stderr);
            }
            context.out.line(std::to_string(drive->baud) + " " + std::to_string(drive->slave) + " " +
                             versionText(drive->version, VersionDigits::Two));
        }
    }
    if (showProgress) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    // The document is whole even when the scan ended early: the drives found so far.
    if (json) {
        std::string drives;
        for (const FoundDrive& drive : scan.found())
            drives += std::string(drives.empty() ? "" : ", ") + "{\"baud\": " + std::to_string(drive.baud) +
                      ", \"slave\": " + std::to_string(drive.slave) +
                      ", \"version\": " + jsonString(versionText(drive.version, VersionDigits::Two)) + "}";
        context.out.line("{\"drives\": [" + drives + "]}");
    }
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
