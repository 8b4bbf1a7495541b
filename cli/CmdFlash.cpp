// dravolt flash FIRMWARE: the updater's programming run from the command
// line. The same steps, lines and pauses as the updater's worker (the run is
// the core's ProgrammingRun); the console lines go to stdout, a progress bar
// to stderr when it is a terminal. Ctrl-C (and SIGTERM, SIGHUP; on Windows
// Ctrl-Break and closing the console window) stops the run after its current
// step.

#include "cli/Commands.h"
#include "cli/FlashReport.h"
#include "cli/ProgressBar.h"
#include "platform/ProcessText.h"
#include "platform/StopRequests.h"
#include "platform/Terminal.h"
#include "platform/crypto/Sha256.h"
#include "platform/serial/SerialPort.h"
#include "core/bsl/ProgrammingRun.h"
#include "core/text/Catalogue.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <climits>
#include <cstdio>

namespace dravolt::cli {

namespace {

// A script must end: a loader that answers "Protection error" again and
// again is given up after this many repeats (Relodex repeats without end).
constexpr long kDefaultProtectionRetries = 20;

std::atomic<bool> runFlag{true};

// The drive's line in the report as soon as its run has ended; when it
// cannot be kept, the user is told and the exit is not a success.
int record(CliContext& context, FlashReport& report, const FlashOutcome& outcome, std::mutex& outLock) {
    std::string error;
    if (report.add(outcome, error))
        return outcome.code;
    std::lock_guard<std::mutex> hold(outLock);
    context.err.line("dravolt: the report line of " + outcome.port + " was not kept: " + error);
    return outcome.code == ExitOk ? ExitFile : outcome.code;
}

// The line that tells why a run did not succeed.
std::string failureText(const bsl::ProgrammingRun& run) {
    if (!run.fileFailure().empty())
        return run.fileFailure();
    if (!runFlag && run.failureLine().empty())
        return "dravolt: stopped before the run ended" +
               (run.lastCode() != bsl::LoaderResult::NoError
                    ? std::string(" (last result: ") + bsl::error_message(run.lastCode()) + ")"
                    : std::string());
    return run.failureLine();
}

int exitCodeOf(const bsl::ProgrammingRun& run) {
    if (run.succeeded())
        return ExitOk;
    return run.portFailed() ? ExitPort : !run.fileFailure().empty() ? ExitFile : ExitDrive;
}

// How a drive's run ended, for its report line.
void describeRun(const bsl::ProgrammingRun& run, FlashOutcome& outcome) {
    outcome.code = exitCodeOf(run);
    outcome.loaderCode = static_cast<int>(run.lastCode());
    outcome.text = run.succeeded() ? std::string("ok") : failureText(run);
    outcome.step = bsl::runStageName(run.stage());
    // Of the bytes the run itself read: what was checked is what was programmed.
    if (!run.firmwareBytes().empty())
        Sha256OfBytes(run.firmwareBytes(), outcome.firmwareSha256);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The last line of a drive's run: how it ended, whatever the output goes to.
std::string verdictLine(const FlashOutcome& outcome) {
    return outcome.port + (outcome.code == ExitOk ? " ok" : " failed: " + outcome.text);
}

// The run's lines and its verdict go to stdout; a failure's lines are said
// again on stderr for a script that reads errors there, but not when both
// reach the same person's terminal, who would read them twice.
bool failuresRepeatedOnStderr() { return !(isTerminal(stdout) && isTerminal(stderr)); }

// The run opens its port itself: at the drive's baud rate, then again at the bootstrap's.
bsl::PortOpener openerFor(const bsl::RunSettings& settings, const std::string& port) {
    return bsl::portOpenerFor(parsePortChoice(port), settings.adapterEcho);
}

int flashOne(CliContext& context, const bsl::RunSettings& settings, FlashReport& report) {
    const auto wallStart = std::chrono::system_clock::now();
    const auto start = std::chrono::steady_clock::now();
    SleepDelay delay;
    ProgressBar bar(stderr, ProgressBar::AtEnd::Kept);
    bsl::ProgrammingRun run(settings, openerFor(settings, context.options.port), context.out, delay, bar);
    run.standardOutput = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
    const bool ok = run.runToFinish(runFlag);
    bar.end();
    FlashOutcome outcome;
    outcome.port = context.options.port;
    outcome.start = wallStart;
    outcome.seconds = secondsSince(start);
    describeRun(run, outcome);
    if (failuresRepeatedOnStderr()) {
        if (!ok)
            context.err.line(outcome.text);
        if (!run.strandedLine().empty())
            context.err.line(run.strandedLine());
    }
    std::mutex outLock;
    const int code = record(context, report, outcome, outLock);
    context.out.line(verdictLine(outcome));
    return code;
}

// Lines of one drive's run among several, each led by "[PORT] ".
class PrefixConsole final : public Console {
public:
    PrefixConsole(const std::string& port, Console& out, std::mutex& lock)
        : prefix_("[" + port + "] "), out_(out), lock_(lock) {}
    void line(const std::string& text) override {
        std::lock_guard<std::mutex> hold(lock_);
        out_.line(prefix_ + text);
    }

private:
    std::string prefix_;
    Console& out_;
    std::mutex& lock_;
};

// One run per port, all at once, one thread each: the runs are made of fixed
// pauses and waits on their own lines, so eight take about as long as one.
int flashMany(CliContext& context, const bsl::RunSettings& settings, FlashReport& report) {
    const auto& ports = context.options.ports;
    std::mutex outLock;
    std::vector<FlashOutcome> outcomes(ports.size());
    std::vector<int> codes(ports.size(), ExitOk);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < ports.size(); ++i)
        workers.emplace_back([&, i] {
            FlashOutcome& outcome = outcomes[i];
            outcome.port = ports[i];
            outcome.start = std::chrono::system_clock::now();
            const auto start = std::chrono::steady_clock::now();
            PrefixConsole console(ports[i], context.out, outLock);
            SleepDelay delay;
            bsl::RunObserver quiet;  // no progress bars: eight would overwrite each other
            bsl::ProgrammingRun run(settings, openerFor(settings, ports[i]), console, delay, quiet);
            run.runToFinish(runFlag);
            outcome.seconds = secondsSince(start);
            describeRun(run, outcome);
            codes[i] = record(context, report, outcome, outLock);
        });
    for (auto& worker : workers)
        worker.join();

    bool allOk = true;
    bool allKept = true;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const FlashOutcome& outcome = outcomes[i];
        context.out.line(verdictLine(outcome));
        allOk = allOk && outcome.code == ExitOk;
        allKept = allKept && codes[i] == outcome.code;
    }
    return !allOk ? ExitDrive : allKept ? ExitOk : ExitFile;
}

}  // namespace

int cmdFlash(CliContext& context, const CommandArgs& args) {
    const CliOptions& options = context.options;
    bsl::RunSettings settings;
    settings.firmwarePath = args[0];
    const std::string* kind = options.commandOption(CommandOption::Kind);
    if (kind && *kind != "hex" && *kind != "ehex")
        return context.usageError("--kind is hex or ehex, not " + *kind);
    const bool ehexName = settings.firmwarePath.size() >= 5 &&
                          settings.firmwarePath.compare(settings.firmwarePath.size() - 5, 5, ".ehex") == 0;
    settings.kind = (kind ? *kind == "ehex" : ehexName) ? bsl::FirmwareKind::Ehex : bsl::FirmwareKind::Hex;
    if (!bsl::firmwareKindFits(settings.firmwarePath, settings.kind))
        return context.usageError(std::string(text(TextId::FileKindWrong)) + " (" + settings.firmwarePath + " is no " +
                                  (settings.kind == bsl::FirmwareKind::Ehex ? "EHEX" : "HEX") + " file name)");
    long bootBaud = options.baud;
    if (const std::string* value = options.commandOption(CommandOption::BootBaud);
        value && !parseNumber(*value, 1, 10000000, bootBaud))
        return context.usageError("--boot-baud needs a positive number, not " + *value);
    settings.driveBaud = options.baud;
    settings.adapterEcho = options.echo;
    settings.echoHint = kEchoHint;
    settings.bootBaud = static_cast<int>(bootBaud);
    if (const std::string* loader = options.commandOption(CommandOption::Loader))
        settings.loaderPath = *loader;
    settings.recover = options.commandOption(CommandOption::Recover) != nullptr;
    settings.recoverHint =
        "A drive left in its bootstrap loader by an earlier failed run is reprogrammed with "
        "`dravolt flash FIRMWARE --recover`.";
    settings.firmwareHint = "check the file's name and folder";
    settings.loaderHint = "put the loader there, or name it with --loader FILE";
    settings.strandedHint =
        "the drive waits in its bootstrap loader: power it off and on, then run again with --recover";
    long retries = kDefaultProtectionRetries;
    if (const std::string* value = options.commandOption(CommandOption::ProtectionRetries);
        value && !parseNumber(*value, 0, 1000000, retries))
        return context.usageError("--protection-retries needs a number 0 or more, not " + *value);
    settings.protectionRetries = static_cast<int>(retries);
    if (settings.kind == bsl::FirmwareKind::Ehex) {
        const std::string* keyFile = options.commandOption(CommandOption::KeyFile);
        settings.keyFile = bsl::ehexKeyFilePath(keyFile ? *keyFile : std::string(), programFolder());
    }

    FlashReport report;
    if (const std::string* path = options.commandOption(CommandOption::Report)) {
        std::string error;
        if (!report.open(*path, settings.firmwarePath, error)) {
            context.err.line("dravolt: cannot write the report: " + error);
            return ExitFile;
        }
    }

    runFlag = true;
    auto flash = [&] {
        return options.ports.size() > 1 ? flashMany(context, settings, report) : flashOne(context, settings, report);
    };
    // Ending the program (Ctrl-C, kill, a closed terminal or console window)
    // stops every run after its current step, so each drive's line reaches
    // the report.
    StopRequests stop(runFlag);
    return flash();
}

}  // namespace dravolt::cli
