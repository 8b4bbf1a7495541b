#pragma once
// The station's loop over its ports, the same for every face: each port on a
// thread of its own waits for a drive, runs a unit on it (StationPort), hands
// the record to the sink, waits until the drive is unplugged and starts
// again, until the run flag falls. A drive a unit's flash left in its
// bootstrap loader is not polled until the face asks for its recovery.
//
// What the face shows of a port comes through its StationWatcher, called on
// that port's thread: the CLI writes lines and reads stdin, the board paints
// a tile and waits for its buttons.

#include "core/station/Recipe.h"
#include "core/station/StationRun.h"
#include "core/station/StationWatcher.h"
#include "core/station/UnitRecord.h"
#include "platform/Console.h"
#include "platform/Delay.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dravolt::station {

// How the loop runs its ports.
struct LoopSettings {
    bool once = false;       // one unit per port, then the port ends
    bool askSerial = false;  // each unit's serial number asked of the watcher first
};

// What a port's loop came to.
struct PortTally {
    int units = 0;
    bool failed = false;  // a unit failed or was stopped
    bool unkept = false;  // a record could not be kept
};

// One port's loop, on the thread that calls run().
class StationLine {
public:
    StationLine(const Recipe& recipe, PortSetup setup, Console& out, Console& traffic, RecordSink& sink,
                const std::atomic<bool>& runFlag, StationWatcher& watcher, LoopSettings settings);
    ~StationLine();
    StationLine(const StationLine&) = delete;
    StationLine& operator=(const StationLine&) = delete;

    void run();
    // Reprograms a drive left in its bootstrap loader (StationPort::recoverDrive)
    // and tells the watcher how it ended; true when it runs its firmware again.
    bool recover();
    bool driveInLoader() const { return port_.driveInLoader(); }
    const PortTally& tally() const { return tally_; }
    const std::string& port() const { return portName_; }

private:
    bool recoverOnRequest(int unit);

    std::string portName_;
    RecordSink& sink_;
    Console& out_;
    const std::atomic<bool>& runFlag_;
    StationWatcher& watcher_;
    LoopSettings settings_;
    SleepDelay delay_;
    StationPort port_;
    PortTally tally_;
};

// Every port's loop, each on a thread of its own.
class StationLoop {
public:
    // `watchers[i]` watches `setups[i]`'s port; all outlive the loop.
    StationLoop(const Recipe& recipe, const std::vector<PortSetup>& setups, Console& out, Console& traffic,
                RecordSink& sink, const std::atomic<bool>& runFlag, const std::vector<StationWatcher*>& watchers,
                LoopSettings settings);
    ~StationLoop();  // joins
    StationLoop(const StationLoop&) = delete;
    StationLoop& operator=(const StationLoop&) = delete;

    void start();
    // Waits for every port's loop, and a recovery started afterwards, to end.
    void join();
    // Once the port's loop has ended with its drive in the loader: its
    // recovery on the port's thread again, under the run flag (set again by
    // the caller). The other ports go on as they were.
    void recoverAfterEnd(std::size_t port);

    std::size_t size() const { return lines_.size(); }
    const StationLine& line(std::size_t port) const { return *lines_[port]; }

private:
    std::vector<std::unique_ptr<StationLine>> lines_;
    std::vector<std::thread> threads_;  // one per port, in the order of the lines
};

}  // namespace dravolt::station
