// dravolt: the drive from the command line.

#include "cli/Commands.h"
#include "core/link/PortChoice.h"
#include "core/settings/Settings.h"
#include "core/text/OptionTable.h"
#include "core/text/TerminalText.h"
#include "core/text/Translated.h"
#include "platform/ProcessText.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace dravolt;
using namespace dravolt::cli;

namespace {

struct Command {
    const char* name;
    const char* usage;  // arguments after the name
    const char* help;
    int minArgs;
    int maxArgs;
    bool needsPort;  // talks to the drive: --port must be given
    int (*run)(CliContext&, const CommandArgs&);
    // Options of this command only (its help describes them), or null.
    const OptionTable* options = nullptr;
};

// A row of a command's own table: the command's help describes it.
OptionRow own(CommandOption id, const char* name, const char* argument = "", bool file = false) {
    return {name, "", argument, "", static_cast<int>(id), file};
}

const OptionTable kFormatOptions = {own(CommandOption::Format, "--format", "text|json")};
const OptionTable kStatusOptions = {own(CommandOption::Watch, "--watch", "SECONDS"),
                                    own(CommandOption::Format, "--format", "text|json")};
const OptionTable kParamsOptions = {own(CommandOption::Output, "-o", "FILE", true),
                                    own(CommandOption::Format, "--format", "table|csv|json"),
                                    own(CommandOption::Drive, "--drive"),
                                    own(CommandOption::Verify, "--verify"),
                                    own(CommandOption::Defaults, "--defaults"),
                                    own(CommandOption::Force, "--force"),
                                    own(CommandOption::DryRun, "--dry-run")};
const OptionTable kProfileOptions = {own(CommandOption::Speed, "--speed", "V"),
                                     own(CommandOption::Acc, "--acc", "A"),
                                     own(CommandOption::Dec, "--dec", "D"),
                                     own(CommandOption::Ppr, "--ppr", "N"),
                                     own(CommandOption::Distance, "--distance", "P"),
                                     own(CommandOption::SpeedUnit, "--speed-unit", "rps|rpm"),
                                     own(CommandOption::AccUnit, "--acc-unit", "rps2|rpm-per-s"),
                                     own(CommandOption::DecUnit, "--dec-unit", "rps2|rpm-per-s"),
                                     own(CommandOption::Format, "--format", "text|json")};
const OptionTable kFlashOptions = {own(CommandOption::Kind, "--kind", "hex|ehex"),
                                   own(CommandOption::BootBaud, "--boot-baud", "B"),
                                   own(CommandOption::Loader, "--loader", "PATH", true),
                                   own(CommandOption::KeyFile, "--key-file", "PATH", true),
                                   own(CommandOption::ProtectionRetries, "--protection-retries", "N"),
                                   own(CommandOption::Report, "--report", "FILE", true),
                                   own(CommandOption::Recover, "--recover")};
const OptionTable kStationOptions = {own(CommandOption::Once, "--once"), own(CommandOption::AskSerial, "--ask-serial"),
                                     own(CommandOption::Records, "--records", "FILE|URL", true),
                                     own(CommandOption::SkipFlashIfCurrent, "--skip-flash-if-current"),
                                     own(CommandOption::Operator, "--operator", "NAME")};
const OptionTable kKeyOptions = {own(CommandOption::KeyFile, "--key-file", "PATH", true)};
const OptionTable kScanOptions = {own(CommandOption::Bauds, "--bauds", "B,B,..."),
                                  own(CommandOption::Slaves, "--slaves", "FIRST-LAST"),
                                  own(CommandOption::Format, "--format", "text|json"),
                                  own(CommandOption::All, "--all")};
const OptionTable kRecordsOptions = {own(CommandOption::Records, "--records", "FILE|URL", true),
                                     own(CommandOption::Since, "--since", "DATE"),
                                     own(CommandOption::Serial, "--serial", "TEXT"),
                                     own(CommandOption::Failed, "--failed"),
                                     own(CommandOption::Waiting, "--waiting"),
                                     own(CommandOption::Format, "--format", "table|csv|json")};

// Every command of dravolt: one row here, the handler in its own file.
const Command kCommands[] = {
    {"read", "START [COUNT] [--format text|json]",
     "read COUNT (default 1, at most 125) registers from START; prints \"ADDRESS VALUE\" lines, or with --format json "
     "one document {\"registers\": [{\"address\": A, \"value\": V}, ...]}",
     1, 2, true, cmdRead, &kFormatOptions},
    {"write", "REG VALUE", "write one register; VALUE decimal or 0x hex, negative as 16-bit two's complement", 2, 2,
     true, cmdWrite},
    {"status", "[--watch SECONDS] [--format text|json]",
     "one poll of registers 0-25, decoded: bus voltage, speed, counters, inputs, output, alarms; "
     "--watch repeats it every SECONDS until a poll fails or the program is stopped; --format json: one document "
     "per poll, on one line each",
     0, 0, true, cmdStatus, &kStatusOptions},
    {"profile",
     "--speed V --acc A --dec D --ppr N --distance P [--speed-unit rps|rpm] [--acc-unit rps2|rpm-per-s] "
     "[--dec-unit rps2|rpm-per-s] [--format text|json]",
     "the move profile offline: ta, td, T, peak speed (r/s), Sa, Sd and the five plot points", 0, 0, false, cmdProfile,
     &kProfileOptions},
    {"params", "get [-o FILE] [--format table|csv|json]",
     "read all 200 parameter registers; write them to the parameter file FILE, or print one row per parameter "
     "(also with -o when --format is given)",
     1, 3, false, cmdParams, &kParamsOptions},
    {"params", "put FILE [--verify] [--force] [--dry-run]",
     "write a parameter file (the 200 registers, or the CSV or JSON that get and show write) to the drive, after "
     "checking it whole: a file that is no parameter set is refused, values outside their ranges need --force; the "
     "drive is read first (a CSV or JSON file changes only the registers it holds); --dry-run: print the registers "
     "that would change and write nothing, exit 0 when none, 1 when some; --verify: read them all back and print "
     "\"REG NAME wrote X read Y\" for each writable register that did not take its value, exit 1 when any",
     1, 3, false, cmdParams, &kParamsOptions},
    {"params", "show FILE [--format table|csv|json]", "print the parameters of a parameter file", 1, 3, false,
     cmdParams, &kParamsOptions},
    {"params", "diff A [B | --drive] [--format table|csv|json]",
     "compare parameter file A with file B or with the drive's registers as the comparison window does; prints the "
     "rows that differ; exit 0 equal, 1 different, 5 the drive failed",
     1, 3, false, cmdParams, &kParamsOptions},
    {"params", "diff A --defaults | diff --drive --defaults [--format table|csv|json]",
     "the parameters of file A (or of the drive) whose value differs from the register map's default, those the "
     "parameter window shows in bold; exit 0 none, 1 some, 5 the drive failed",
     1, 3, false, cmdParams, &kParamsOptions},
    {"save-eeprom", "", "make the drive save its parameters to EEPROM, then read them back", 0, 0, true, cmdSaveEeprom},
    {"restore-defaults", "", "make the drive restore its default parameters, then read them back", 0, 0, true,
     cmdRestoreDefaults},
    {"flash",
     "FIRMWARE [--kind hex|ehex] [--boot-baud B] [--loader PATH] [--key-file PATH] [--recover] "
     "[--protection-retries N] [--report FILE]",
     "program FIRMWARE through the chip's bootstrap loader as the updater does (--baud: the drive's rate, "
     "--boot-baud: the bootstrap loader's, default the same; --kind: default ehex for a .ehex name, else hex; "
     "--loader: default XMC1300/XMC1x_ASCLoader.hex; --recover: the drive already waits in its bootstrap loader, "
     "left there by an earlier failed run: start with the handshake at --boot-baud; --protection-retries: give up "
     "after N repeats of \"Protection error\", default 20); console lines on stdout, progress on stderr; "
     "--port given several times: all drives at once, each line led by \"[PORT] \", then \"PORT ok\" or "
     "\"PORT failed: TEXT\" for each (exit 0 only when all succeeded); --report FILE: append one JSON line per "
     "drive (port, firmware name and SHA-256, start, seconds, code, step reached, result)",
     1, 1, true, cmdFlash, &kFlashOptions},
    {"scan", "[--bauds B,B,...] [--slaves FIRST-LAST] [--all] [--format text|json]",
     "find a drive: for each baud rate (default 38400,19200,9600,57600,115200), each slave address (default 1-247), "
     "one read of register 94 with 50 ms of silence as the time-out; prints \"BAUD SLAVE VERSION\" for each drive "
     "that answers (--format json: one document {\"drives\": [{\"baud\", \"slave\", \"version\"}, ...]} at the "
     "end); stops at the first unless --all; progress on stderr when it is a terminal; exit 0 found, 1 none",
     0, 0, true, cmdScan, &kScanOptions},
    {"ehex-encrypt", "IN.hex OUT.ehex [--key-file PATH]", "encrypt a HEX file into an EHEX file with the EHEX key", 2,
     2, false, cmdEhexEncrypt, &kKeyOptions},
    {"station", "RECIPE [--once] [--ask-serial] [--records FILE|URL] [--skip-flash-if-current] [--operator NAME]",
     "the end-of-line station: on each --port (several: all at once, each on its own), unit after unit: wait for a "
     "drive (\"PORT: waiting for a drive\", word 94 read every 0.5 s), run the recipe's steps (flash, identity, "
     "download, verify, eeprom, motion; each with its line and time), end with \"PORT PASS unit N\" or \"PORT FAIL "
     "unit N: STEP: REASON\" and a record (--records: an SQLite file, default dravolt-records.sqlite, or a "
     "postgresql:// URL), then wait until the drive is unplugged; --once: one unit per port, exit 0 all passed, 1 "
     "not; --ask-serial: read each unit's serial number from stdin first; --skip-flash-if-current: no flash for a "
     "drive that reports the recipe's version; --operator: the operator's name, kept in each unit's record; units are "
     "numbered on from the highest number the records place holds for this PC; Ctrl-C or SIGTERM ends the current "
     "step, records the unit as "
     "stopped and exits; a bad recipe: one line naming its line, exit 2, before any drive is touched",
     1, 1, true, cmdStation, &kStationOptions},
    {"ports", "[--format text|json]",
     "list the serial ports: number, device, the stable /dev/serial/by-id and by-path names, and for a USB adapter "
     "its vendor and product (ids and names) and serial number; any of them serves as --port. On Windows: the COM "
     "ports with the names Windows gives them",
     0, 0, false, cmdPorts, &kFormatOptions},
    {"records", "[--records FILE|URL] [--since DATE] [--serial TEXT] [--failed] [--waiting] [--format table|csv|json]",
     "list the end-of-line station's records, oldest first, from the SQLite file FILE (default "
     "dravolt-records.sqlite in the working folder) or the PostgreSQL database of a postgresql:// URL; --since: the "
     "units started at or after DATE (2026-12-31, or a UTC time 2026-12-31T08:00); --serial: whose serial number "
     "contains TEXT; --failed: the units that did not pass (failed or stopped); --waiting: the records of the local "
     "file (FILE, or dravolt-records.sqlite beside a URL) not yet in their PostgreSQL database: the ones that wait "
     "to be sent and the ones it refused, with its reason; --format csv or json: every field (uuid: the unit's "
     "identifier) and the steps with their seconds",
     0, 0, false, cmdRecords, &kRecordsOptions},
};

constexpr const char* kSummary = "the Dravolt drive from the command line";
constexpr const char* kDescription =
    "dravolt reads and writes a Dravolt drive's registers over Modbus RTU, saves and compares its parameters, "
    "programs its flash through the chip's bootstrap loader, finds drives on a line, and computes move profiles "
    "offline.";
constexpr const char* kExitText =
    "0 success, 1 the drive failed (its error text on stderr),\n"
    "2 usage error, 3 the port could not be opened, 4 a parameter file (or the\n"
    "--log file, the records, or flash's firmware or loader file) could not be\n"
    "read or written; params diff: 0\n"
    "the sets are equal, 1 they differ,\n"
    "5 the drive failed.\n";
constexpr const char* kKeyText =
    "The EHEX key is never part of dravolt: it is read from a file of 32 hex digits,\n"
    "--key-file PATH, else the file named by DRAVOLT_EHEX_KEY_FILE, else ehex.key in\n"
    "dravolt's folder, and never printed.\n";

bool commandTakes(const Command& command, CommandOption id) {
    if (command.options)
        for (const auto& row : *command.options)
            if (row.id == static_cast<int>(id))
                return true;
    return false;
}

// What each option before the command is, to act on it.
enum GlobalOption : int {
    kPort,
    kBaud,
    kParity,
    kStop,
    kTimeout,
    kSlave,
    kEcho,
    kRetries,
    kVerbose,
    kLog,
    kHelp,
    kVersion,
    kMan,
    kBashCompletion,
};
const OptionTable kOptions = {
    {"--port", "", "N|PATH|serial:TEXT|tcp:HOST:PORT|rfc2217:HOST:PORT",
     "serial port: a number (DRAVOLT_COM<N>, else /dev/ttyS, ttyUSB, ttyACM), a device path (also "
     "/dev/serial/by-id/...), the one USB adapter whose serial number contains TEXT (see dravolt ports), or a "
     "serial server on the network: tcp:HOST:PORT passes the frames at the server's own line settings (no baud "
     "change, so no flash unless the server's rate is the drive's and --boot-baud's), rfc2217:HOST:PORT sets the "
     "baud rate and format through RFC 2217 (everything, flash included); an IPv6 address in brackets "
     "(rfc2217:[::1]:7000)",
     kPort},
    {"--baud", "", "B", "baud rate (default 38400)", kBaud},
    {"--parity", "", "P", "none|odd|even|mark|space (default none)", kParity},
    {"--stop", "", "S", "stop bits, 1 or 2 (default 1)", kStop},
    {"--timeout", "", "MS", "reply time-out in milliseconds (default 100)", kTimeout},
    {"--slave", "", "A", "Modbus slave address (default 1)", kSlave},
    {"--echo", "", "", "the adapter echoes what it sends (two-wire RS-485): read the echo back before each reply",
     kEcho},
    {"--retries", "", "N",
     "send a read or a parameter write again up to N times after a time-out, a corrupt or a "
     "mismatched reply (default 0; drive and motion commands and flash never)",
     kRetries},
    {"--verbose", "-v", "", "write the traffic log (TX/RX lines) to stderr", kVerbose},
    {"--log", "", "FILE", "append the traffic log (TX/RX lines, oldest first) to FILE", kLog, true},
    {"--help", "-h", "", "this text", kHelp},
    {"--version", "", "", "print the version", kVersion},
    {"--man", "", "", "print this manual page in roff (the build makes dravolt.1 from it)", kMan},
    {"--bash-completion", "", "", "print the bash completion of dravolt (the build installs it)", kBashCompletion},
};

// The help in the run's language; the manual page and the completion stay
// English, whatever the language of the build machine.
void printHelp(std::FILE* stream) {
    const std::size_t columns = helpColumns(terminalColumns(stream));
    constexpr std::size_t kHead = 24;
    std::fprintf(stream, "%s\n\n%s\n", translated("Usage: dravolt --port PORT [OPTIONS] COMMAND [ARGS]").c_str(),
                 translated("Commands:").c_str());
    for (const auto& command : kCommands) {
        std::string head = std::string(command.name) + " " + command.usage;
        const std::string help = wrapWords(translated(command.help), 2 + kHead + 1, columns);
        if (head.size() > kHead)
            std::fprintf(stream, "  %s\n  %-24s %s\n", wrapWords(head, 4, columns).c_str(), "", help.c_str());
        else
            std::fprintf(stream, "  %-24s %s\n", head.c_str(), help.c_str());
    }
    OptionTable options = kOptions;
    for (OptionRow& row : options)
        row.help = translated(row.help);
    std::fprintf(stream, "\n%s\n%s", translated("Options:").c_str(), optionHelp(options, kHead, columns).c_str());
    std::fprintf(stream, "\n%s\n\n%s\n",
                 wrapWords(translated(std::string("Exit codes: ") + kExitText), 0, columns).c_str(),
                 wrapWords(translated(kKeyText), 0, columns).c_str());
}

ManPage manPage() {
    ManPage page{"dravolt",
                 kSummary,
                 DRAVOLT_VERSION,
                 {"--port N|PATH|serial:TEXT|tcp:HOST:PORT|rfc2217:HOST:PORT [OPTIONS] COMMAND [ARGS]"},
                 kDescription,
                 {}};
    ManSection commands{"COMMANDS", "", {}};
    for (const auto& command : kCommands)
        commands.entries.push_back({std::string(command.name) + " " + command.usage, command.help});
    page.sections = {commands,
                     {"OPTIONS", "", optionManEntries(kOptions)},
                     {"EXIT STATUS", kExitText, {}},
                     {"EHEX KEY", kKeyText, {}}};
    return page;
}

// The completion for bash: commands, global options, each command's own
// options, after --port the ports that `dravolt ports` lists and the
// network servers' prefixes, and after
// params its verbs.
std::string completion() {
    BashCompletion completion{"dravolt",
                              &kOptions,
                              {},
                              R"sh(    --port)
        COMPREPLY=($(compgen -W "$("$1" ports 2>/dev/null |
            awk '/^[0-9]/ {print $1; print $2} $1 == "by-id:" || $1 == "by-path:" {print $2}') tcp: rfc2217:" -- "$cur"))
        return ;;
)sh",
                              R"sh(    elif [[ $command == params && $prev == params ]]; then
        COMPREPLY=($(compgen -W "get put show diff" -- "$cur"))
)sh"};
    for (const auto& command : kCommands)
        completion.commands.emplace_back(command.name, command.options);
    return bashCompletion(completion);
}

int usage(const std::string& text) {
    std::fprintf(stderr, "%s\n", terminalText(translated("dravolt: " + text + " (see dravolt --help)")).c_str());
    return ExitUsage;
}

bool isGlobal(const OptionRow& row) {
    for (const auto& global : kOptions)
        if (&global == &row)
            return true;
    return false;
}

// Sets one option before the command from its value, or keeps a command's
// own for its handler; ExitOk, else the exit code of the usage error, its
// line written.
int applyOption(const OptionUse& use, CliOptions& options) {
    const std::string value = use.value();
    if (!isGlobal(*use.row)) {
        options.commandOptions.push_back({static_cast<CommandOption>(use.row->id), use.row->name, value});
        return ExitOk;
    }
    long number = 0;
    std::string problem;
    switch (static_cast<GlobalOption>(use.row->id)) {
    case kPort:
        options.port = value;
        options.ports.push_back(value);
        break;
    case kBaud:
        if (!use.number(1, 10000000, "a positive number", number, problem))
            return usage(problem);
        options.baud = static_cast<int>(number);
        break;
    case kParity: {
        static const char* const kParities[] = {"none", "odd", "even", "mark", "space"};
        for (int code = 0; code < 5; ++code)
            if (value == kParities[code]) {
                options.parity = code;
                return ExitOk;
            }
        return usage("--parity is none, odd, even, mark or space, not " + value);
    }
    case kStop:
        if (value != "1" && value != "2")
            return usage("--stop is 1 or 2, not " + value);
        options.stopBits = value[0] - '0';
        break;
    case kTimeout:
        if (!use.number(1, 600000, "milliseconds 1..600000", number, problem))
            return usage(problem);
        options.timeoutMs = static_cast<int>(number);
        break;
    case kSlave:
        if (!use.number(0, 255, "an address 0..255", number, problem))
            return usage(problem);
        options.slave = static_cast<int>(number);
        break;
    case kEcho: options.echo = true; break;
    case kRetries:
        if (!use.number(0, 100, "a count 0..100", number, problem))
            return usage(problem);
        options.retries = static_cast<int>(number);
        break;
    case kVerbose: options.verbose = true; break;
    case kLog:
        if (value.empty())
            return usage("--log needs a file name");
        options.logFile = value;
        break;
    case kHelp:
    case kVersion:
    case kMan:
    case kBashCompletion: break;  // answered before any option is applied
    }
    return ExitOk;
}

// --help, --version, --man and --bash-completion print their text; false for
// any other option.
bool answers(const OptionRow& row) {
    if (!isGlobal(row))
        return false;
    switch (static_cast<GlobalOption>(row.id)) {
    case kHelp: printHelp(stdout); return true;
    case kVersion: std::printf("dravolt %s\n", DRAVOLT_VERSION); return true;
    case kMan: std::fputs(renderManPage(manPage()).c_str(), stdout); return true;
    case kBashCompletion: std::fputs(completion().c_str(), stdout); return true;
    default: return false;
    }
}

// The command line into `options` and the command's words; the exit code
// when the program ends here (--help and the like, or a usage error).
std::optional<int> parseCommandLine(const std::vector<std::string>& arguments, CliOptions& options,
                                    std::vector<std::string>& words) {
    std::vector<const OptionTable*> tables{&kOptions};
    for (const auto& command : kCommands)
        if (command.options)
            tables.push_back(command.options);
    const ParsedOptions parsed = parseOptions(arguments, tables, {.attachedValues = true});
    // In the order given: an option before a faulty one still counts.
    for (const auto& use : parsed.options) {
        if (answers(*use.row))
            return ExitOk;
        if (const int exit = applyOption(use, options); exit != ExitOk)
            return exit;
    }
    if (parsed.problem != OptionProblem::None)
        return usage(optionProblemText(parsed));
    words = parsed.words;
    return std::nullopt;
}

// A port named by serial number becomes its device here: an ambiguous name
// is the user's to fix (exit 2), none found is a port not opened. A serial
// server's form without host or port is the user's to fix too.
int resolveSerialPort(std::string& port) {
    PortChoice choice = parsePortChoice(port);
    if (const std::string form = serverFormProblem(choice); !form.empty())
        return usage(form);
    std::string problem;
    switch (resolvePortSerial(choice, problem)) {
    case SerialMatch::Ambiguous: return usage(problem);
    case SerialMatch::None: std::fprintf(stderr, "%s\n", terminalText(translated(problem)).c_str()); return ExitPort;
    case SerialMatch::Found: break;
    }
    if (!choice.serial.empty())
        port = choice.device;
    return ExitOk;
}

// The command the words name, its options and arguments checked, its ports
// resolved; ExitOk, else the exit code.
int checkCommand(const std::vector<std::string>& words, CliOptions& options, const Command*& command) {
    if (words.empty())
        return usage("no command given");
    // A command with several rows (params get, put, show, diff) has them for
    // --help only: the first row stands for all of them here, so each of its
    // rows carries the argument counts and options of all its forms, and the
    // handler tells the forms apart.
    for (const auto& candidate : kCommands)
        if (words[0] == candidate.name && !command)
            command = &candidate;
    if (!command)
        return usage("unknown command " + words[0]);
    for (const CommandOptionUse& use : options.commandOptions)
        if (!commandTakes(*command, use.id))
            return usage("unknown option " + use.name);
    const int argCount = static_cast<int>(words.size()) - 1;
    if (argCount < command->minArgs || argCount > command->maxArgs)
        return usage(std::string("usage: dravolt ") + command->name + " " + command->usage);
    if (command->needsPort && options.port.empty())
        return usage("--port is needed");
    if (options.ports.size() > 1 && std::string(command->name) != "flash" && std::string(command->name) != "station")
        return usage("only flash and station take more than one --port");
    for (auto& port : options.ports)
        if (int failed = resolveSerialPort(port); failed != ExitOk)
            return failed;
    if (!options.ports.empty())
        options.port = options.ports.back();
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    dravolt::keepRunningWithoutOutput();
    dravolt::writeUtf8ToConsole();
    // The configurator's language where its settings file is, else the system's.
    dravolt::setTextLanguage(dravolt::savedLanguage(dravolt::kSettingsFileName, &dravolt::installationLanguage));
    CliOptions options;
    std::vector<std::string> words;  // the command and its arguments
    if (auto exit = parseCommandLine(dravolt::programArguments(argc, argv), options, words))
        return *exit;
    const Command* command = nullptr;
    if (int exit = checkCommand(words, options, command); exit != ExitOk)
        return exit;

    StreamConsole out(stdout);
    StreamConsole err(stderr);
    CliContext context(options, out, err);
    if (!context.openTrafficLog())
        return ExitFile;
    const int exit = command->run(context, CommandArgs(words.begin() + 1, words.end()));
    context.sayRepeats();
    return exit;
}
