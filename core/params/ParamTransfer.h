#pragma once
// Moving the 200 parameter registers between the drive, the register image
// (which the parameter table shows) and parameter files, and the drive's two commands
// (save to EEPROM, restore defaults). The parameter window and the CLI both
// run these; they differ only in the progress observer and the refill hook
// they install. Every request goes to the link's SlaveAddr.

#include "core/DriveRegisters.h"
#include "core/ProgressObserver.h"
#include "core/params/ParamFileCheck.h"
#include "core/params/ParamTable.h"
#include "platform/Console.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravolt {

class DriveLink;

class NullProgress final : public ProgressObserver {
public:
    void setPercent(double) override {}
};

enum class DriveCommand { SaveToDriver, RestoreToDefault };

// What a transfer, a drive command or an edit of one value came to.
enum class TransferResult {
    Done,            // read or written; a drive command's read-back came
    LinkClosed,      // no link: nothing sent
    BusBusy,         // the bus stayed busy: nothing sent
    Failed,          // a read or a write failed; the console says which
    ReadBackFailed,  // a drive command was sent, but the read after it failed: not confirmed
    ReadOnly,        // an edit of a register that is not read-write: nothing sent
    OutOfRange,      // an edit outside the entry limits: nothing sent
};

// What putting a parameter file's words over the drive's set came to
// (ParamTransfer::loadOver).
enum class LoadResult {
    Done,            // stored over the set read and downloaded; with the link closed only stored
    DriveNotRead,    // the drive could not be read first: nothing stored or sent
    Declined,        // the decision said no: nothing stored or sent
    DownloadFailed,  // stored, but the download failed: the reason names where it stopped
};

// Whether a file's words go ahead, seen against the set they go over:
// `before` the drive's words (read just now when `driveRead`, else the
// image's, with the link closed), `next` those with the file's words over them.
using LoadDecision = std::function<bool(const ParamWords& before, const ParamWords& next, bool driveRead)>;

// Bus-guard steps and give-up messages of this subsystem's requesters.
constexpr double kParamBusWaitStep = 0.1;  // seconds
constexpr const char* kReadBusyMessage = "Bus busy,Time out";
constexpr const char* kSaveBusyMessage = "Bus busy,Time out,Save fail";

constexpr double kDownloadGapSeconds = 0.010;     // between two writes of a download
constexpr double kDriveCommandWaitSeconds = 2.0;  // after a drive command, before reading back

class ParamTransfer {
public:
    ParamTransfer(DriveLink& link, const ParamTable& table);

    // Refills the parameter table on screen after a read (RefreshParaPanel).
    std::function<void()> refillTable;
    // Runs whenever the parameters' words in the image changed: a read, a
    // download, a file loaded or an edit written.
    std::function<void()> valuesChanged;
    // The progress pop-up; null shows nothing.
    ProgressObserver* progress = nullptr;
    // Asked before a file's values go to the drive or into the image: the
    // checked file and what it changes against `drive` (read from the drive
    // just now when `driveRead`, else the image, with the link closed).
    // False sends and stores nothing. Unset: only a file without values out
    // of range goes ahead.
    std::function<bool(const ParamFileCheck& file, const std::vector<ParamChange>& changes, bool driveRead)>
        confirmLoad;
    // Where the operations' own lines go (results, failures); null: the
    // master's console, beside the traffic log, as in the configurator.
    Console* messages = nullptr;

    // Reads registers 0..199 in two blocks of 100, and puts them into RegValue
    // once both came. Returns Done, LinkClosed (nothing sent), BusBusy or
    // Failed; after a failure RegValue, and so the parameter table, is
    // unchanged.
    TransferResult ReadAllPara();
    // ReadAllPara, then the refill hook whatever the result; ReadAllPara's result.
    TransferResult RefreshParaPanel();
    // Writes registers 0..199 from RegValue, kDownloadGapSeconds apart, all
    // but kActionRegisters; stops at the first failure. Waits for the bus as
    // the drive commands do (kSaveBusyMessage when it stays busy: nothing
    // sent, BusBusy, failedRegister() -1). Once the bus is held, valuesChanged
    // runs in any case. Returns Done, or Failed with failedRegister() naming
    // where it stopped.
    TransferResult DownloadAllPara();
    int failedRegister() const { return failedRegister_; }

    // The parameter window's buttons.
    void ReadAllReg() { RefreshParaPanel(); }
    // Downloads when the link is open; returns DownloadAllPara's result, or LinkClosed.
    TransferResult WriteAllReg();
    // Writes 1 to kRegSaveToEeprom or kRegRestoreDefaults, waits
    // kDriveCommandWaitSeconds, then reads everything back. Returns Done,
    // LinkClosed, BusBusy or Failed (the write), ReadBackFailed when the
    // command was sent but the read after it failed: the drive's answer to
    // the command is then not confirmed. A link closed during the wait
    // reads nothing back and counts as Done, as the read-back of a closed
    // link sends nothing.
    TransferResult EEPROM_CB(DriveCommand command);

    // One edited value of the parameter table: `value` is the number entered
    // (the label's position for a labelled register). Values outside the
    // entry limits are refused. Writes register reg (and reg + 1 after a
    // successful low word of a 32-bit value) and stores the words in
    // RegValue only when every write succeeded. Returns Done, ReadOnly,
    // LinkClosed, OutOfRange, BusBusy or Failed.
    TransferResult writeParameter(int reg, int64_t value);

    // Saves RegValue words 0..199 to `path` whole or not at all. A failure is
    // reported on the console and leaves any old file as it was.
    bool saveToDisk(const std::string& path);
    // Reads and checks `path` once; a file that cannot be read or is no
    // parameter file changes nothing and sends nothing, and the console says
    // why. With the link open the drive is read first, so that confirmLoad
    // sees what the download changes, then the file's registers go into
    // RegValue and the image is downloaded; with the link closed they only go
    // into RegValue. Returns false when nothing was loaded or the download
    // failed.
    bool loadFromDisk(const std::string& path);
    // The one way a file's words reach a drive: with the link open the drive
    // is read first, so that the registers the file does not give keep the
    // drive's values; `decide` sees what the file changes; then its words go
    // into RegValue and the image is downloaded (with the link closed they
    // only go into RegValue). A failed download names where it stopped in
    // `reason` (DownloadStoppedText; empty when it sent nothing).
    LoadResult loadOver(const ParamFileCheck& file, const LoadDecision& decide, std::string& reason);

    // When ReadAllPara last filled the image; empty before the first read.
    std::optional<std::time_t> lastReadTime() const { return lastRead_; }

    DriveLink& link() { return link_; }
    const ParamTable& table() const { return table_; }

private:
    ProgressObserver& bar() { return progress ? *progress : nullProgress_; }
    Console& say();
    void announceValues();

    DriveLink& link_;
    const ParamTable& table_;
    NullProgress nullProgress_;
    int failedRegister_ = -1;
    std::optional<std::time_t> lastRead_;
};

// What a comparison with the drive says when the drive could not be read:
// "the drive was not read: comparing against the values read at 03:08" (local
// time), or that nothing was ever read.
std::string DriveNotReadText(std::optional<std::time_t> lastRead);

// The console line that follows "Download fail!", naming where the download stopped.
std::string DownloadStoppedText(int reg);

}  // namespace dravolt
