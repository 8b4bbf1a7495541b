#pragma once
// One port of the end-of-line station: waiting for a drive, running the
// recipe's steps on it, waiting until it is unplugged. The steps are the
// parts the other commands use: the programming run (ProgrammingRun), the
// parameter download and its read-back (ParamTransfer), the save to EEPROM
// (ParamTransfer::EEPROM_CB) and a jog judged from the status block
// (DecodeDriveStatus). Every step's result is checked before the next one
// runs; the first failure ends the unit.
//
// Lines go to the console given, each led by "PORT: ", and the traffic log's
// to the traffic console, each led by "[PORT] " (ports share both consoles:
// the caller hands out whole lines one at a time). The unit's end line
// ("PORT PASS unit 17") is the caller's: endLine() gives its text.
//
// Threads: one StationPort per thread; the only input from another thread is
// the run flag, read between the steps and during every wait and the jog.
// The watcher, when given, hears of each step as it begins and of its
// progress, on the same thread.

#include "core/link/LinkSettings.h"
#include "core/station/Recipe.h"
#include "core/station/UnitRecord.h"
#include "core/station/StationWatcher.h"
#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/SerialPort.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dravolt {
class DriveLink;
}

namespace dravolt::station {

struct PortSetup {
    LinkSettings link;  // its port as given to --port, the drive's line
    int slave = 1;
    bool skipFlashIfCurrent = false;  // no flash when the drive reports the recipe's version already
    std::string host;                 // for the record
    std::string programVersion;       // for the record
    std::string operatorName;         // for the record; empty when none was given
    // Where the unit numbers come from (RecordSink::takeUnitNumber): the
    // sink the records go to, shared by the ports.
    RecordSink* unitNumbers = nullptr;
    // The command that reprograms a drive left in its bootstrap loader
    // (recoveryOf), as the face writes it; the station's lines quote it.
    std::string recoverCommand;
};

// Seconds between two reads of word 94 while waiting for a drive or for its
// unplugging, and how many unanswered reads in a row mean it is gone: one
// lost reply on a marginal line must not start the same unit again.
constexpr double kPresencePollSeconds = 0.5;
constexpr int kGoneAfterSilentReads = 3;
// After a flash the drive restarts into its firmware: its identity is read
// again for this long before the step gives up.
constexpr double kRestartSeconds = 5.0;
// A drive that answers again within this many seconds of going silent, with
// the identity the last unit left (driver ID, version, parameter set), is
// that unit come back after a moment's silence, not a new one. A drive just
// like it, plugged in after a longer pause, is a new unit.
constexpr double kNewUnitSilenceSeconds = 10.0;

// The note a passed eeprom step keeps in its record: what it verified, and
// what no PC can verify without restarting the drive.
constexpr const char* kEepromVerified =
    "the drive took the save: no \"EEPROM error\" alarm, register 90 back to 0, the set in its RAM as "
    "downloaded; what its EEPROM holds shows only after a power cycle";

// The failed step of a unit that got no number (its record's failed_step).
constexpr const char* kNumberStep = "number";

enum class Presence {
    Answered,    // a drive answers (waitForDrive) or none does any more (waitForUnplug)
    Stopped,     // the run flag was cleared
    PortFailed,  // the port could not be opened: portError() says why
    SameUnit,    // waitForDrive: the last unit's drive answers again after a moment's silence (said)
};

// Lines led by a port's prefix; the last one kept, so that a failure's own
// line becomes a step's reason.
class PrefixedConsole final : public Console {
public:
    PrefixedConsole(std::string prefix, Console& out) : prefix_(std::move(prefix)), out_(out) {}
    void line(const std::string& text) override {
        last = text;
        out_.line(prefix_ + text);
    }
    std::string last;

private:
    std::string prefix_;
    Console& out_;
};

class StationPort {
public:
    StationPort(const Recipe& recipe, PortSetup setup, Console& out, Console& traffic, Delay& delay,
                const std::atomic<bool>& runFlag, StationWatcher* watcher = nullptr);
    ~StationPort();
    StationPort(const StationPort&) = delete;
    StationPort& operator=(const StationPort&) = delete;

    // Says "PORT: waiting for a drive", then reads word 94 every half second
    // until a drive answers; its version word in `version`. SameUnit when
    // the identity of the drive that answers says it is the last unit's (see
    // kNewUnitSilenceSeconds).
    Presence waitForDrive(uint16_t& version);
    // Keeps the drive's identity for waitForDrive, then reads word 94 every
    // half second until the drive has not answered kGoneAfterSilentReads
    // times in a row.
    Presence waitForUnplug();
    // Takes the unit's number, then runs the recipe's steps on the drive that
    // answered with `versionBefore`; the record, filled whole. Without a
    // number no step runs: the unit fails in kNumberStep.
    UnitRecord runUnit(const std::string& serial, uint16_t versionBefore);

    // The last unit's flash left its drive waiting in its bootstrap loader:
    // the port is not to be polled until recoverDrive() has brought it back.
    bool driveInLoader() const { return inLoader_; }
    // The recovery of such a drive, as PortSetup::recoverCommand writes it: the
    // programming run from the handshake on, then the drive's identity read
    // until it answers in its firmware. True when it does.
    bool recoverDrive();
    // That recovery as a command to run by hand (PortSetup::recoverCommand).
    const std::string& recoverLine() const { return setup_.recoverCommand; }

    const std::string& portError() const { return portError_; }

private:
    class Unit;
    bool openLink();
    void closeLink();
    bool readWords(uint16_t start, uint16_t count, uint16_t* words);
    bool pauseUnlessStopped(double seconds);

    const Recipe& recipe_;
    PortSetup setup_;
    Console& out_;
    PrefixedConsole traffic_;
    Delay& delay_;
    const std::atomic<bool>& runFlag_;
    StationWatcher* watcher_;
    std::unique_ptr<DriveLink> link_;
    bool readIdentity(std::vector<uint16_t>& words);
    bool readUntilRestarted(uint16_t* idAndVersion);

    std::string portError_;
    bool portErrorSaid_ = false;
    bool inLoader_ = false;
    int lastUnit_ = 0;
    std::vector<uint16_t> leftBehind_;  // the last unit's words 0..199 (readIdentity); empty when unread
    std::chrono::steady_clock::time_point silentSince_;
};

// "PORT PASS unit 17", "PORT FAIL unit 17: verify: REASON" or "PORT STOPPED
// unit 17: motion: stopped".
std::string endLine(const UnitRecord& record);

// The moment as the records keep it: "2026-12-31T02:15:07.123Z".
std::string isoMilliseconds(std::chrono::system_clock::time_point time);

}  // namespace dravolt::station
