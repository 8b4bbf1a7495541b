// Start options and control lines of the simulator.

#include "sim/SimControl.h"

#include "core/text/Number.h"

#include <sstream>

namespace dravolt::sim {

namespace {
// Limits the number to 0..kRegisterCount - 1, so the handlers below can pass it to the drive
// without a range check of their own. On failure `reg` keeps its old value.
bool parseRegister(const std::string& text, int& reg) {
    long value = 0;
    if (!parseNumber(text, 0, DriveModel::kRegisterCount - 1, value))
        return false;
    reg = static_cast<int>(value);
    return true;
}

// Extraction with >> skips any run of blanks, so no word is ever empty and there is no quoting: an
// argument cannot hold a space. A blank line gives an empty list, which run() answers with an
// empty string.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The answer of a command that has no value to print; failures start with "error" instead.
const char* kOk = "ok";
}  // namespace

// Takes a register value written either signed or unsigned, since both spellings name the same 16
// bits. Anything outside -32768..65535 is refused and leaves `value` as it was.
bool parseWord(const std::string& text, uint16_t& value) {
    long parsed = 0;
    if (!parseNumber(text, -32768, 65535, parsed))
        return false;
    // The mask folds a negative number into its two's complement pattern: -200 becomes 65336, and
    // 65336 typed directly gives the same word.
    value = static_cast<uint16_t>(parsed & 0xFFFF);
    return true;
}

// The commands in the order --help lists them: faults of the line, the drive's
// registers, then the power and the line itself.
SimControl::SimControl(DriveModel& drive, ModbusSlave& slave, PtyLink& link) {
    // The handlers capture the drive, the slave and the link by reference, so all three must
    // outlive this object.
    addFaultCommands(slave);
    addRegisterCommands(drive);
    addLineCommands(slave, link);
}

// These commands only set switches in the slave; the effect shows when later requests arrive. Each
// handler checks all its arguments before it calls the slave, so a command answered with an error
// changes nothing.
void SimControl::addFaultCommands(ModbusSlave& slave) {
    addCommand("fault", 1, "none|bad-crc|wrong-slave|short-reply|no-reply|late-reply",
               "how the drive answers from now on", [&slave](const auto& args, auto) -> std::string {
                   // Has no value until parseFault succeeds, so it must not be read on the error
                   // path.
                   Fault fault;
                   if (!parseFault(args[0], fault))
                       return "error unknown fault: " + args[0];
                   slave.setFault(fault);
                   return std::string(kOk);
               });
    // With "fault-after 2 bad-crc" the next two requests are answered as now and the third is the
    // first with a spoilt CRC. With N = 0 the fault applies from the very next request.
    addCommand("fault-after", 2, "N FAULT",
               "answer the next N requests as now, then switch to FAULT (as `fault`) from the one after on",
               [&slave](const auto& args, auto) -> std::string {
                   long count = 0;
                   Fault fault;
                   // The upper limit also keeps the later cast from long to int free of loss.
                   if (!parseNumber(args[0], 0, 1000000, count))
                       return "error not a count: " + args[0];
                   if (!parseFault(args[1], fault))
                       return "error unknown fault: " + args[1];
                   slave.setFaultAfter(static_cast<int>(count), fault);
                   return std::string(kOk);
               });
    // N = 0 hangs up on the very next request. The slave only reports that the line is due to
    // close, through takeHangup(); closing the pty is left to its caller, whereas the `hangup`
    // command closes the link directly.
    addCommand("hangup-after", 1, "N",
               "answer the next N requests, then hang up (as `hangup`) on the one after, unanswered",
               [&slave](const auto& args, auto) -> std::string {
                   long count = 0;
                   if (!parseNumber(args[0], 0, 1000000, count))
                       return "error not a count: " + args[0];
                   slave.setHangupAfter(static_cast<int>(count));
                   return std::string(kOk);
               });
    addCommand("silent-for", 1, "N", "leave the next N requests unanswered, then answer as before (a moment's silence)",
               [&slave](const auto& args, auto) -> std::string {
                   long count = 0;
                   // The count starts at 1 here, not at 0 as in the two commands above. A new
                   // count replaces what is left of an earlier one.
                   if (!parseNumber(args[0], 1, 1000000, count))
                       return "error not a count: " + args[0];
                   slave.setSilentFor(static_cast<int>(count));
                   return std::string(kOk);
               });
    // Sets only the length of the delay, used both by the late-reply fault and by `late-read`; it
    // makes no reply late by itself.
    addCommand("late-ms", 1, "N", "delay of a late reply in milliseconds (default 300)",
               [&slave](const auto& args, auto) -> std::string {
                   long ms = 0;
                   if (!parseNumber(args[0], 0, 600000, ms))
                       return "error not a delay: " + args[0];
                   slave.setLateDelay(std::chrono::milliseconds(ms));
                   return std::string(kOk);
               });
    // Only reads that match both START and COUNT are counted. After "late-read 2 0 10" the second
    // read of ten registers from 0 is late, however many other reads come in between.
    addCommand("late-read", 3, "N START COUNT",
               "answer the Nth read (1 = the next) of COUNT registers from START late (after late-ms), once",
               [&slave](const auto& args, auto) -> std::string {
                   long nth = 0;
                   int start = 0;
                   long count = 0;
                   if (!parseNumber(args[0], 1, 1000000, nth) || !parseRegister(args[1], start) ||
                       !parseNumber(args[2], 1, kMaxRegistersPerRead, count))
                       return "error usage: late-read N START COUNT";
                   slave.setLateRead(static_cast<int>(nth), start, static_cast<int>(count));
                   return std::string(kOk);
               });
}

// Handlers that depend on the moment (`set`, `jog`, `get`) call advance() with the current time
// before they touch a register; the others only set a switch or look at saved data and ignore the
// time.
void SimControl::addRegisterCommands(DriveModel& drive) {
    addCommand("alarm", 1, "VALUE", "alarm bits of register 0", [&drive](const auto& args, auto) -> std::string {
        uint16_t value = 0;
        if (!parseWord(args[0], value))
            return "error not a value: " + args[0];
        drive.setAlarm(value);
        return std::string(kOk);
    });
    addCommand("alarm-on-jog", 1, "VALUE", "alarm bits of register 0 that rise when the next jog starts (once)",
               [&drive](const auto& args, auto) -> std::string {
                   uint16_t value = 0;
                   if (!parseWord(args[0], value))
                       return "error not a value: " + args[0];
                   drive.setAlarmOnJog(value);
                   return std::string(kOk);
               });
    addCommand("noise", 1, "N", "bus-voltage noise in 0.01 V around 24 V (default 5, 0 for none)",
               [&drive](const auto& args, auto) -> std::string {
                   long amplitude = 0;
                   // In units of 0.01 V the default of 5 is 0.05 V, and the limit of 2400 is 24 V,
                   // as much as the voltage the noise is laid on.
                   if (!parseNumber(args[0], 0, 2400, amplitude))
                       return "error not an amplitude: " + args[0];
                   drive.setNoise(static_cast<int>(amplitude));
                   return std::string(kOk);
               });
    addCommand("set", 2, "REG VALUE", "store a register value as is (a live status register stays at it until `live`)",
               [&drive](const auto& args, auto now) -> std::string {
                   int reg = 0;
                   uint16_t value = 0;
                   if (!parseRegister(args[0], reg) || !parseWord(args[1], value))
                       return "error usage: set REG VALUE";
                   // Time gone by is handed to the model before the new value is stored, so that
                   // it is not accounted for with the new value in place.
                   drive.advance(now);
                   // Uses set(), which stores the value as is, not the write() that `jog` uses to
                   // act as the host would.
                   drive.set(reg, value);
                   return std::string(kOk);
               });
    // The sign of RPM chooses the command and the speed register gets only the magnitude: "jog
    // -200" writes 200 to kRegJogSpeed and then kJogReverse to kRegMotionCommand.
    addCommand("jog", 1, "RPM",
               "jog as the motion-test window does: RPM to register 77, then jog forward (reverse below 0); "
               "0 stops",
               [&drive](const auto& args, auto now) -> std::string {
                   long rpm = 0;
                   if (!parseNumber(args[0], -3000, 3000, rpm))
                       return "error not a speed: " + args[0];
                   drive.advance(now);
                   // The speed must be in its register before the motion command starts the jog.
                   // For 0 it is left alone, so a stop does not overwrite the last jog speed.
                   if (rpm != 0)
                       drive.write(kRegJogSpeed, static_cast<uint16_t>(rpm < 0 ? -rpm : rpm), now);
                   drive.write(kRegMotionCommand, rpm == 0 ? kMotionStop : rpm > 0 ? kJogForward : kJogReverse, now);
                   return std::string(kOk);
               });
    // Releases all registers held by `set` at once; there is no way to name a single one.
    addCommand("live", 0, "", "let the status registers move again after `set`",
               [&drive](const auto&, auto) -> std::string {
                   drive.unpinAll();
                   return std::string(kOk);
               });
    // The host sees a normal reply to its write, so only reading the register back reveals that
    // the value did not land.
    addCommand(
        "stuck", 1, "REG",
        "answer writes to REG from now on but keep its value (a value that did not land; on 90 a save that fails: "
        "the EEPROM keeps its old content and the \"EEPROM error\" alarm rises)",
        [&drive](const auto& args, auto) -> std::string {
            int reg = 0;
            if (!parseRegister(args[0], reg))
                return "error usage: stuck REG";
            drive.setStuck(reg);
            return std::string(kOk);
        });
    // Prints the register as an unsigned number: one that holds -1 shows as 65535.
    addCommand("get", 1, "REG", "print a register's value (decimal)",
               [&drive](const auto& args, auto now) -> std::string {
                   int reg = 0;
                   if (!parseRegister(args[0], reg))
                       return "error usage: get REG";
                   drive.advance(now);
                   uint16_t value = 0;
                   drive.read(reg, value);
                   return std::to_string(value);
               });
    // Shows the saved copy, not the working value that `get` prints. The two differ after a change
    // until the registers are saved.
    addCommand("eeprom", 1, "REG", "print a register's value saved in EEPROM",
               [&drive](const auto& args, auto) -> std::string {
                   int reg = 0;
                   if (!parseRegister(args[0], reg))
                       return "error usage: eeprom REG";
                   return std::to_string(drive.eeprom(reg));
               });
}

void SimControl::addLineCommands(ModbusSlave& slave, PtyLink& link) {
    addCommand("mode", 0, "", "print `modbus` or `bootstrap` (what answers on the line)",
               [&slave](const auto&, auto) -> std::string {
                   return std::string(slave.inBootstrap() ? "bootstrap" : "modbus");
               });
    addCommand("received", 0, "", "print how many bytes the drive has received on its line since start",
               [&slave](const auto&, auto) -> std::string { return std::to_string(slave.received()); });
    addCommand("restart", 0, "",
               "power the drive off and on: firmware runs, registers come from EEPROM; after a boot request "
               "without a closing command since, the chip starts in its bootstrap loader again",
               [&slave](const auto&, auto now) -> std::string {
                   slave.powerCycle(now);
                   return std::string(kOk);
               });
    // Needs no request from the host and echoes nothing: strand() enters the bootstrap state
    // directly.
    addCommand("in-bootstrap", 0, "",
               "put the drive into its bootstrap loader as a boot request does, as an earlier failed run leaves "
               "it: it stays there across restart until a closing command",
               [&slave](const auto&, auto) -> std::string {
                   slave.strand();
                   return std::string(kOk);
               });
    // Closes only the link; the slave and the drive keep their state and control lines are still
    // answered. No command opens the pty again.
    addCommand("hangup", 0, "", "close the pty and remove the link: the port disappears for the host",
               [&link](const auto&, auto) -> std::string {
                   link.hangup();
                   return std::string(kOk);
               });
    // Only raises a flag, so run() still returns "ok" for this line before the program ends. The
    // handler holds `this`, so the object must stay where it was constructed.
    addCommand("quit", 0, "", "end the simulator", [this](const auto&, auto) -> std::string {
        quit_ = true;
        return std::string(kOk);
    });
}

// Registers a command for the control lines, the help, the manual page and the start options, all
// of which read the same list. `argumentCount` is exact, and handlers index their arguments
// relying on it, so it must match what the handler reads. An empty `usage` means there are no
// arguments to show.
void SimControl::addCommand(const std::string& name, int argumentCount, const std::string& usage,
                            const std::string& help, Handler handler) {
    commands_.push_back({name, argumentCount, usage, help, std::move(handler)});
}

// Names must match exactly. The result points into commands_, or is null for an unknown name; with
// two commands of the same name the first added would win.
const SimControl::Command* SimControl::find(const std::string& name) const {
    for (const auto& command : commands_)
        if (command.name == name)
            return &command;
    return nullptr;
}

std::string SimControl::run(const std::string& line, Clock::time_point now) { return run(splitWords(line), now); }

// Takes words already split, as the start options deliver them, so there an argument may contain
// spaces. An empty list gives an empty answer, not an error.
std::string SimControl::run(const std::vector<std::string>& words, Clock::time_point now) {
    if (words.empty())
        return {};
    const Command* command = find(words[0]);
    if (!command)
        return "error unknown command: " + words[0];
    // The list holds at least the command name here, so the difference cannot fall below 0. "set
    // 77" has one argument where two are needed and is answered "error usage: set REG VALUE".
    if (static_cast<int>(words.size()) - 1 != command->argumentCount)
        return "error usage: " + command->name + (command->usage.empty() ? "" : " " + command->usage);
    // The handler gets the arguments without the command name, so args[0] is the first argument.
    return command->handler(std::vector<std::string>(words.begin() + 1, words.end()), now);
}

namespace {

// What each start option is, to act on it.
enum StartOption : int {
    // Shared by the rows of all control commands; which command is meant is told by the option's
    // name, not by its id.
    kStartCommand,  // a control command given at start (--fault bad-crc)
    kSlaveOption,
    kBaudOption,
    kLinkOption,
    kGapOption,
    kDriverIdOption,
    kDriverVerOption,
    kWireOption,
    kEchoOption,
    kVerboseOption,
    kHelpOption,
    kVersionOption,
    kManOption,
};
// The simulator's start options.
const OptionTable kStartOptions = {
    {"--slave", "", "A", "Modbus slave address (1..247, default 1)", kSlaveOption},
    {"--baud", "", "B",
     "the drive's baud rate: a request sent at another rate is garbage to it and gets no answer (the "
     "chip's bootstrap loader still follows the host's rate; default: any rate)",
     kBaudOption},
    {"--link", "", "PATH", "also make PATH a symbolic link to the device (removed at exit)", kLinkOption, true},
    {"--gap-ms", "", "N", "silence that ends a frame and resynchronises after garbage (default 20)", kGapOption},
    {"--driver-id", "", "N", "value of register 93 \"Driver ID\" (default 1)", kDriverIdOption},
    {"--driver-ver", "", "N", "value of register 94 \"Driver Ver\" (default 104, shown as 1.04)", kDriverVerOption},
    {"--wire", "", "",
     "a timed line: a request is seen once it would have wholly arrived at the baud rate and format the "
     "host set on the pty, and replies go out at their own wire time (a Linux pty hides even parity: it "
     "is timed as none)",
     kWireOption},
    {"--echo", "", "",
     "send every byte received back to the host first, as a two-wire RS-485 adapter that hears its own "
     "sending does",
     kEchoOption},
    {"--verbose", "-v", "", "trace frames on stderr", kVerboseOption},
    {"--help", "-h", "", "this text", kHelpOption},
    {"--version", "", "", "print the version", kVersionOption},
    {"--man", "", "", "print this manual page in roff (the build makes dravolt-sim.1 from it)", kManOption},
};

// Shown by both usage() and manPage(). usage() prints it as it stands, so the line breaks are set
// by hand. It promises the host of stdin one answer per line, which the commands have to keep to.
constexpr const char* kAbout =
    "A simulated Dravolt drive: a Modbus RTU slave on a new pty. The first line on\n"
    "stdout is \"ready DEVICE\"; then each control line on stdin is answered by one\n"
    "line on stdout (\"ok\", a value, or \"error ...\").\n";
// Also shared by usage() and manPage(), so a change in how the drive behaves needs to be described
// only here.
constexpr const char* kDriveText =
    "The drive: registers 0..199 start at the register map's initial values; reads of\n"
    "1..125 registers and writes to any register 0..199 are answered (read-only status\n"
    "and identity registers ignore the value), other addresses get exception 02.\n"
    "Register 18 runs motion: 1/2 move by PP Pulse (73/74) forward/back at PP Speed (72),\n"
    "3/4 jog forward/back at JOG Speed (77), 6 stops; meanwhile 10 shows the signed speed\n"
    "and the counters 8/9 and 14/15 move. 1 to 85 clears the counters, 1 to 90 saves to\n"
    "EEPROM, 1 to 91 restores the defaults, 1 to 92 (0x5C) restarts into the bootstrap\n"
    "loader after the echo.\n";

// Sets one start option from its values; Refused with a complaint in `message`.
SimControl::StartParse applyStartOption(const OptionUse& use, SimSettings& settings, std::string& message) {
    const std::string& option = use.row->name;
    const std::string value = use.value();
    long number = 0;
    uint16_t word = 0;
    switch (static_cast<StartOption>(use.row->id)) {
    // Drops the two dashes and stores the words in the form run() takes: "--fault bad-crc" becomes
    // "fault" and "bad-crc". The command is not run or checked here, so a wrong fault name shows
    // only when it runs. The braces are needed because a variable is declared inside the case.
    case kStartCommand: {
        std::vector<std::string> words{option.substr(2)};
        words.insert(words.end(), use.values.begin(), use.values.end());
        settings.startCommands.push_back(words);
        break;
    }
    case kSlaveOption:
        // 0 is the Modbus broadcast address and 248 and above are reserved, so neither can name a
        // slave. The range also fits the uint8_t cast below.
        if (!use.number(1, 247, "an address 1..247", number, message))
            return SimControl::StartParse::Refused;
        settings.slave = static_cast<uint8_t>(number);
        break;
    case kBaudOption:
        if (!use.number(1, 10000000, "a baud rate", number, message))
            return SimControl::StartParse::Refused;
        settings.baud = static_cast<int>(number);
        break;
    case kLinkOption: settings.link = value; break;
    case kGapOption:
        if (!use.number(1, 10000, "1..10000", number, message))
            return SimControl::StartParse::Refused;
        settings.gapMs = static_cast<int>(number);
        break;
    // Both options take one register word and differ only in where it goes; the conditional
    // expression below picks the field that is assigned.
    case kDriverIdOption:
    case kDriverVerOption:
        if (!parseWord(value, word)) {
            message = option + " needs a value 0..65535, not " + value;
            return SimControl::StartParse::Refused;
        }
        (use.row->id == kDriverIdOption ? settings.identity.driverId : settings.identity.driverVersion) = word;
        break;
    case kWireOption: settings.wire = true; break;
    case kEchoOption: settings.echo = true; break;
    case kVerboseOption: settings.verbose = true; break;
    // Listed although informs() handles them, so that the switch names every StartOption and,
    // having no default, lets the compiler warn about a new one left out.
    case kHelpOption:
    case kVersionOption:
    case kManOption: break;  // answered before any option is applied
    }
    // Means only that this option was accepted and parsing may go on.
    return SimControl::StartParse::Run;
}

}  // namespace

// Builds the page from the same option table and command list that the parser uses, so a new
// option or command appears without an edit here.
ManPage SimControl::manPage() const {
    ManPage page{"dravolt-sim", "a simulated Dravolt drive on a pty", DRAVOLT_VERSION, {"[OPTIONS]"}, kAbout, {}};
    ManSection options{"OPTIONS", "", optionManEntries(kStartOptions)};
    ManSection commands{"CONTROL COMMANDS", "On stdin, or at start as --COMMAND ARGS.", {}};
    for (const auto& command : commands_)
        commands.entries.push_back({command.name + (command.usage.empty() ? "" : " " + command.usage), command.help});
    // The initializer list copies the sections, so both must be complete by this point.
    page.sections = {options, commands, {"THE DRIVE", kDriveText, {}}};
    return page;
}

std::string SimControl::usage() const {
    std::ostringstream text;
    text << "Usage: dravolt-sim [OPTIONS]\n" << kAbout << "\nStart options:\n" << optionHelp(kStartOptions, 17, 80);
    text << "\nControl commands (on stdin, or at start as --COMMAND ARGS):\n";
    for (const auto& command : commands_) {
        std::string head = command.name + (command.usage.empty() ? "" : " " + command.usage);
        text << "  " << head;
        // The help text starts in column 28: two blanks, a head of 24 and two blanks. "late-read N
        // START COUNT" has 23 characters and gets one blank of padding. A head of 24 or more, such
        // as that of `fault`, stands alone and its help goes to the next line at the same indent.
        if (head.size() < 24)
            text << std::string(24 - head.size(), ' ');
        else
            text << "\n  " << std::string(24, ' ');
        text << "  " << command.help << "\n";
    }
    text << "\n" << kDriveText;
    return text.str();
}

// True when the option asks for a text instead of a run; the text is then in `message`. Control
// commands carry kStartCommand and so fall to the default.
bool SimControl::informs(const OptionRow& row, std::string& message) const {
    switch (row.id) {
    case kHelpOption: message = usage(); return true;
    case kVersionOption: message = std::string("dravolt-sim ") + DRAVOLT_VERSION; return true;
    case kManOption: message = renderManPage(manPage()); return true;
    default: return false;
    }
}

// Options take effect from left to right and the first that informs or fails decides: "--help
// --slave 300" prints the help, "--slave 300 --help" is refused. Unless the result is Run,
// `settings` may be partly filled.
SimControl::StartParse SimControl::parseOptions(int argc, char** argv, SimSettings& settings,
                                                std::string& message) const {
    // Every control command is a start option too.
    OptionTable commands;
    // Built afresh from commands_, so a command added there is accepted at start too. The argument
    // count tells the parser how many values follow: "--set 77 300" takes two.
    for (const auto& command : commands_)
        commands.push_back(
            {"--" + command.name, "", command.usage, command.help, kStartCommand, false, command.argumentCount});
    // Skips the program name in argv[0]. The namespace must be spelled out, because inside this
    // class the plain name finds the member function.
    const ParsedOptions parsed = dravolt::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                       {&kStartOptions, &commands});
    // In the order given: an option before a faulty one still counts.
    for (const auto& use : parsed.options) {
        if (informs(*use.row, message))
            return StartParse::Answered;
        if (applyStartOption(use, settings, message) == StartParse::Refused)
            return StartParse::Refused;
    }
    // Checked only after the options before the faulty one were applied, so a --help among them is
    // still answered.
    if (parsed.problem == OptionProblem::NeedsValue) {
        message = optionProblemText(parsed);
        return StartParse::Refused;
    }
    // The simulator takes no free-standing arguments, so a leftover word is refused like an
    // unknown option. In "--fault bad-crc extra" the complaint names "extra".
    if (parsed.problem != OptionProblem::None || !parsed.words.empty()) {
        message = "unknown option " + (parsed.words.empty() ? parsed.problemOption : parsed.words[0]) + " (see --help)";
        return StartParse::Refused;
    }
    // The start commands are only collected in `settings` at this point; the caller has to run
    // them.
    return StartParse::Run;
}

}  // namespace dravolt::sim
