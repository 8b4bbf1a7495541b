#pragma once
// What every command of `dravolt` gets: the line options, consoles for
// stdout and stderr, and the drive link, opened on first use.
//
// A command is one handler in its own file (CmdRead.cpp, ...) and one row
// in the command table of main.cpp, which drives parsing and --help.

#include "core/link/DriveLink.h"
#include "core/link/LinkSettings.h"
#include "core/text/Number.h"
#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/WholeFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dravolt::cli {

// Where a notice about the adapter's echo sends the user (ModbusMaster::setEchoHint).
inline constexpr const char* kEchoHint = "--echo, or the check box in the communication setup";

using dravolt::parseNumber;  // option values are read with the core's parser

// Exit codes of dravolt.
enum Exit : int {
    ExitOk = 0,
    ExitDrive = 1,  // the drive failed: the ModbusErrorString text on stderr
    ExitUsage = 2,  // bad command line
    ExitPort = 3,   // the port could not be opened: its error text on stderr
    ExitFile = 4,   // a parameter, records, firmware or loader file could not be read or written
    // params diff exits 1 when the sets differ; a drive that fails there
    // gives this code instead.
    ExitDiffDrive = 5,
};

// Each command's own options, by which a handler looks one up (its rows are
// in the command tables of main.cpp). An option several commands take, such
// as --format, is one identifier in each of their tables.
enum class CommandOption : int {
    Format = 1,
    Watch,
    Output,
    Drive,
    Verify,
    Defaults,
    Force,
    DryRun,
    Speed,
    Acc,
    Dec,
    Ppr,
    Distance,
    SpeedUnit,
    AccUnit,
    DecUnit,
    Kind,
    BootBaud,
    Loader,
    KeyFile,
    ProtectionRetries,
    Report,
    Recover,
    Once,
    AskSerial,
    Records,
    SkipFlashIfCurrent,
    Operator,
    Bauds,
    Slaves,
    All,
    Since,
    Serial,
    Failed,
    Waiting,
};

// One command option as given: a flag's value is empty.
struct CommandOptionUse {
    CommandOption id;
    std::string name;  // as the user wrote it, for a complaint
    std::string value;
};

struct CliOptions {
    std::string port;                // number or device path (the last --port)
    std::vector<std::string> ports;  // every --port, in order (only flash takes more than one)
    int baud = kDefaultBaud;
    int parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 1;
    int timeoutMs = kDefaultTimeoutMs;
    int slave = 1;
    bool verbose = false;           // traffic-log lines to stderr
    bool echo = false;              // the adapter echoes what it sends (SerialSettings::adapterEcho)
    int retries = kDefaultRetries;  // repeats of a failed read or parameter write
    std::string logFile;            // traffic-log lines appended to this file (empty: none)
    // The command's own options, in the order given.
    std::vector<CommandOptionUse> commandOptions;
    // The value of a command option, or null when it was not given (the last one counts).
    const std::string* commandOption(CommandOption id) const {
        const std::string* found = nullptr;
        for (const CommandOptionUse& use : commandOptions)
            if (use.id == id)
                found = &use.value;
        return found;
    }
};

// Prints each line, with a newline, to a stdio stream, its control
// characters escaped (terminalText): the lines carry serial numbers and
// drives' and servers' words. A line for a person is put in the run's
// language (translated); values, tables, JSON and the traffic log are
// printed as given.
class StreamConsole final : public Console {
public:
    enum class Lines { ForPeople, AsGiven };
    explicit StreamConsole(std::FILE* stream, Lines lines = Lines::ForPeople) : stream_(stream), lines_(lines) {}
    void line(const std::string& text) override;

private:
    std::FILE* stream_;
    Lines lines_;
};

// Hands each line to every console in `targets` (none: the line is dropped).
class TeeConsole final : public Console {
public:
    void line(const std::string& text) override {
        for (Console* target : targets)
            target->line(text);
    }
    std::vector<Console*> targets;
};

// Opens a port given as on the command line (a number or a device path);
// null with the error text in `error`. `portNumber` receives the number (0
// for a path).
std::unique_ptr<SerialPort> openPortByName(const std::string& port, const SerialSettings& settings, std::string& error,
                                           int* portNumber = nullptr);

class CliContext {
public:
    CliContext(const CliOptions& options, Console& out, Console& err);

    // The link on the open port; opened on the first call. Null when the
    // port cannot be opened, after its error text went to stderr (then
    // return ExitPort).
    DriveLink* link();

    // The link settings of the line options (--port, the line, --timeout, --retries).
    LinkSettings linkSettings() const;
    // The port settings of the line options.
    SerialSettings serialSettings() const;
    // Opens the --port port with `settings`; null with the error text in
    // `error`. `portNumber` receives the port's number (0 for a device path).
    std::unique_ptr<SerialPort> openPort(const SerialSettings& settings, std::string& error,
                                         int* portNumber = nullptr) const;
    // The traffic log's console (-v, --log).
    Console& traffic() { return traffic_; }

    // Opens the traffic-log file of --log for appending, before anything is
    // sent; false after its error text went to stderr (then return ExitFile).
    bool openTrafficLog();

    // Writes the text of a failed transaction to stderr; returns ExitDrive.
    int driveFailed(ModbusResult result);
    // Writes how many requests were repeated to stderr, when any were: a
    // marginal line shows without -v.
    void sayRepeats();
    // Writes a usage complaint to stderr; returns ExitUsage.
    int usageError(const std::string& text);
    // The command's --format text|json: sets `json`; returns ExitOk, or
    // ExitUsage after the complaint about another value.
    int textOrJson(bool& json);

    const CliOptions& options;
    Console& out;                                               // results, to stdout
    Console& err;                                               // errors, to stderr
    StreamConsole data{stdout, StreamConsole::Lines::AsGiven};  // values, tables and JSON, to stdout

private:
    StreamConsole trafficStderr_{stderr, StreamConsole::Lines::AsGiven};
    AppendFileConsole trafficFile_;
    TeeConsole traffic_;
    SleepDelay delay_;
    std::unique_ptr<DriveLink> link_;
};

using CommandArgs = std::vector<std::string>;

}  // namespace dravolt::cli
