// dravolt: the drive from the command line.

#include "cli/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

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

const char* const kStatusOptions[] = {"--watch", nullptr};
const char* const kParamsOptions[] = {"-o", "--format", nullptr};
const char* const kParamsFlags[] = {"--drive", "--verify", "--defaults", nullptr};
const char* const kProfileOptions[] = {"--speed",    "--acc",      "--dec",      "--ppr",    "--distance",
                                       "--speed-unit", "--acc-unit", "--dec-unit", "--format", nullptr};
const char* const kFlashOptions[] = {"--kind",     "--boot-baud", "--loader", "--key-file", "--protection-retries",
                                     "--report", nullptr};
const char* const kFlashFlags[] = {"--recover", nullptr};
const char* const kKeyOptions[] = {"--key-file", nullptr};
const char* const kScanOptions[] = {"--bauds", "--slaves", nullptr};
const char* const kScanFlags[] = {"--all", nullptr};

// Every command of dravolt: one row here, the handler in its own file.
const Command kCommands[] = {
    {"read", "START [COUNT]", "read COUNT (default 1, at most 197) registers from START; prints \"ADDRESS VALUE\" lines", 1,
     2, true, cmdRead},
    {"write", "REG VALUE", "write one register; VALUE decimal or 0x hex, negative as 16-bit two's complement", 2, 2,
     true, cmdWrite},
    {"status", "[--watch SECONDS]",
     "one poll of registers 0-25, decoded: bus voltage, speed, counters, inputs, output, alarms; "
     "--watch repeats it every SECONDS until a poll fails or the program is stopped",
     0, 0, true, cmdStatus, kStatusOptions},
    {"profile",
     "--speed V --acc A --dec D --ppr N --distance P [--speed-unit rps|rpm] [--acc-unit rps2|rpm-per-s] "
     "[--dec-unit rps2|rpm-per-s] [--format text|json]",
     "the move profile offline: ta, td, T, peak speed (r/s), Sa, Sd and the five plot points", 0, 0, false,
     cmdProfile, kProfileOptions},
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
     "drive (port, firmware name and SHA-256, start, seconds, code, result)",
     1, 1, true, cmdFlash, kFlashOptions, kFlashFlags},
    {"scan", "[--bauds B,B,...] [--slaves FIRST-LAST] [--all]",
     "find a drive: for each baud rate (default 38400,19200,9600,57600,115200), each slave address (default 1-247), "
     "one read of register 94 with 50 ms of silence as the time-out; prints \"BAUD SLAVE VERSION\" for each drive "
     "that answers; stops at the first unless --all; progress on stderr when it is a terminal; exit 0 found, "
     "1 none",
     0, 0, true, cmdScan, kScanOptions, kScanFlags},
    {"ehex-encrypt", "IN.hex OUT.ehex [--key-file PATH]", "encrypt a HEX file into an EHEX file with the EHEX key", 2,
     2, false, cmdEhexEncrypt, kKeyOptions},
};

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
    {"--port", "N|PATH", "serial port: a number (DRAVOLT_COM<N>, else /dev/ttyS, ttyUSB, ttyACM) or a device path"},
    {"--baud", "B", "baud rate (default 38400)"},
    {"--parity", "P", "none|odd|even|mark|space (default none)"},
    {"--stop", "S", "stop bits, 1 or 2 (default 1)"},
    {"--timeout", "MS", "reply time-out in milliseconds (default 100)"},
    {"--slave", "A", "Modbus slave address (default 1)"},
    {"-v", nullptr, "write the traffic log (TX/RX lines) to stderr"},
    {"--log", "FILE", "append the traffic log (TX/RX lines, oldest first) to FILE"},
    {"-h, --help", nullptr, "this text"},
};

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
    for (const auto& option : kOptions) {
        std::string head = std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
        std::fprintf(stream, "  %-24s %s\n", head.c_str(), option.help);
    }
    std::fprintf(stream,
                 "\nExit codes: 0 success, 1 the drive failed (its error text on stderr),\n"
                 "2 usage error, 3 the port could not be opened, 4 a parameter file (or the\n"
                 "--log file) could not be read or written; params diff: 0 the sets are\n"
                 "equal, 1 they differ,\n"
                 "5 the drive failed.\n"
                 "\nThe EHEX key is never part of dravolt: it is read from a file of 32 hex digits,\n"
                 "--key-file PATH, else the file named by DRAVOLT_EHEX_KEY_FILE, else ehex.key in\n"
                 "dravolt's folder, and never printed.\n");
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
    if (name == "--port") {
        options.port = value;
        options.ports.push_back(value);
    } else if (name == "--baud") {
        if (!parseNumber(value, 1, 10000000, number)) {
            problem = "--baud needs a positive number, not " + value;
            return false;
        }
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
        if (!parseNumber(value, 1, 600000, number)) {
            problem = "--timeout needs milliseconds 1..600000, not " + value;
            return false;
        }
        options.timeoutMs = static_cast<int>(number);
    } else if (name == "--slave") {
        if (!parseNumber(value, 0, 255, number)) {
            problem = "--slave needs an address 0..255, not " + value;
            return false;
        }
        options.slave = static_cast<int>(number);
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

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    std::vector<std::string> words;  // the command and its arguments
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (optionsEnd || !isOption(word)) {
            words.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
        } else if (word == "-h" || word == "--help") {
            printHelp(stdout);
            return ExitOk;
        } else if (word == "-v" || word == "--verbose") {
            options.verbose = true;
        } else if (isCommandFlag(word)) {
            options.commandOptions.emplace_back(word, std::string());
        } else {
            std::string name = word;
            std::string value;
            if (auto eq = word.find('='); eq != std::string::npos) {
                name = word.substr(0, eq);
                value = word.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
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

    StreamConsole out(stdout);
    StreamConsole err(stderr);
    CliContext context(options, out, err);
    if (!context.openTrafficLog())
        return ExitFile;
    return command->run(context, args);
}
