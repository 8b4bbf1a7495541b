#include "core/station/StationRun.h"

#include "core/DriveRegisters.h"
#include "core/bsl/ProgrammingRun.h"
#include "core/link/DriveLink.h"
#include "core/link/LinkSettings.h"
#include "core/link/PortChoice.h"
#include "core/motion/DriveInfo.h"
#include "core/motion/MotionTest.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFileCheck.h"
#include "core/params/ParamTransfer.h"
#include "core/station/StationFlash.h"
#include "core/station/UnitId.h"
#include "core/text/Number.h"
#include "platform/CalendarTime.h"
#include "platform/Utf8Path.h"
#include "platform/crypto/Sha256.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace dravolt::station {

using Clock = std::chrono::steady_clock;

std::string isoMilliseconds(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
    const std::tm utc = utcCalendar(static_cast<std::time_t>(seconds.count()));
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%03dZ", static_cast<int>(millis));
    return std::string(text) + tail;
}

namespace {

// Register 0's "EEPROM error" (kAlarmBits), which the drive raises when a
// save to its EEPROM fails.
constexpr uint16_t kEepromErrorBit = 1u << 5;
static_assert(kAlarmBits[3].bit == 5 && kAlarmBits[3].name[0] == 'E');

std::string sha256Of(const std::string& bytes) {
    std::string digest;
    return Sha256OfBytes(bytes, digest) ? digest : std::string();
}

std::string fileName(const std::string& path) { return utf8FromPath(pathFromUtf8(path).filename()); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The port's own lines, each led by "PORT: ".
PrefixedConsole portLines(const std::string& port, Console& out) { return PrefixedConsole(port + ": ", out); }

// A step's progress, for the watcher when there is one.
class StepProgress final : public bsl::RunObserver {
public:
    explicit StepProgress(StationWatcher* watcher) : watcher_(watcher) {}
    void setPercent(double percent) override {
        if (watcher_)
            watcher_->stepProgress(percent);
    }

private:
    StationWatcher* watcher_;
};

}  // namespace

std::string endLine(const UnitRecord& record) {
    const std::string head = record.port + " ";
    const std::string unit = "unit " + std::to_string(record.unit);
    if (record.result == "pass")
        return head + "PASS " + unit;
    return head + (record.result == "stopped" ? "STOPPED " : "FAIL ") + unit + ": " + record.failedStep + ": " +
           record.reason;
}

StationPort::StationPort(const Recipe& recipe, PortSetup setup, Console& out, Console& traffic, Delay& delay,
                         const std::atomic<bool>& runFlag, StationWatcher* watcher)
    : recipe_(recipe),
      setup_(std::move(setup)),
      out_(out),
      traffic_("[" + setup_.link.port + "] ", traffic),
      delay_(delay),
      runFlag_(runFlag),
      watcher_(watcher) {}

StationPort::~StationPort() = default;

bool StationPort::openLink() {
    if (link_ && link_->master().ComIsOpen() == 1)
        return true;
    if (!link_)
        link_ = std::make_unique<DriveLink>(traffic_, delay_);
    // The station's lines are its steps; the port's notice (LinkOpened::notice) is not one of them.
    LinkOpened opened;
    std::string error;
    if (!openMasterLink(link_->master(), setup_.link, opened, error)) {
        portError_ = error;
        return false;
    }
    portError_.clear();
    portErrorSaid_ = false;
    link_->setSlaveAddr(setup_.slave);
    return true;
}

void StationPort::closeLink() {
    if (link_)
        link_->master().closeLink();
}

bool StationPort::readWords(uint16_t start, uint16_t count, uint16_t* words) {
    if (!openLink())
        return false;
    std::vector<uint16_t> read;
    const ModbusResult result = link_->master().ReadRegisters(static_cast<uint16_t>(setup_.slave), start, count, read);
    if (result == ModbusResult::MB_PORT_ERROR)
        closeLink();  // an adapter pulled out: opened afresh on the next read
    if (result != ModbusResult::MB_SUCCESS)
        return false;
    std::copy(read.begin(), read.end(), words);
    return true;
}

// Pauses in small pieces so that a stop request ends the wait at once.
bool StationPort::pauseUnlessStopped(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (runFlag_) {
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        delay_.pause(left < 0.05 ? left : 0.05);
    }
    return false;
}

// Words 0..199: the identity words 93 and 94 and the parameter set.
bool StationPort::readIdentity(std::vector<uint16_t>& words) {
    std::vector<uint16_t> read(kParamCount);
    constexpr uint16_t kHalf = kParamCount / 2;
    if (!readWords(0, kHalf, read.data()) || !readWords(kHalf, kHalf, read.data() + kHalf))
        return false;
    words = std::move(read);
    return true;
}

namespace {
// The same drive: driver ID, version and every parameter a download sets
// (the status block and the action registers move by themselves).
bool sameIdentity(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    ParamWords first{};
    ParamWords second{};
    std::copy_n(a.begin(), kParamCount, first.begin());
    std::copy_n(b.begin(), kParamCount, second.begin());
    return a[kRegDriverId] == b[kRegDriverId] && a[kRegDriverVer] == b[kRegDriverVer] &&
           ParamWriteMismatches(first, second).empty();
}
}  // namespace

Presence StationPort::waitForDrive(uint16_t& version) {
    PrefixedConsole say = portLines(setup_.link.port, out_);
    say.line("waiting for a drive");
    while (runFlag_) {
        const auto start = Clock::now();
        if (readWords(kRegDriverVer, 1, &version)) {
            const double silence = secondsSince(silentSince_);
            if (leftBehind_.empty() || silence >= kNewUnitSilenceSeconds)
                return Presence::Answered;
            // Silent for a moment: whether this is a new unit, its identity tells.
            std::vector<uint16_t> identity;
            if (readIdentity(identity)) {
                if (!sameIdentity(identity, leftBehind_))
                    return Presence::Answered;
                say.line("the drive answers again after " + formatFixed(silence, 1) + " s with the identity unit " +
                         std::to_string(lastUnit_) +
                         " left (driver ID, version, parameters): the same drive, no new unit; a drive just like "
                         "it is a new unit after " +
                         formatFixed(kNewUnitSilenceSeconds, 0) + " s without a drive");
                return Presence::SameUnit;
            }
        }
        if (!portError_.empty() && !portErrorSaid_) {
            say.line(portError_ + " (trying again every " + formatFixed(kPresencePollSeconds, 1) + " s)");
            portErrorSaid_ = true;
        }
        if (!pauseUnlessStopped(kPresencePollSeconds - secondsSince(start)))
            break;
    }
    return Presence::Stopped;
}

Presence StationPort::waitForUnplug() {
    PrefixedConsole say = portLines(setup_.link.port, out_);
    // What the unit left, for waitForDrive to know it again after a silence;
    // unread (the drive gone already), a drive that answers is a new unit.
    if (leftBehind_.empty())
        readIdentity(leftBehind_);
    say.line("waiting until the drive is unplugged");
    int silent = 0;
    while (runFlag_) {
        const auto start = Clock::now();
        uint16_t word = 0;
        if (readWords(kRegDriverVer, 1, &word))
            silent = 0;
        else if (silent++ == 0)
            silentSince_ = start;
        if (silent >= kGoneAfterSilentReads)
            return Presence::Answered;
        if (!pauseUnlessStopped(kPresencePollSeconds - secondsSince(start)))
            break;
    }
    return Presence::Stopped;
}

// One unit's run: the steps in order, each recorded with its time.
class StationPort::Unit {
public:
    Unit(StationPort& station, UnitRecord& record)
        : s_(station), r_(record), say_(portLines(station.setup_.link.port, station.out_)) {}

    void run(uint16_t versionBefore);

private:
    enum class Outcome { Pass, Fail, Skipped, Stopped };
    // A step of the recipe: its name (the record's), whether the recipe asks
    // for it, and what it does. The steps run in the order of kSteps.
    struct Step {
        const char* name;
        bool (*enabled)(const Recipe& recipe);
        Outcome (Unit::*body)(std::string& reason);
    };
    static const Step kSteps[];
    // Runs one step: its line, its time, its record; false when the unit ends here.
    bool step(const Step& step);
    Outcome flash(std::string& reason);
    Outcome identity(std::string& reason);
    Outcome download(std::string& reason);
    Outcome verify(std::string& reason);
    Outcome eeprom(std::string& reason);
    Outcome motion(std::string& reason);
    // The record keeps the jog's last reading, whatever the step's outcome.
    void keepReadings(const DriveStatus& status) {
        r_.motionSpeed = status.commandSpeed;
        r_.pulseError = static_cast<long long>(status.externalPulse) - status.commandPulse;
        r_.busVoltage = std::round(status.busVoltage * 100) / 100;  // the word's 0.01 V, as the records' text keeps it
    }
    bool linkReady(std::string& reason);
    void aimAtDrive(ParamTransfer& transfer);
    std::string driveState();

    StationPort& s_;
    UnitRecord& r_;
    PrefixedConsole say_;
    StepProgress progress_{s_.watcher_};
    bool flashed_ = false;
    ParamWords written_{};  // the parameter words the download sent
};

const StationPort::Unit::Step StationPort::Unit::kSteps[] = {
    {"flash", [](const Recipe& recipe) { return !recipe.firmwarePath.empty(); }, &Unit::flash},
    {"identity", [](const Recipe&) { return true; }, &Unit::identity},
    {"download", [](const Recipe& recipe) { return !recipe.paramPath.empty(); }, &Unit::download},
    {"verify", [](const Recipe& recipe) { return !recipe.paramPath.empty(); }, &Unit::verify},
    {"eeprom", [](const Recipe& recipe) { return recipe.saveEeprom; }, &Unit::eeprom},
    {"motion", [](const Recipe& recipe) { return recipe.motion.enabled; }, &Unit::motion},
};

bool StationPort::Unit::step(const Step& step) {
    const char* const name = step.name;
    const std::string unit = "unit " + std::to_string(r_.unit) + ": ";
    StepRecord record;
    record.name = name;
    if (s_.watcher_)
        s_.watcher_->stepStarted(r_.unit, name);
    const auto start = Clock::now();
    Outcome outcome = Outcome::Stopped;
    if (s_.runFlag_)
        outcome = (this->*step.body)(record.reason);
    record.seconds = secondsSince(start);
    // A step cut short by a stop request is stopped, whatever it says.
    if (outcome == Outcome::Fail && !s_.runFlag_)
        outcome = Outcome::Stopped;
    if (outcome == Outcome::Stopped)
        record.reason = record.reason.empty() ? std::string("stopped") : "stopped; " + record.reason;
    static const char* const kResults[] = {"pass", "fail", "skipped", "stopped"};
    record.result = kResults[static_cast<int>(outcome)];
    const std::string time = formatFixed(record.seconds, 1) + " s";
    switch (outcome) {
    case Outcome::Pass:
        say_.line(unit + name + " passed (" + time + ")" + (record.reason.empty() ? "" : ": " + record.reason));
        break;
    case Outcome::Skipped: say_.line(unit + name + " skipped: " + record.reason); break;
    case Outcome::Fail:
    case Outcome::Stopped:
        say_.line(unit + name + (outcome == Outcome::Fail ? " FAILED (" : " stopped (") + time + "): " + record.reason);
        say_.line(unit + "the drive: " + driveState());
        r_.result = record.result;
        r_.failedStep = name;
        r_.reason = record.reason;
        break;
    }
    if (outcome == Outcome::Skipped)
        record.reason.clear();  // said on the console; the record's reason is for failures
    r_.steps.push_back(record);
    return outcome == Outcome::Pass || outcome == Outcome::Skipped;
}

// What the drive looks like after a failure: whether it answers, and what.
std::string StationPort::Unit::driveState() {
    uint16_t words[2] = {};
    if (!s_.openLink())
        return s_.portError_;
    if (s_.readWords(kRegDriverId, 2, words))
        return "answers, version " + versionText(words[1]) + ", driver ID " + std::to_string(words[0]);
    return "does not answer";
}

bool StationPort::Unit::linkReady(std::string& reason) {
    if (s_.openLink())
        return true;
    reason = s_.portError_;
    return false;
}

// A transfer's messages feed the step's reason; it talks to the link's slave,
// the recipe's (openLink).
void StationPort::Unit::aimAtDrive(ParamTransfer& transfer) {
    transfer.messages = &say_;
    transfer.progress = &progress_;
}

StationPort::Unit::Outcome StationPort::Unit::flash(std::string& reason) {
    const Recipe& recipe = s_.recipe_;
    if (s_.setup_.skipFlashIfCurrent && r_.versionBefore == versionText(static_cast<uint16_t>(recipe.version))) {
        reason = "the drive reports " + r_.versionBefore + " already";
        return Outcome::Skipped;
    }
    const bsl::RunSettings settings = flashSettings(recipe, s_.setup_, false);
    // The run opens the port itself, at the drive's baud rate and then at the bootstrap's.
    s_.closeLink();
    bsl::ProgrammingRun run(settings, bsl::portOpenerFor(parsePortChoice(s_.setup_.link.port), settings.adapterEcho),
                            say_, s_.delay_, progress_);
    const bool ok = run.runToFinish(s_.runFlag_);
    // Of the bytes the run read once, checked and programmed.
    if (!run.firmwareBytes().empty())
        r_.firmwareSha256 = sha256Of(run.firmwareBytes());
    s_.inLoader_ = !run.strandedLine().empty();
    if (ok) {
        flashed_ = true;
        return Outcome::Pass;
    }
    if (!s_.runFlag_ && run.failureLine().empty()) {
        reason = run.strandedLine();
        return Outcome::Stopped;
    }
    reason = run.failureLine().empty() ? std::string("the programming run failed") : run.failureLine();
    if (!run.strandedLine().empty())
        reason += "; " + run.strandedLine();
    return Outcome::Fail;
}

StationPort::Unit::Outcome StationPort::Unit::identity(std::string& reason) {
    const Recipe& recipe = s_.recipe_;
    uint16_t words[2] = {};
    // After a flash the drive restarts: it may take a moment to answer.
    const bool read = flashed_ ? s_.readUntilRestarted(words) : s_.readWords(kRegDriverId, 2, words);
    if (!read) {
        reason = s_.portError_.empty() ? "the drive does not answer (words 93 and 94)" : s_.portError_;
        return Outcome::Fail;
    }
    r_.driverId = words[0];
    r_.versionAfter = versionText(words[1]);
    if (recipe.version >= 0 && words[1] != recipe.version) {
        reason = "the drive reports version " + r_.versionAfter + ", the recipe wants " +
                 versionText(static_cast<uint16_t>(recipe.version));
        return Outcome::Fail;
    }
    if (recipe.driverId >= 0 && words[0] != recipe.driverId) {
        reason = "the drive reports driver ID " + std::to_string(words[0]) + ", the recipe wants " +
                 std::to_string(recipe.driverId);
        return Outcome::Fail;
    }
    return Outcome::Pass;
}

namespace {
// "3 registers did not take their values: 45 NAME wrote 1 read 0, ..."
std::string mismatchText(const std::vector<int>& registers, const ParamWords& written, const ParamWords& read) {
    std::string text = std::to_string(registers.size()) + (registers.size() == 1 ? " register did not keep its value: "
                                                                                 : " registers did not keep their "
                                                                                   "values: ");
    for (std::size_t i = 0; i < registers.size() && i < 3; ++i) {
        const auto reg = static_cast<std::size_t>(registers[i]);
        text += (i ? ", " : "") + std::to_string(reg) + " " + ParamMap()[reg].name + " wrote " +
                std::to_string(written[reg]) + " read " + std::to_string(read[reg]);
    }
    return text + (registers.size() > 3 ? ", ..." : "");
}
}  // namespace

// As `dravolt params put`: the drive is read first, so that the words a short
// file does not cover keep the drive's values; then the file's words go down.
StationPort::Unit::Outcome StationPort::Unit::download(std::string& reason) {
    if (!linkReady(reason))
        return Outcome::Fail;
    DriveLink& link = *s_.link_;
    ParamTable table(link.image());
    ParamTransfer transfer(link, table);
    aimAtDrive(transfer);
    // The file is read once: the bytes hashed for the record are the bytes
    // decoded and sent, whatever happens to the file meanwhile. It is judged
    // once the drive has been read, as the record's hash is kept only then.
    std::string bytes;
    const bool readable = readFileBytes(s_.recipe_.paramPath, bytes);
    ParamFileCheck check;
    if (readable)
        check = CheckParamFileBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), s_.recipe_.paramPath);
    std::string refused;
    const LoadResult result = transfer.loadOver(
        check,
        [&](const ParamWords&, const ParamWords&, bool) {
            if (!readable) {
                refused = "cannot read " + s_.recipe_.paramPath;
                return false;
            }
            r_.paramSha256 = sha256Of(bytes);
            // Checked again: the file may have been replaced since the recipe
            // was read, and no one is there to confirm values outside their ranges.
            if (!check.sendable(false)) {
                refused = check.problemText();
                return false;
            }
            return true;
        },
        reason);
    switch (result) {
    case LoadResult::Done: written_ = ImageParamWords(link.image()); return Outcome::Pass;
    case LoadResult::DriveNotRead: reason = "the parameters could not be read before the download: " + say_.last; break;
    case LoadResult::Declined: reason = refused; break;
    case LoadResult::DownloadFailed:
        if (reason.empty())
            reason = say_.last;
        break;
    }
    return Outcome::Fail;
}

// A drive may answer a write and still keep its old value: only reading back
// shows what landed.
StationPort::Unit::Outcome StationPort::Unit::verify(std::string& reason) {
    if (!linkReady(reason))
        return Outcome::Fail;
    ParamTable table(s_.link_->image());
    ParamTransfer transfer(*s_.link_, table);
    aimAtDrive(transfer);
    if (transfer.ReadAllPara() != TransferResult::Done) {
        reason = "the parameters could not be read back: " + say_.last;
        return Outcome::Fail;
    }
    const ParamWords read = ImageParamWords(s_.link_->image());
    if (const std::vector<int> wrong = ParamWriteMismatches(written_, read); !wrong.empty()) {
        reason = mismatchText(wrong, written_, read);
        return Outcome::Fail;
    }
    return Outcome::Pass;
}

// The drive's save command, then everything read back (EEPROM_CB) after its
// wait and judged by what the drive shows of the save: its "EEPROM error"
// alarm, its save register cleared again, the values in its RAM those the
// download wrote. What is in the EEPROM itself no PC can read until the drive
// restarts; the record's note says so.
StationPort::Unit::Outcome StationPort::Unit::eeprom(std::string& reason) {
    if (!linkReady(reason))
        return Outcome::Fail;
    ParamTable table(s_.link_->image());
    ParamTransfer transfer(*s_.link_, table);
    aimAtDrive(transfer);
    // The alarm word as the verify step read it: an alarm already on would
    // hide one the save raises.
    if (s_.link_->image().RegValue()[kRegAlarm] & kEepromErrorBit) {
        reason = "the drive's \"EEPROM error\" alarm is on before the save: nothing would tell whether it saved";
        return Outcome::Fail;
    }
    const TransferResult result = transfer.EEPROM_CB(DriveCommand::SaveToDriver);
    if (result == TransferResult::ReadBackFailed) {
        reason = "the save command was sent, but the parameters could not be read back after it: not confirmed";
        return Outcome::Fail;
    }
    if (result != TransferResult::Done || s_.link_->master().ComIsOpen() != 1) {
        reason = "the save command failed: " + say_.last;
        return Outcome::Fail;
    }
    const auto& after = s_.link_->image().RegValue();
    if (after[kRegSaveToEeprom] != 0) {
        reason = "the save is not done: register 90 still reads " + std::to_string(after[kRegSaveToEeprom]) +
                 " after the save's wait";
        return Outcome::Fail;
    }
    if (after[kRegAlarm] & kEepromErrorBit) {
        reason = "the drive raised its \"EEPROM error\" alarm after the save: the set is not saved";
        return Outcome::Fail;
    }
    const ParamWords read = ImageParamWords(s_.link_->image());
    if (const std::vector<int> wrong = ParamWriteMismatches(written_, read); !wrong.empty()) {
        reason = "after the save, " + mismatchText(wrong, written_, read);
        return Outcome::Fail;
    }
    reason = kEepromVerified;
    return Outcome::Pass;
}

namespace {
std::string alarmNames(uint16_t bits) {
    std::string names;
    for (const AlarmBit& alarm : kAlarmBits)
        if (bits & (1u << alarm.bit))
            names += (names.empty() ? "" : ", ") + std::string(alarm.name);
    return names.empty() ? "bits " + std::to_string(bits) : names;
}
}  // namespace

// A forward jog at the recipe's speed for its seconds, the status block read
// throughout; then the readings judged while the motor still turns, and the
// jog stopped whatever came of it.
StationPort::Unit::Outcome StationPort::Unit::motion(std::string& reason) {
    if (!linkReady(reason))
        return Outcome::Fail;
    const MotionCheck& check = s_.recipe_.motion;
    auto judged = [&](ModbusResult result, const char* what) {
        if (result != ModbusResult::MB_SUCCESS)
            reason = std::string(what) + ": " + ModbusErrorString(result);
        return result == ModbusResult::MB_SUCCESS;
    };
    // The counters' clearing, the jog's speed, start and stop go as the
    // motion-test window's do, under the bus guard.
    MotionTest jog(*s_.link_);
    auto written = [&](uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat, const char* what) {
        return judged(jog.guardedWrite(reg, value, repeat), what);
    };
    uint16_t words[kDriveInfoCount] = {};
    auto poll = [&] {
        if (s_.readWords(kDriveInfoFirst, kDriveInfoCount, words))
            return true;
        reason = "the status could not be read";
        return false;
    };
    if (!poll())
        return Outcome::Fail;
    if (check.noAlarm && words[kRegAlarm] != 0) {
        reason = "an alarm before the jog: " + alarmNames(words[kRegAlarm]);
        return Outcome::Fail;
    }
    if (!written(kRegClearPulse, 1, ModbusMaster::Repeat::Never, "clearing the counters") ||
        !written(kRegJogSpeed, static_cast<uint16_t>(check.jogSpeed), ModbusMaster::Repeat::Allowed,
                 "setting the jog speed"))
        return Outcome::Fail;
    if (!judged(jog.jog(MotionButton::Jog2, ButtonEvent::Press), "starting the jog"))
        return Outcome::Fail;

    Outcome outcome = Outcome::Pass;
    const auto start = Clock::now();
    for (;;) {
        const double elapsed = secondsSince(start);
        const bool done = elapsed >= check.seconds;
        progress_.setPercent(done || check.seconds <= 0 ? 100.0 : 100.0 * elapsed / check.seconds);
        if (!poll()) {
            outcome = Outcome::Fail;
            break;
        }
        keepReadings(DecodeDriveStatus(words));
        if (check.noAlarm && words[kRegAlarm] != 0) {
            reason = "an alarm during the jog: " + alarmNames(words[kRegAlarm]);
            outcome = Outcome::Fail;
            break;
        }
        if (done)
            break;
        const double left = check.seconds - secondsSince(start);
        if (!s_.pauseUnlessStopped(left < 0.25 ? (left > 0 ? left : 0) : 0.25)) {
            outcome = Outcome::Stopped;
            break;
        }
    }
    // The motor stops in any case; a stop that does not go out is said.
    std::string stopProblem;
    {
        std::string kept = reason;
        if (!judged(jog.jog(MotionButton::Jog2, ButtonEvent::Commit), "stopping the jog"))
            stopProblem = reason;
        reason = kept;
    }
    if (outcome != Outcome::Pass) {
        if (!stopProblem.empty())
            reason += (reason.empty() ? "" : "; ") + stopProblem;
        return outcome;
    }
    if (!stopProblem.empty()) {
        reason = stopProblem;
        return Outcome::Fail;
    }
    const DriveStatus status = DecodeDriveStatus(words);
    if (std::abs(status.commandSpeed - check.jogSpeed) > check.speedTolerance) {
        reason = "speed " + std::to_string(status.commandSpeed) + " RPM, the jog's is " +
                 std::to_string(check.jogSpeed) + " +/- " + std::to_string(check.speedTolerance);
        return Outcome::Fail;
    }
    const long long lag = static_cast<long long>(status.externalPulse) - status.commandPulse;
    if (std::llabs(lag) > check.pulseTolerance) {
        reason = "external pulses " + std::to_string(status.externalPulse) + " against command pulses " +
                 std::to_string(status.commandPulse) + ": " + std::to_string(std::llabs(lag)) + " apart, at most " +
                 std::to_string(check.pulseTolerance);
        return Outcome::Fail;
    }
    if (status.commandPulse == 0) {
        reason = "the command pulses did not move during the jog";
        return Outcome::Fail;
    }
    if (status.busVoltage < check.busVoltageMin - 1e-9 || status.busVoltage > check.busVoltageMax + 1e-9) {
        reason = "bus voltage " + formatFixed(status.busVoltage, 2) + " V, outside " +
                 formatFixed(check.busVoltageMin, 2) + ".." + formatFixed(check.busVoltageMax, 2) + " V";
        return Outcome::Fail;
    }
    return Outcome::Pass;
}

void StationPort::Unit::run(uint16_t versionBefore) {
    const Recipe& recipe = s_.recipe_;
    r_.versionBefore = versionText(versionBefore);
    say_.line("unit " + std::to_string(r_.unit) + (r_.serial.empty() ? "" : " (serial " + r_.serial + ")") +
              ": a drive answers, version " + r_.versionBefore);
    r_.result = "pass";
    for (const Step& each : kSteps)
        if (each.enabled(recipe) && !step(each))
            return;
}

bool StationPort::readUntilRestarted(uint16_t* idAndVersion) {
    const auto start = Clock::now();
    bool read = false;
    while (!(read = readWords(kRegDriverId, 2, idAndVersion)) && secondsSince(start) < kRestartSeconds &&
           pauseUnlessStopped(kPresencePollSeconds)) {
    }
    return read;
}

bool StationPort::recoverDrive() {
    PrefixedConsole say = portLines(setup_.link.port, out_);
    say.line("the station reprograms the drive in its bootstrap loader: `" + recoverLine() + "`");
    closeLink();
    StepProgress progress(watcher_);
    const bsl::RunSettings settings = flashSettings(recipe_, setup_, true);
    bsl::ProgrammingRun run(settings, bsl::portOpenerFor(parsePortChoice(setup_.link.port), settings.adapterEcho), say,
                            delay_, progress);
    if (!run.runToFinish(runFlag_)) {
        say.line("the recovery failed: " +
                 (run.failureLine().empty() ? std::string("stopped before its end") : run.failureLine()));
        return false;
    }
    uint16_t words[2] = {};
    if (!readUntilRestarted(words)) {
        say.line("the recovery ran to its end, but the drive does not answer in its firmware (words 93 and 94)");
        return false;
    }
    inLoader_ = false;
    say.line("recovered: the drive runs its firmware again, version " + versionText(words[1]) + ", driver ID " +
             std::to_string(words[0]));
    return true;
}

UnitRecord StationPort::runUnit(const std::string& serial, uint16_t versionBefore) {
    leftBehind_.clear();
    inLoader_ = false;
    UnitRecord record;
    record.uuid = newUnitId();
    record.started = isoMilliseconds(std::chrono::system_clock::now());
    record.host = setup_.host;
    record.port = setup_.link.port;
    record.serial = serial;
    record.programVersion = setup_.programVersion;
    record.operatorName = setup_.operatorName;
    record.recipeName = recipe_.name;
    record.recipeSha256 = recipe_.sha256;
    // The number before anything else: without one the unit could not be
    // told from another, and the drive is left as it came.
    std::string problem = "no place gives the unit numbers";
    if (!setup_.unitNumbers || !setup_.unitNumbers->takeUnitNumber(setup_.host, record.unit, problem)) {
        record.result = "fail";
        record.failedStep = kNumberStep;
        record.reason = problem;
        portLines(setup_.link.port, out_).line("no unit number: " + problem + "; the drive was not touched");
        record.ended = isoMilliseconds(std::chrono::system_clock::now());
        return record;
    }
    lastUnit_ = record.unit;
    // The hashes are those of the bytes the steps read: none for a step that
    // never ran.
    if (!recipe_.firmwarePath.empty())
        record.firmwareName = fileName(recipe_.firmwarePath);
    if (!recipe_.paramPath.empty())
        record.paramName = fileName(recipe_.paramPath);
    Unit(*this, record).run(versionBefore);
    // Let go while the drive waits in its loader: a recovery run by hand (a
    // serial server that kicks its old user) gets the port, and nothing of
    // ours speaks Modbus to the loader.
    if (inLoader_)
        closeLink();
    record.ended = isoMilliseconds(std::chrono::system_clock::now());
    return record;
}

}  // namespace dravolt::station
