// dravolt flash FIRMWARE: the updater's programming run from the command
// line. The same steps, lines and pauses as the updater's worker (the run is
// the core's ProgrammingRun); the console lines go to stdout, a progress bar
// to stderr when it is a terminal. Ctrl-C stops the run after its current step.

#include "cli/Commands.h"
#include "platform/serial/SerialPort.h"
#include "core/bsl/ProgrammingRun.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace dravolt::cli {

namespace {

// A script must end: a loader that answers "Protection error" again and
// again is given up after this many repeats (Relodex repeats without end).
constexpr long kDefaultProtectionRetries = 20;

std::atomic<bool> runFlag{true};
void onInterrupt(int) { runFlag = false; }

// The folder of the running program, where the default key file lives.
std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// A bar on stderr while the flash is programmed; nothing when stderr is no terminal.
class ProgressBar final : public bsl::RunObserver {
public:
    ProgressBar() : enabled_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() override { end(); }
    void progress(double percent) override {
        if (!enabled_)
            return;
        const int width = 40;
        const int filled = static_cast<int>(percent * width / 100.0 + 0.5);
        const int shown = static_cast<int>(percent + 0.5);
        if (shown == lastShown_)
            return;
        lastShown_ = shown;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), '.').c_str(), shown);
        std::fflush(stderr);
        drawn_ = true;
    }
    void programmingStarted() override { lastShown_ = -1; }
    void end() {
        if (drawn_)
            std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    bool enabled_;
    bool drawn_ = false;
    int lastShown_ = -1;
};

}  // namespace

int cmdFlash(CliContext& context, const CommandArgs& args) {
    const CliOptions& options = context.options;
    bsl::RunSettings settings;
    settings.firmwarePath = args[0];
    const std::string* kind = options.commandOption("--kind");
    if (kind && *kind != "hex" && *kind != "ehex")
        return context.usageError("--kind is hex or ehex, not " + *kind);
    const bool ehexName = settings.firmwarePath.size() >= 5 &&
                          settings.firmwarePath.compare(settings.firmwarePath.size() - 5, 5, ".ehex") == 0;
    settings.kind = (kind ? *kind == "ehex" : ehexName) ? bsl::FirmwareKind::Ehex : bsl::FirmwareKind::Hex;
    if (!bsl::firmwareKindFits(settings.firmwarePath, settings.kind))
        return context.usageError("文件类型错误！ (" + settings.firmwarePath + " is no " +
                                  (settings.kind == bsl::FirmwareKind::Ehex ? "EHEX" : "HEX") + " file name)");
    long bootBaud = options.baud;
    if (const std::string* value = options.commandOption("--boot-baud"); value && !parseNumber(*value, 1, 10000000, bootBaud))
        return context.usageError("--boot-baud needs a positive number, not " + *value);
    settings.driveBaud = options.baud;
    settings.bootBaud = static_cast<int>(bootBaud);
    if (const std::string* loader = options.commandOption("--loader"))
        settings.loaderPath = *loader;
    settings.recover = options.commandOption("--recover") != nullptr;
    settings.recoverHint = "A drive left in its bootstrap loader by an earlier failed run is reprogrammed with "
                           "`dravolt flash FIRMWARE --recover`.";
    long retries = kDefaultProtectionRetries;
    if (const std::string* value = options.commandOption("--protection-retries");
        value && !parseNumber(*value, 0, 1000000, retries))
        return context.usageError("--protection-retries needs a number 0 or more, not " + *value);
    settings.protectionRetries = static_cast<int>(retries);
    if (settings.kind == bsl::FirmwareKind::Ehex) {
        const std::string* keyFile = options.commandOption("--key-file");
        settings.keyFile = bsl::ehexKeyFilePath(keyFile ? *keyFile : std::string(), programFolder());
    }

    // The run opens the port itself: at the drive's baud rate, then again at the bootstrap's.
    long number = 0;
    const bool byNumber = options.port.find_first_not_of("0123456789") == std::string::npos &&
                          parseNumber(options.port, 0, 9999, number);
    bsl::PortOpener opener = [&](int baud, std::string& error) {
        SerialSettings line;
        line.baud = baud;
        return byNumber ? openSerialPort(static_cast<int>(number), line, error)
                        : openSerialPort(options.port, line, error);
    };

    SleepDelay delay;
    ProgressBar bar;
    bsl::ProgrammingRun run(settings, opener, context.out, delay, bar);
    run.standardOutput = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };

    runFlag = true;
#ifdef _WIN32
    const auto previous = std::signal(SIGINT, onInterrupt);
    const bool ok = run.runToFinish(runFlag);
    std::signal(SIGINT, previous);
#else
    struct sigaction action {}, previous {};
    action.sa_handler = onInterrupt;
    ::sigaction(SIGINT, &action, &previous);
    const bool ok = run.runToFinish(runFlag);
    ::sigaction(SIGINT, &previous, nullptr);
#endif
    bar.end();

    if (ok)
        return ExitOk;
    if (!runFlag && run.failureLine().empty())
        context.err.line("dravolt: stopped before the run ended" +
                         (run.lastCode() ? std::string(" (last result: ") + bsl::error_message(run.lastCode()) + ")"
                                         : std::string()));
    else
        context.err.line(run.failureLine());
    return run.portFailed() ? ExitPort : ExitDrive;
}

}  // namespace dravolt::cli
