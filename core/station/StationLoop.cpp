#include "core/station/StationLoop.h"

namespace dravolt::station {

StationLine::StationLine(const Recipe& recipe, PortSetup setup, Console& out, Console& traffic, RecordSink& sink,
                         const std::atomic<bool>& runFlag, StationWatcher& watcher, LoopSettings settings)
    : portName_(setup.link.port),
      sink_(sink),
      out_(out),
      runFlag_(runFlag),
      watcher_(watcher),
      settings_(settings),
      port_(recipe, std::move(setup), out, traffic, delay_, runFlag, &watcher) {}

StationLine::~StationLine() = default;

void StationLine::run() {
    while (runFlag_) {
        std::string serial;
        if (settings_.askSerial && !watcher_.serialNumber(serial))
            break;
        watcher_.waitingForDrive();
        uint16_t version = 0;
        Presence presence = port_.waitForDrive(version);
        while (presence == Presence::SameUnit) {
            watcher_.waitingForUnplug();
            presence = port_.waitForUnplug() == Presence::Answered ? port_.waitForDrive(version) : Presence::Stopped;
        }
        if (presence != Presence::Answered)
            break;
        const UnitRecord record = port_.runUnit(serial, version);
        const int unit = record.unit;
        ++tally_.units;
        tally_.failed = tally_.failed || record.result != "pass";
        watcher_.unitEnded(record);
        std::string message;
        const bool kept = sink_.store(record, message);
        if (!kept) {
            tally_.unkept = true;
            out_.line(portName_ + ": the record of unit " + std::to_string(unit) + " was not kept: " + message);
        } else if (!message.empty()) {
            out_.line(portName_ + ": " + message);
        }
        watcher_.recordStored(record, kept, message);
        if (port_.driveInLoader())
            watcher_.driveInLoader(unit);
        if (settings_.once || record.result == "stopped")
            break;
        if (port_.driveInLoader() && !recoverOnRequest(unit))
            break;
        watcher_.waitingForUnplug();
        if (port_.waitForUnplug() != Presence::Answered)
            break;
    }
    watcher_.portEnded();
}

// The port is not polled (a poll would speak Modbus to the loader, and hold
// the port a recovery needs) until the operator has power-cycled the drive
// and asks for it to be reprogrammed.
bool StationLine::recoverOnRequest(int unit) {
    for (;;) {
        if (!watcher_.recoveryRequested(unit))
            return false;
        if (recover())
            return true;
    }
}

bool StationLine::recover() {
    const bool recovered = port_.recoverDrive();
    watcher_.recoveryEnded(recovered);
    return recovered;
}

StationLoop::StationLoop(const Recipe& recipe, const std::vector<PortSetup>& setups, Console& out, Console& traffic,
                         RecordSink& sink, const std::atomic<bool>& runFlag,
                         const std::vector<StationWatcher*>& watchers, LoopSettings settings) {
    for (std::size_t i = 0; i < setups.size(); ++i)
        lines_.push_back(
            std::make_unique<StationLine>(recipe, setups[i], out, traffic, sink, runFlag, *watchers[i], settings));
}

StationLoop::~StationLoop() { join(); }

void StationLoop::start() {
    for (auto& line : lines_)
        threads_.emplace_back([&line] { line->run(); });
}

void StationLoop::join() {
    for (auto& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void StationLoop::recoverAfterEnd(std::size_t port) {
    std::thread& thread = threads_.at(port);
    if (thread.joinable())
        thread.join();
    StationLine& line = *lines_[port];
    thread = std::thread([&line] { line.recover(); });
}

}  // namespace dravolt::station
