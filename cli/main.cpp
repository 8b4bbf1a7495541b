// dravolt: the drive from the command line.

#include "cli/Commands.h"
#include "core/link/PortChoice.h"
#include "core/text/ManPage.h"
#include "platform/ProcessText.h"
#include "platform/StandardStreams.h"

#include <cstdio>
#include <set>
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
    // Options of this command only, each taking a value (null-terminated list).
    const char* const* options = nullptr;
    // Options of this command only that take no value (null-terminated list).
    const char* const* flags = nullptr;
};

const char* const kFormatOptions[] = {"--format", nullptr};
const char* const kStatusOptions[] = {"--watch", "--format", nullptr};
const char* const kParamsOptions[] = {"-o", "--format", nullptr};
const char* const kParamsFlags[] = {"--drive", "--verify", "--defaults", nullptr};
const char* const kProfileOptions[] = {"--speed",      "--acc",      "--dec",      "--ppr",    "--distance",
                                       "--speed-unit", "--acc-unit", "--dec-unit", "--format", nullptr};
const char* const kFlashOptions[] = {"--kind",   "--boot-baud", "--loader", "--key-file", "--protection-retries",
                                     "--report", nullptr};
const char* const kFlashFlags[] = {"--recover", nullptr};
const char* const kKeyOptions[] = {"--key-file", nullptr};
const char* const kScanOptions[] = {"--bauds", "--slaves", "--format", nullptr};
const char* const kScanFlags[] = {"--all", nullptr};

// Every command of dravolt: one row here, the handler in its own file.
const Command kCommands[] = {
    {"read", "START [COUNT] [--format text|json]",
     "read COUNT (default 1, at most 125) registers from START; prints \"ADDRESS VALUE\" lines, or with --format json "
     "one document {\"registers\": [{\"address\": A, \"value\": V}, ...]}",
     1, 2, true, cmdRead, kFormatOptions},
    {"write", "REG VALUE", "write one register; VALUE decimal or 0x hex, negative as 16-bit two's complement", 2, 2,
     true, cmdWrite},
    {"status", "[--watch SECONDS] [--format text|json]",
     "one poll of registers 0-25, decoded: bus voltage, speed, counters, inputs, output, alarms; "
     "--watch repeats it every SECONDS until a poll fails or the program is stopped; --format json: one document "
     "per poll, on one line each",
     0, 0, true, cmdStatus, kStatusOptions},
    {"profile",
     "--speed V --acc A --dec D --ppr N --distance P [--speed-unit rps|rpm] [--acc-unit rps2|rpm-per-s] "
     "[--dec-unit rps2|rpm-per-s] [--format text|json]",
     "the move profile offline: ta, td, T, peak speed (r/s), Sa, Sd and the five plot points", 0, 0, false, cmdProfile,
     kProfileOptions},
    {"params", "get [-o FILE] [--format table|csv|json]",
     "read all 200 parameter registers; write them to the parameter file FILE, or print one row per parameter "
     "(also with -o when --format is given)",
     1, 3, false, cmdParams, kParamsOptions, kParamsFlags},
    {"params", "put FILE [--verify]",
     "write the 200 registers of a parameter file to the drive (read first: a short file changes only the registers "
     "it holds); --verify: read them all back and print \"REG NAME wrote X read Y\" for each writable register "
     "that did not take its value, exit 1 when any",
     1, 3, false, cmdParams, kParamsOptions, kParamsFlags},
    {"params", "show FILE [--format table|csv|json]", "print the parameters of a parameter file", 1, 3, false,
     cmdParams, kParamsOptions, kParamsFlags},
    {"params", "diff A [B | --drive] [--format table|csv|json]",
     "compare parameter file A with file B or with the drive's registers as the comparison window does; prints the "
     "rows that differ; exit 0 equal, 1 different, 5 the drive failed",
     1, 3, false, cmdParams, kParamsOptions, kParamsFlags},
    {"params", "diff A --defaults | diff --drive --defaults [--format table|csv|json]",
     "the parameters of file A (or of the drive) whose value differs from the register map's default, those the "
     "parameter window shows in bold; exit 0 none, 1 some, 5 the drive failed",
     1, 3, false, cmdParams, kParamsOptions, kParamsFlags},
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
     1, 1, true, cmdFlash, kFlashOptions, kFlashFlags},
    {"scan", "[--bauds B,B,...] [--slaves FIRST-LAST] [--all] [--format text|json]",
     "find a drive: for each baud rate (default 38400,19200,9600,57600,115200), each slave address (default 1-247), "
     "one read of register 94 with 50 ms of silence as the time-out; prints \"BAUD SLAVE VERSION\" for each drive "
     "that answers (--format json: one document {\"drives\": [{\"baud\", \"slave\", \"version\"}, ...]} at the "
     "end); stops at the first unless --all; progress on stderr when it is a terminal; exit 0 found, 1 none",
     0, 0, true, cmdScan, kScanOptions, kScanFlags},
    {"ehex-encrypt", "IN.hex OUT.ehex [--key-file PATH]", "encrypt a HEX file into an EHEX file with the EHEX key", 2,
     2, false, cmdEhexEncrypt, kKeyOptions},
    {"ports", "[--format text|json]",
     "list the serial ports: number, device, the stable /dev/serial/by-id and by-path names, and for a USB adapter "
     "its vendor and product (ids and names) and serial number; any of them serves as --port. On Windows: the COM "
     "ports with the names Windows gives them",
     0, 0, false, cmdPorts, kFormatOptions},
};

constexpr const char* kSummary = "the Dravolt drive from the command line";
constexpr const char* kDescription =
    "dravolt reads and writes a Dravolt drive's registers over Modbus RTU, saves and compares its parameters, "
    "programs its flash through the chip's bootstrap loader, finds drives on a line, and computes move profiles "
    "offline.";
constexpr const char* kExitText =
    "0 success, 1 the drive failed (its error text on stderr),\n"
    "2 usage error, 3 the port could not be opened, 4 a parameter file (or the\n"
    "--log file) could not be read or written; params diff: 0 the sets are\n"
    "equal, 1 they differ,\n"
    "5 the drive failed.\n";
constexpr const char* kKeyText =
    "The EHEX key is never part of dravolt: it is read from a file of 32 hex digits,\n"
    "--key-file PATH, else the file named by DRAVOLT_EHEX_KEY_FILE, else ehex.key in\n"
    "dravolt's folder, and never printed.\n";

// A flag of any command: it takes no value (which command owns it is
// checked once the command is known).
bool isCommandFlag(const std::string& name) {
    for (const auto& command : kCommands)
        for (const char* const* flag = command.flags; flag && *flag; ++flag)
            if (name == *flag)
                return true;
    return false;
}

bool commandTakes(const Command& command, const std::string& name) {
    for (const char* const* option = command.options; option && *option; ++option)
        if (name == *option)
            return true;
    for (const char* const* flag = command.flags; flag && *flag; ++flag)
        if (name == *flag)
            return true;
    return false;
}

struct Option {
    const char* name;   // long name
    const char* value;  // name of its value, or null for a flag
    const char* help;
};
const Option kOptions[] = {
    {"--port", "N|PATH|serial:TEXT",
     "serial port: a number (DRAVOLT_COM<N>, else /dev/ttyS, ttyUSB, ttyACM), a device path (also "
     "/dev/serial/by-id/...), or the one USB adapter whose serial number contains TEXT (see dravolt ports)"},
    {"--baud", "B", "baud rate (default 38400)"},
    {"--parity", "P", "none|odd|even|mark|space (default none)"},
    {"--stop", "S", "stop bits, 1 or 2 (default 1)"},
    {"--timeout", "MS", "reply time-out in milliseconds (default 100)"},
    {"--slave", "A", "Modbus slave address (default 1)"},
    {"--echo", nullptr, "the adapter echoes what it sends (two-wire RS-485): read the echo back before each reply"},
    {"--retries", "N",
     "send a read or a parameter write again up to N times after a time-out, a corrupt or a "
     "mismatched reply (default 0; drive and motion commands and flash never)"},
    {"-v", nullptr, "write the traffic log (TX/RX lines) to stderr"},
    {"--log", "FILE", "append the traffic log (TX/RX lines, oldest first) to FILE"},
    {"-h, --help", nullptr, "this text"},
    {"--version", nullptr, "print the version"},
    {"--man", nullptr, "print this manual page in roff (the build makes dravolt.1 from it)"},
    {"--bash-completion", nullptr, "print the bash completion of dravolt (the build installs it)"},
};

std::string optionHead(const Option& option) {
    return std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
}

void printHelp(std::FILE* stream) {
    std::fprintf(stream, "Usage: dravolt --port N|PATH [OPTIONS] COMMAND [ARGS]\n\nCommands:\n");
    for (const auto& command : kCommands) {
        std::string head = std::string(command.name) + " " + command.usage;
        if (head.size() > 24)
            std::fprintf(stream, "  %s\n  %-24s %s\n", head.c_str(), "", command.help);
        else
            std::fprintf(stream, "  %-24s %s\n", head.c_str(), command.help);
    }
    std::fprintf(stream, "\nOptions:\n");
    for (const auto& option : kOptions)
        std::fprintf(stream, "  %-24s %s\n", optionHead(option).c_str(), option.help);
    std::fprintf(stream, "\nExit codes: %s\n%s", kExitText, kKeyText);
}

ManPage manPage() {
    ManPage page{"dravolt",    kSummary, DRAVOLT_VERSION, {"--port N|PATH|serial:TEXT [OPTIONS] COMMAND [ARGS]"},
                 kDescription, {}};
    ManSection commands{"COMMANDS", "", {}};
    for (const auto& command : kCommands)
        commands.entries.push_back({std::string(command.name) + " " + command.usage, command.help});
    ManSection options{"OPTIONS", "", {}};
    for (const auto& option : kOptions)
        options.entries.push_back({optionHead(option), option.help});
    page.sections = {commands, options, {"EXIT STATUS", kExitText, {}}, {"EHEX KEY", kKeyText, {}}};
    return page;
}

// Words joined by blanks, each once, in the order first given.
std::string wordList(const std::vector<std::string>& words) {
    std::string list;
    std::set<std::string> seen;
    for (const auto& word : words)
        if (seen.insert(word).second)
            list += (list.empty() ? "" : " ") + word;
    return list;
}

// The completion for bash: commands, global options, each command's own
// options, and after --port the ports that `dravolt ports` lists.
std::string bashCompletion() {
    std::vector<std::string> names, globals, valued, files{"--log", "--key-file", "--loader", "--report", "-o"};
    for (const auto& command : kCommands) {
        names.push_back(command.name);
        for (const char* const* option = command.options; option && *option; ++option)
            valued.push_back(*option);
    }
    for (const auto& option : kOptions) {
        std::string name = option.name;
        if (auto comma = name.find(", "); comma != std::string::npos) {
            globals.push_back(name.substr(0, comma));
            name = name.substr(comma + 2);
        }
        globals.push_back(name);
        if (option.value)
            valued.push_back(name);
    }
    auto pattern = [](const std::vector<std::string>& words) {
        std::string joined = wordList(words);
        for (auto& c : joined)
            if (c == ' ')
                c = '|';
        return joined;
    };
    std::string perCommand;
    for (const auto& command : kCommands) {
        std::vector<std::string> own;
        for (const char* const* option = command.options; option && *option; ++option)
            own.push_back(*option);
        for (const char* const* flag = command.flags; flag && *flag; ++flag)
            own.push_back(*flag);
        if (!own.empty() && perCommand.find(std::string("    ") + command.name + ")") == std::string::npos)
            perCommand += std::string("    ") + command.name + ") own=\"" + wordList(own) + "\" ;;\n";
    }
    std::string script = R"sh(# bash completion for dravolt, written by dravolt --bash-completion from its option tables
_dravolt() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= own= i
    case $prev in
    --port)
        COMPREPLY=($(compgen -W "$("$1" ports 2>/dev/null |
            awk '/^[0-9]/ {print $1; print $2} $1 == "by-id:" || $1 == "by-path:" {print $2}')" -- "$cur"))
        return ;;
    @FILES@)
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    @VALUED@)
        return ;;
    esac
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        @VALUED@) ((i++)) ;;
        -*) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "@GLOBALS@" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
        fi
        return
    fi
    case $command in
@PER_COMMAND@    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$own @GLOBALS@" -- "$cur"))
    elif [[ $command == params && $prev == params ]]; then
        COMPREPLY=($(compgen -W "get put show diff" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _dravolt dravolt
)sh";
    const std::pair<const char*, std::string> fills[] = {{"@FILES@", pattern(files)},
                                                         {"@VALUED@", pattern(valued)},
                                                         {"@GLOBALS@", wordList(globals)},
                                                         {"@COMMANDS@", wordList(names)},
                                                         {"@PER_COMMAND@", perCommand}};
    for (const auto& [mark, text] : fills)
        for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at + text.size()))
            script.replace(at, std::string(mark).size(), text);
    return script;
}

int usage(const std::string& text) {
    std::fprintf(stderr, "dravolt: %s (see dravolt --help)\n", text.c_str());
    return ExitUsage;
}

// A negative number is an argument (write 83 -1), not an option.
bool isOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// Sets one option from its value; false with a complaint in `problem`.
bool applyOption(const std::string& name, const std::string& value, CliOptions& options, std::string& problem) {
    long number = 0;
    // The value as a number in [low, high] in `number`; `what` says what the option needs.
    auto numberIn = [&](long low, long high, const char* what) {
        if (parseNumber(value, low, high, number))
            return true;
        problem = name + " needs " + what + ", not " + value;
        return false;
    };
    if (name == "--port") {
        options.port = value;
        options.ports.push_back(value);
    } else if (name == "--baud") {
        if (!numberIn(1, 10000000, "a positive number"))
            return false;
        options.baud = static_cast<int>(number);
    } else if (name == "--parity") {
        static const char* const kParities[] = {"none", "odd", "even", "mark", "space"};
        for (int code = 0; code < 5; ++code)
            if (value == kParities[code]) {
                options.parity = code;
                return true;
            }
        problem = "--parity is none, odd, even, mark or space, not " + value;
        return false;
    } else if (name == "--stop") {
        if (value != "1" && value != "2") {
            problem = "--stop is 1 or 2, not " + value;
            return false;
        }
        options.stopBits = value[0] - '0';
    } else if (name == "--timeout") {
        if (!numberIn(1, 600000, "milliseconds 1..600000"))
            return false;
        options.timeoutMs = static_cast<int>(number);
    } else if (name == "--slave") {
        if (!numberIn(0, 255, "an address 0..255"))
            return false;
        options.slave = static_cast<int>(number);
    } else if (name == "--retries") {
        if (!numberIn(0, 100, "a count 0..100"))
            return false;
        options.retries = static_cast<int>(number);
    } else if (name == "--log") {
        if (value.empty()) {
            problem = "--log needs a file name";
            return false;
        }
        options.logFile = value;
    } else {
        problem = "unknown option " + name;
        return false;
    }
    return true;
}

// A port named by serial number becomes its device here: an ambiguous name
// is the user's to fix (exit 2), none found is a port not opened.
int resolveSerialPort(std::string& port) {
    PortChoice choice = parsePortChoice(port);
    std::string problem;
    switch (resolvePortSerial(choice, problem)) {
    case SerialMatch::Ambiguous: return usage(problem);
    case SerialMatch::None: std::fprintf(stderr, "%s\n", problem.c_str()); return ExitPort;
    case SerialMatch::Found: break;
    }
    if (!choice.serial.empty())
        port = choice.device;
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    dravolt::keepRunningWithoutOutput();
    const std::vector<std::string> arguments = dravolt::programArguments(argc, argv);
    CliOptions options;
    std::vector<std::string> words;  // the command and its arguments
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string word = arguments[i];
        if (optionsEnd || !isOption(word)) {
            words.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
        } else if (word == "-h" || word == "--help") {
            printHelp(stdout);
            return ExitOk;
        } else if (word == "--version") {
            std::printf("dravolt %s\n", DRAVOLT_VERSION);
            return ExitOk;
        } else if (word == "--man") {
            std::fputs(renderManPage(manPage()).c_str(), stdout);
            return ExitOk;
        } else if (word == "--bash-completion") {
            std::fputs(bashCompletion().c_str(), stdout);
            return ExitOk;
        } else if (word == "-v" || word == "--verbose") {
            options.verbose = true;
        } else if (word == "--echo") {
            options.echo = true;
        } else if (isCommandFlag(word)) {
            options.commandOptions.emplace_back(word, std::string());
        } else {
            std::string name = word;
            std::string value;
            if (auto eq = word.find('='); eq != std::string::npos) {
                name = word.substr(0, eq);
                value = word.substr(eq + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return usage(word + " needs a value");
            }
            std::string problem;
            if (!applyOption(name, value, options, problem)) {
                // Not a global option: perhaps one of the command's own, checked
                // once the command is known.
                if (problem.rfind("unknown option", 0) != 0)
                    return usage(problem);
                options.commandOptions.emplace_back(name, value);
            }
        }
    }
    if (words.empty())
        return usage("no command given");

    // A command with several rows (params get, put, show, diff) has them for
    // --help only: the first row stands for all of them here, so each of its
    // rows carries the argument counts and options of all its forms, and the
    // handler tells the forms apart.
    const Command* command = nullptr;
    for (const auto& candidate : kCommands)
        if (words[0] == candidate.name && !command)
            command = &candidate;
    if (!command)
        return usage("unknown command " + words[0]);
    for (const auto& [name, value] : options.commandOptions)
        if (!commandTakes(*command, name))
            return usage("unknown option " + name);
    CommandArgs args(words.begin() + 1, words.end());
    if (static_cast<int>(args.size()) < command->minArgs || static_cast<int>(args.size()) > command->maxArgs)
        return usage(std::string("usage: dravolt ") + command->name + " " + command->usage);
    if (command->needsPort && options.port.empty())
        return usage("--port is needed");
    if (options.ports.size() > 1 && std::string(command->name) != "flash")
        return usage("only flash takes more than one --port");
    for (auto& port : options.ports)
        if (int failed = resolveSerialPort(port); failed != ExitOk)
            return failed;
    if (!options.ports.empty())
        options.port = options.ports.back();

    StreamConsole out(stdout);
    StreamConsole err(stderr);
    CliContext context(options, out, err);
    if (!context.openTrafficLog())
        return ExitFile;
    const int exit = command->run(context, args);
    context.sayRepeats();
    return exit;
}
