// dravolt station RECIPE: the end-of-line station. Each --port is a station
// of its own on a thread of its own: it waits for a drive, runs the recipe's
// steps on it (core/station: the same programming run, transfers and
// commands as `flash`, `params put --verify` and `save-eeprom`), ends the
// unit with one PASS or FAIL line and a record, waits until the drive is
// unplugged and starts again. Ctrl-C (and SIGTERM, SIGHUP; on Windows
// Ctrl-Break and closing the console window) ends the current step: the unit
// is recorded as stopped and the program ends.

#include "cli/Commands.h"
#include "core/station/FirstUnitChecks.h"
#include "core/station/Recipe.h"
#include "core/station/StationFlash.h"
#include "core/station/SerialNumber.h"
#include "core/station/StationLoop.h"
#include "core/station/StationRun.h"
#include "core/text/Utf8Text.h"
#include "platform/HostName.h"
#include "platform/ProcessText.h"
#include "platform/StopRequests.h"
#include "platform/Terminal.h"
#include "records/RecordSink.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace dravolt::cli {

namespace {

std::atomic<bool> runFlag{true};  // cleared by a stop request

// Lines of every port's station (its own, or its traffic log's), whole lines
// one at a time.
class SharedConsole final : public Console {
public:
    explicit SharedConsole(Console& out) : out_(out) {}
    void line(const std::string& text) override {
        std::lock_guard<std::mutex> hold(lock_);
        out_.line(text);
    }

private:
    Console& out_;
    std::mutex lock_;
};

// A word as a shell takes it back: left alone when it holds nothing a shell
// would act on, quoted otherwise.
std::string shellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) ||
              std::string_view("_./:@%+=,-").find(c) != std::string_view::npos))
            plain = false;
    if (plain)
        return word;
#ifdef _WIN32
    return "\"" + word + "\"";  // cmd and PowerShell: a path holds no double quote
#else
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// "dravolt --port P --baud B flash FIRMWARE --kind hex --boot-baud N --loader
// LOADER --recover" (--key-file for EHEX, --echo for an echoing adapter),
// written out whole so that it runs as printed from any folder.
std::string recoverCommand(const station::Recovery& recovery) {
    const bool ehex = recovery.kind == bsl::FirmwareKind::Ehex;
    std::string line = "dravolt --port " + shellWord(recovery.port) + " --baud " + std::to_string(recovery.baud) +
                       (recovery.adapterEcho ? " --echo" : "") + " flash " + shellWord(recovery.firmwarePath) +
                       (ehex ? " --kind ehex" : " --kind hex") + " --boot-baud " + std::to_string(recovery.bootBaud) +
                       " --loader " + shellWord(recovery.loaderPath);
    if (!recovery.keyFile.empty())
        line += " --key-file " + shellWord(recovery.keyFile);
    return line + " --recover";
}

// The serial numbers typed or scanned on stdin, one line each. One port asks
// at a time, so that the line that comes answers the port that asked.
class SerialNumbers {
public:
    explicit SerialNumbers(Console& out) : out_(out) {}

    // Reads stdin on a thread of its own: a stop request must not wait for
    // a line. The thread is left blocked in its read when the program ends,
    // holding its share of the lines. Started once, by the first that needs it.
    void start() {
        if (started_.exchange(true))
            return;
        std::thread([lines = lines_] {
            for (std::string line; std::getline(std::cin, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                std::lock_guard<std::mutex> hold(lines->lock);
                lines->queue.push_back(line);
                lines->ready.notify_all();
            }
            std::lock_guard<std::mutex> hold(lines->lock);
            lines->ended = true;
            lines->ready.notify_all();
        }).detach();
    }

    // The serial number of the port's next unit (its number is taken when
    // its drive answers); false when stdin has ended or a stop was requested.
    bool ask(const std::string& port, std::string& serial) {
        std::lock_guard<std::mutex> turn(turn_);
        for (;;) {
            out_.line(port + ": serial number of the next unit?");
            if (!take(serial))
                return false;
            std::string problem;
            switch (station::takeSerialNumber(serial, problem)) {
            case station::SerialEntry::Taken: return true;
            case station::SerialEntry::Empty: break;  // no serial number: asked again
            case station::SerialEntry::Refused:
                out_.line(port + ": serial number refused: " + problem + "; type it again");
                break;
            }
        }
    }

    // Says `prompt` and waits for a line, empty or not, for this port; false
    // when stdin has ended or a stop was requested.
    bool enter(const std::string& prompt) {
        std::lock_guard<std::mutex> turn(turn_);
        out_.line(prompt);
        std::string line;
        return take(line);
    }

private:
    bool take(std::string& line) {
        std::unique_lock<std::mutex> hold(lines_->lock);
        while (lines_->queue.empty() && !lines_->ended && runFlag)
            lines_->ready.wait_for(hold, std::chrono::milliseconds(50));
        if (lines_->queue.empty() || !runFlag)
            return false;
        line = lines_->queue.front();
        lines_->queue.pop_front();
        return true;
    }

    struct Lines {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<std::string> queue;
        bool ended = false;
    };
    Console& out_;
    std::atomic<bool> started_{false};
    std::mutex turn_;
    std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

// The unit's end line, in colour on a terminal.
std::string coloured(const UnitRecord& record, bool colour) {
    const std::string text = station::endLine(record);
    if (!colour)
        return text;
    const char* code = record.result == "pass"      ? "\033[1;32m"
                       : record.result == "stopped" ? "\033[1;33m"
                                                    : "\033[1;31m";
    return code + text + "\033[0m";
}

// A port's station on the terminal: its serial numbers asked on stdin, its
// end line in colour, the drive left in its loader reprogrammed on Enter.
class TerminalWatcher final : public station::StationWatcher {
public:
    TerminalWatcher(std::string port, std::string recoverLine, SerialNumbers& serials, Console& out, bool colour)
        : port_(std::move(port)), recoverLine_(std::move(recoverLine)), serials_(serials), out_(out), colour_(colour) {}

    bool serialNumber(std::string& serial) override { return serials_.ask(port_, serial); }
    void unitEnded(const UnitRecord& record) override { out_.line(coloured(record, colour_)); }
    bool recoveryRequested(int unit) override {
        serials_.start();
        const std::string prompt = port_ + ": unit " + std::to_string(unit) +
                                   "'s drive waits in its bootstrap loader; this port is not polled until it is "
                                   "reprogrammed: power the drive off and on, then press Enter to have the station "
                                   "reprogram it";
        if (serials_.enter(prompt))
            return true;
        if (runFlag)
            out_.line(port_ + ": no more input: this port stops; the drive is reprogrammed with `" + recoverLine_ +
                      "`");
        return false;
    }

private:
    std::string port_;
    std::string recoverLine_;
    SerialNumbers& serials_;
    Console& out_;
    bool colour_;
};

}  // namespace

int cmdStation(CliContext& context, const CommandArgs& args) {
    const CliOptions& options = context.options;
    station::Recipe recipe;
    if (std::string error; !station::readRecipe(args[0], recipe, error)) {
        context.err.line("dravolt: " + error);
        return ExitUsage;
    }
    // What a unit would find wrong only when it is there, refused before the
    // first: the flash's files, the ports.
    station::resolveFlashFiles(recipe, programFolder());
    station::PortSetup checked;
    checked.link.serial = context.serialSettings();
    std::string reason;
    station::PortTwice twice;
    station::FirstUnitCheck check = station::checkStationPorts(recipe, options.ports, checked.link.serial.baud, reason,
                                                               twice);
    if (check == station::FirstUnitCheck::Good)
        check = station::checkFlashFiles(recipe, checked, reason);
    if (check == station::FirstUnitCheck::PortTwice)
        reason = "--port " + twice.first + " and --port " + twice.second + " are the same port" +
                 (twice.identity == twice.second && twice.identity == twice.first ? std::string()
                                                                                  : " (" + twice.identity + ")") +
                 ": one station per port; give each port once";
    if (check != station::FirstUnitCheck::Good) {
        context.err.line("dravolt: " + reason);
        return ExitUsage;
    }
    const bool once = options.commandOption(CommandOption::Once) != nullptr;
    const bool askSerial = options.commandOption(CommandOption::AskSerial) != nullptr;
    const std::string* operatorOption = options.commandOption(CommandOption::Operator);
    const std::string operatorName = operatorOption ? *operatorOption : std::string();
    // Checked where it enters, as a serial number is: it goes to the
    // terminal, the records and the shared database.
    if (const std::string problem = plainTextProblem(operatorName); !problem.empty()) {
        context.err.line("dravolt: --operator refused: " + problem + "; give the name as one line of plain text");
        return ExitUsage;
    }
    const std::string* recordsOption = options.commandOption(CommandOption::Records);
    const std::string where = recordsOption ? *recordsOption : std::string(kDefaultRecordsFile);

    // Everything that can be refused is, before a drive is touched: the
    // records' place, each port. A shared database's sink says from its own
    // thread what became of the records it sends.
    SharedConsole out(context.out);
    SharedConsole traffic(context.traffic());
    runFlag = true;
    std::string error;
    std::unique_ptr<RecordSink> sink = openRecordSink(where, error,
                                                      {[&out](const std::string& line) { out.line(line); }, &runFlag});
    if (!sink) {
        context.err.line("dravolt: cannot keep the records in " + maskedPlace(where) + ": " + error);
        return ExitFile;
    }
    if (station::checkPortsOpen(options.ports, context.serialSettings(), options.timeoutMs / 1000.0, error) !=
        station::FirstUnitCheck::Good) {
        context.err.line(error);
        return ExitPort;
    }

    SerialNumbers serials(out);
    if (askSerial)
        serials.start();
    const bool colour = terminalTakesEscapes(stdout);
    const std::string host = hostName();

    StopRequests stop(runFlag);
    std::vector<station::PortSetup> setups;
    std::vector<std::unique_ptr<TerminalWatcher>> watchers;
    std::vector<station::StationWatcher*> watching;
    for (const std::string& port : options.ports) {
        station::PortSetup setup;
        setup.link = context.linkSettings();
        setup.link.port = port;
        setup.slave = options.slave;
        setup.skipFlashIfCurrent = options.commandOption(CommandOption::SkipFlashIfCurrent) != nullptr;
        setup.host = host;
        setup.programVersion = DRAVOLT_VERSION;
        setup.operatorName = operatorName;
        setup.unitNumbers = sink.get();
        setup.recoverCommand = recoverCommand(station::recoveryOf(recipe, setup));
        watchers.push_back(std::make_unique<TerminalWatcher>(port, setup.recoverCommand, serials, out, colour));
        watching.push_back(watchers.back().get());
        setups.push_back(std::move(setup));
    }
    station::StationLoop loop(recipe, setups, out, traffic, *sink, runFlag, watching, {once, askSerial});
    loop.start();
    loop.join();
    // The last records sent on, each call within its deadline; a stop
    // request ends the wait at once, the records kept in the local file.
    sink->finish();

    bool failed = false;
    bool unkept = false;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const station::PortTally& tally = loop.line(i).tally();
        // With --once every port owes one unit: none run (stopped while waiting) is no success.
        failed = failed || tally.failed || (once && tally.units == 0);
        unkept = unkept || tally.unkept;
    }
    return unkept ? ExitFile : failed ? ExitDrive : ExitOk;
}

}  // namespace dravolt::cli
