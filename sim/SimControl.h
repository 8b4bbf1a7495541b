#pragma once
// The simulator's switches: start options and the control lines read from
// stdin. Every control command is also a start option (`fault bad-crc` on
// stdin, `--fault bad-crc` on the command line); each control line is
// answered by one line on stdout ("ok", a value, or "error ...").

#include "core/text/OptionTable.h"
#include "sim/DriveModel.h"
#include "sim/ModbusSlave.h"
#include "sim/PtyLink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dravolt::sim {

// Options that exist only at start.
struct SimSettings {
    uint8_t slave = 1;
    std::string link;
    int gapMs = 20;
    DriveModel::Identity identity;
    bool verbose = false;
    bool echo = false;  // every byte received goes back to the host, as a two-wire adapter's echo
    bool wire = false;  // bytes cost their wire time at the host's baud rate and format
    int baud = 0;       // the drive's baud rate: requests sent at another are garbage to it (0: any)
    // Control commands given as options, run in order once the drive exists.
    std::vector<std::vector<std::string>> startCommands;
};

// Decimal, or hexadecimal with 0x; negative values become their 16-bit two's
// complement. False when the text is no number in -32768..65535.
bool parseWord(const std::string& text, uint16_t& value);

class SimControl {
public:
    using Clock = std::chrono::steady_clock;
    // Runs a command with its arguments; returns the reply line.
    using Handler = std::function<std::string(const std::vector<std::string>& args, Clock::time_point now)>;

    SimControl(DriveModel& drive, ModbusSlave& slave, PtyLink& link);

    // More commands (and so options), e.g. for the bootstrap loader.
    void addCommand(const std::string& name, int argumentCount, const std::string& usage, const std::string& help,
                    Handler handler);

    // One control line; returns the reply line ("" for an empty line).
    std::string run(const std::string& line, Clock::time_point now);
    std::string run(const std::vector<std::string>& words, Clock::time_point now);
    bool quitRequested() const { return quit_; }

    // Parses the command line into settings. Answered when --help, --version
    // or --man was asked for (the text is in `message`), Refused on a usage
    // error (the complaint is in `message`).
    enum class StartParse { Run, Answered, Refused };
    StartParse parseOptions(int argc, char** argv, SimSettings& settings, std::string& message) const;
    std::string usage() const;
    // The manual page, from the same tables as usage().
    ManPage manPage() const;

private:
    struct Command {
        std::string name;
        int argumentCount;
        std::string usage;
        std::string help;
        Handler handler;
    };
    // --help, --version, --man: their text in message.
    bool informs(const OptionRow& row, std::string& message) const;
    void addFaultCommands(ModbusSlave& slave);
    void addRegisterCommands(DriveModel& drive);
    void addLineCommands(ModbusSlave& slave, PtyLink& link);
    const Command* find(const std::string& name) const;

    std::vector<Command> commands_;
    bool quit_ = false;
};

}  // namespace dravolt::sim
