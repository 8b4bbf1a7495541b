#pragma once
// What a face shows of one port's station (StationLoop): the CLI writes lines
// and reads stdin, the board paints a tile and waits for its buttons.

#include "core/station/UnitRecord.h"

#include <string>

namespace dravolt::station {

// A port's station as its face shows it. Every call comes on the port's own
// thread; the two questions may block until the operator answers or the run
// flag falls.
class StationWatcher {
public:
    virtual ~StationWatcher() = default;
    // The serial number of the port's next unit (only when the loop asks for
    // one); false when none can come any more: the port stops.
    virtual bool serialNumber(std::string& serial) = 0;
    virtual void waitingForDrive() {}
    // A step of the unit begins (its record's name); its progress, 0 to 100,
    // follows where the step can tell it.
    virtual void stepStarted(int unit, const std::string& step) { (void)unit, (void)step; }
    virtual void stepProgress(double percent) { (void)percent; }
    // The unit's end, its record filled whole, before the sink has it.
    virtual void unitEnded(const UnitRecord& record) = 0;
    // The sink has the record, or could not keep it (`kept` false; `message` says why).
    virtual void recordStored(const UnitRecord& record, bool kept, const std::string& message) {
        (void)record, (void)kept, (void)message;
    }
    virtual void waitingForUnplug() {}
    // The unit's flash left its drive in its bootstrap loader.
    virtual void driveInLoader(int unit) { (void)unit; }
    // Waits until the operator asks for the drive in the loader to be
    // reprogrammed; false when no request can come any more.
    virtual bool recoveryRequested(int unit) = 0;
    // A recovery came to its end: the drive runs its firmware again, or not.
    virtual void recoveryEnded(bool recovered) { (void)recovered; }
    // The port's loop has ended (a stop, its one unit, no more input).
    virtual void portEnded() {}
};

}  // namespace dravolt::station
