// Transfers of all parameters, the drive commands, single edits and the
// parameter files as seen from the register image.

#include "core/params/ParamTransfer.h"
#include "core/text/Catalogue.h"

#include "core/link/DriveLink.h"
#include "core/modbus/BusLock.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "platform/CalendarTime.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace dravolt {

namespace {
// Moves parameter values between the drive, the register image and files. The image sits in the
// middle: a read fills it from the drive, a download sends what it holds, and a file load merges
// into it before downloading. Each transfer that talks to the drive holds the bus lock for its
// whole run and gives it up before valuesChanged is called. ReadAllPara, WriteAllReg, EEPROM_CB
// and writeParameter check for an open port themselves, whereas DownloadAllPara leaves that to its
// caller.
constexpr uint16_t kReadBlock = 100;  // registers per read request

// What a drive command writes 1 to, and the line that says it was sent. A
// command without a row here is a compiler warning (-Wswitch).
struct DriveCommandRow {
    uint16_t reg;
    const char* sent;
};
// There is no default label, since one would silence the warning for a command without a row.
// SaveToDriver leaves the switch for the last return, so every path returns a row.
DriveCommandRow driveCommandRow(DriveCommand command) {
    switch (command) {
    case DriveCommand::RestoreToDefault: return {kRegRestoreDefaults, "Restore parameters to default"};
    case DriveCommand::SaveToDriver: break;
    }
    return {kRegSaveToEeprom, "Save parameters to EEPROM in driver"};
}
}  // namespace

// Shared by the message line of a failed download and the reason loadOver hands back, so both read
// the same.
std::string DownloadStoppedText(int reg) { return "Download stopped at register " + std::to_string(reg); }

// An empty `lastRead` means no read has succeeded, so there is no time to show.
std::string DriveNotReadText(std::optional<std::time_t> lastRead) {
    if (!lastRead)
        return "the drive was not read: comparing against values never read from the drive";
    const std::tm local = localCalendar(*lastRead);
    // "hh:mm" with its terminator takes 6 of the 8 bytes; the remainders below keep each part to
    // two digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour % 24, local.tm_min % 60);
    return std::string("the drive was not read: comparing against the values read at ") + text;
}

// Messages go to the `messages` console when one is set, otherwise to the console of the link's
// master.
Console& ParamTransfer::say() { return messages ? *messages : link_.master().console(); }

ParamTransfer::ParamTransfer(DriveLink& link, const ParamTable& table) : link_(link), table_(table) {}

// The callback is optional. The transfers call it after giving up the bus, so a listener does not
// run while the lock is still held.
void ParamTransfer::announceValues() {
    if (valuesChanged)
        valuesChanged();
}

// Fetches all 200 registers in two requests and stores them in the image in one step. When a
// request fails, the image and the time of the last read stay as they were and no listener is
// called.
TransferResult ParamTransfer::ReadAllPara() {
    if (link_.master().ComIsOpen() != 1)
        return TransferResult::LinkClosed;
    BusLock bus(link_.bus(), kParamBusWaitStep, kReadBusyMessage);
    if (!bus.held())
        return TransferResult::BusBusy;
    ProgressObserver& progressBar = bar();
    progressBar.begin();
    const auto slave = static_cast<uint16_t>(link_.SlaveAddr());
    // The image takes the words only when both blocks came: half a read
    // would show the table half old, half new.
    std::array<uint16_t, kParamCount> words{};
    // Block 0 covers registers 0 to 99 and block 1 registers 100 to 199, which moves the progress
    // to 50 and then 100 percent.
    for (uint16_t block = 0; block < 2; ++block) {
        std::vector<uint16_t> blockWords;
        ModbusResult rc = link_.master().ReadRegisters(slave, static_cast<uint16_t>(kReadBlock * block), kReadBlock,
                                                       blockWords);
        if (rc != ModbusResult::MB_SUCCESS) {
            say().line(TrafficTimestamp() + ModbusErrorString(rc));
            progressBar.end();
            return TransferResult::Failed;
        }
        std::copy(blockWords.begin(), blockWords.end(), words.begin() + kReadBlock * block);
        progressBar.setPercent(50.0 * (block + 1));
    }
    link_.image().StoreRegValues(0, words.data(), words.size());
    // Reached only after both blocks came, so a failed read leaves the earlier time standing.
    lastRead_ = std::time(nullptr);
    say().line(text(TextId::ParametersReadSuccess));
    bus.release();
    progressBar.end();
    announceValues();
    return TransferResult::Done;
}

// The table is refilled whatever the result. After a failed read it shows the image's unchanged
// values again.
TransferResult ParamTransfer::RefreshParaPanel() {
    const TransferResult result = ReadAllPara();
    if (refillTable)
        refillTable();
    return result;
}

TransferResult ParamTransfer::DownloadAllPara() {
    // Cleared before the wait for the bus, so that after BusBusy loadOver does not report a
    // register left from an earlier download.
    failedRegister_ = -1;
    // Waited for like every other transfer: a drive command's wait lets the
    // buttons run, and a download must not write into the drive's EEPROM
    // save. Taken before the pop-up appears, so that no poll started while it
    // is drawn gets in between.
    BusLock bus(link_.bus(), kParamBusWaitStep, kSaveBusyMessage);
    if (!bus.held())
        return TransferResult::BusBusy;
    ProgressObserver& progressBar = bar();
    progressBar.begin();
    const auto slave = static_cast<uint16_t>(link_.SlaveAddr());
    // Registers go out in ascending order and the first failure ends the loop. The drive then
    // holds new values below the failed register and its former ones above it.
    for (uint16_t i = 0; i < kParamCount; ++i) {
        if (IsActionRegister(i))
            continue;
        // The word is taken from the image at the moment it is sent, so the image must hold the
        // wanted values before the download starts. Repeating is allowed because writing the same
        // word twice leaves the same value.
        ModbusResult rc = link_.master().Modbus06Write(slave, i, link_.image().RegValue()[i],
                                                       ModbusMaster::Repeat::Allowed);
        if (rc != ModbusResult::MB_SUCCESS) {
            say().line(ModbusErrorString(rc));
            say().line("Download fail!");
            say().line(DownloadStoppedText(i));
            failedRegister_ = i;
            break;
        }
        // The percentage counts from register 0, so the last step shows 99.5; end() closes the
        // display.
        progressBar.setPercent(100.0 * i / kParamCount);
        link_.delay().pause(kDownloadGapSeconds);
    }
    bus.release();
    // Called after a failed download too, since part of the values may have reached the drive.
    announceValues();
    progressBar.end();
    return failedRegister_ < 0 ? TransferResult::Done : TransferResult::Failed;
}

// Sends the image as it stands, without reading the drive first.
TransferResult ParamTransfer::WriteAllReg() {
    if (link_.master().ComIsOpen() != 1)
        return TransferResult::LinkClosed;
    return DownloadAllPara();
}

// Writes 1 to the command's register, waits, then reads everything back, because a restore changes
// values in the drive that the image cannot know about.
TransferResult ParamTransfer::EEPROM_CB(DriveCommand command) {
    if (link_.master().ComIsOpen() != 1)
        return TransferResult::LinkClosed;
    BusLock bus(link_.bus(), kParamBusWaitStep, kSaveBusyMessage);
    if (!bus.held())
        return TransferResult::BusBusy;
    const DriveCommandRow row = driveCommandRow(command);
    ModbusResult rc = link_.master().Modbus06Write(static_cast<uint16_t>(link_.SlaveAddr()), row.reg, 1);
    say().line(row.sent);
    // The drive needs the time to finish the command before it is read again.
    link_.delay().pauseWithEvents(kDriveCommandWaitSeconds);
    bus.release();
    if (rc != ModbusResult::MB_SUCCESS) {
        say().line(ModbusErrorString(rc));
        return TransferResult::Failed;
    }
    // The command itself has succeeded by now. A port found closed at the read-back therefore
    // still counts as Done, while a busy bus or a failed read gives ReadBackFailed.
    const TransferResult readBack = RefreshParaPanel();
    return readBack == TransferResult::Done || readBack == TransferResult::LinkClosed ? TransferResult::Done
                                                                                      : TransferResult::ReadBackFailed;
}

TransferResult ParamTransfer::writeParameter(int reg, int64_t value) {
    // The bounds are tested first because the calls after them look the register up. ParamHasRow
    // refuses a high word on its own, so a 32-bit value can be written only through its low
    // register.
    if (reg < 0 || reg >= static_cast<int>(kParamCount) || !ParamHasRow(reg) || table_[reg].access != ACCESS_RW)
        return TransferResult::ReadOnly;
    if (link_.master().ComIsOpen() != 1)
        return TransferResult::LinkClosed;
    const ParamDef& def = table_[reg];
    // The limits come from the entry rule, so a 32-bit value is held to kParam32Min and
    // kParam32Max rather than to its record's own limits. The value arrives as 64 bits, so an
    // oversized entry is refused here instead of being cut to fit.
    const int32_t low = ParamEntryMin(def);
    const int32_t high = ParamEntryMax(def);
    if (value < low || value > high) {
        say().line(std::string("Out of range, not written: ") + def.name + " " + std::to_string(value) + " (" +
                   std::to_string(low) + " ... " + std::to_string(high) + ")");
        return TransferResult::OutOfRange;
    }
    BusLock bus(link_.bus(), kParamBusWaitStep, kSaveBusyMessage);
    if (!bus.held())
        return TransferResult::BusBusy;
    const auto slave = static_cast<uint16_t>(link_.SlaveAddr());
    const bool wide = def.dataType == PARAM_32LO;
    // 70000 is split into low word 4464 and high word 1; -2 gives 65534 and 65535.
    const auto lowWord = static_cast<uint16_t>(value & 0xFFFF);
    const auto highWord = static_cast<uint16_t>((value >> 16) & 0xFFFF);

    ModbusResult rc = link_.master().Modbus06Write(slave, static_cast<uint16_t>(reg), lowWord,
                                                   ModbusMaster::Repeat::Allowed);
    // The high word follows only when the low word was accepted, and `rc` then tells the outcome
    // of the pair.
    if (rc == ModbusResult::MB_SUCCESS && wide)
        rc = link_.master().Modbus06Write(slave, static_cast<uint16_t>(reg + 1), highWord,
                                          ModbusMaster::Repeat::Allowed);
    if (rc != ModbusResult::MB_SUCCESS) {
        say().line(ModbusErrorString(rc));
    } else {
        // The image takes the value only after every write succeeded, so it does not show a value
        // the drive refused.
        link_.image().StoreRegValue(reg, lowWord);
        if (wide)
            link_.image().StoreRegValue(reg + 1, highWord);
    }
    bus.release();
    if (rc == ModbusResult::MB_SUCCESS)
        announceValues();
    return rc == ModbusResult::MB_SUCCESS ? TransferResult::Done : TransferResult::Failed;
}

// Saves the image's current values without reading the drive, so what is written is only as recent
// as the last read, load or edit.
bool ParamTransfer::saveToDisk(const std::string& path) {
    ParamFileResult result = WriteParamFile(path, link_.image().RegValue().data());
    if (!result.ok)
        say().line("Save to disk fail! " + result.error);
    return result.ok;
}

bool ParamTransfer::loadFromDisk(const std::string& path) {
    // Read once: what was checked is what goes into the image.
    const ParamFileCheck file = ReadCheckedParamFile(path);
    // A file that could not be read or is no parameter set stops here, before the drive is
    // contacted or the user is asked.
    if (!file.wellFormed()) {
        say().line("Load from disk fail! " + file.problemText());
        return false;
    }
    std::string reason;
    // With confirmLoad set, the user decides from the list of changes, even when values are out of
    // range. Without it nobody can agree to such values, so only a file with all values in range
    // goes through.
    const LoadResult result = loadOver(
        file,
        [&](const ParamWords& before, const ParamWords& next, bool driveRead) {
            return confirmLoad ? confirmLoad(file, ParamDownloadChanges(before, next), driveRead)
                               : file.sendable(false);
        },
        reason);
    switch (result) {
    case LoadResult::Done: return true;
    case LoadResult::DriveNotRead:
        say().line("Load from disk fail! The drive could not be read first; nothing was sent.");
        return false;
    case LoadResult::Declined:
        say().line(confirmLoad ? "Read from disk cancelled: nothing was sent."
                               : "Load from disk fail! " + file.problemText());
        return false;
    // When a write failed, DownloadAllPara has already printed the register it stopped at, so
    // nothing is added here.
    case LoadResult::DownloadFailed: break;
    }
    return false;
}

// Merges the file over the current values, lets `decide` see both sets, and only then touches the
// image. With a closed port the load ends at the image and counts as Done.
LoadResult ParamTransfer::loadOver(const ParamFileCheck& file, const LoadDecision& decide, std::string& reason) {
    reason.clear();
    const bool linkOpen = link_.master().ComIsOpen() == 1;
    // Registers the file does not give keep the values they had, and the download sends those too.
    // Reading first makes them the drive's present values; otherwise old image values would
    // overwrite them.
    if (linkOpen && ReadAllPara() != TransferResult::Done)
        return LoadResult::DriveNotRead;
    const ParamWords before = ImageParamWords(link_.image());
    ParamWords next = before;
    file.applyTo(next.data());
    if (!decide(before, next, linkOpen))
        return LoadResult::Declined;
    // Stored before the download because DownloadAllPara sends what the image holds. Up to this
    // point a refusal leaves the image without any of the file's values.
    link_.image().StoreRegValues(0, next.data(), next.size());
    if (!linkOpen) {
        announceValues();
        return LoadResult::Done;
    }
    if (DownloadAllPara() == TransferResult::Done)
        return LoadResult::Done;
    // The register stays -1 when the bus was busy, because no write was tried; `reason` is then
    // left empty.
    if (failedRegister_ >= 0)
        reason = DownloadStoppedText(failedRegister_);
    return LoadResult::DownloadFailed;
}

}  // namespace dravolt
