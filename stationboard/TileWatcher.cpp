/*
 * Carries a unit's events out of the port's thread as signals and the operator's answers back into
 * it. Entered serials wait in a queue and a recovery request in a flag, both under one lock; the
 * port's thread blocks in waitFor until its answer is there or the run flag falls. clear() drops
 * both kinds of answer, so none is left for a later run.
 */
#include "stationboard/TileWatcher.h"

#include <chrono>

namespace dravolt {

TileWatcher::TileWatcher(const std::atomic<bool>& runFlag, QObject* parent) : QObject(parent), runFlag_(runFlag) {
    // A queued connection can copy a UnitEnd to the other thread only once its type is registered.
    qRegisterMetaType<UnitEnd>();
}

void TileWatcher::enterSerial(const std::string& serial) {
    std::lock_guard<std::mutex> hold(lock_);
    serials_.push_back(serial);
    changed_.notify_all();
}

void TileWatcher::askRecovery() {
    std::lock_guard<std::mutex> hold(lock_);
    recoveryAsked_ = true;
    changed_.notify_all();
}

void TileWatcher::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    serials_.clear();
    recoveryAsked_ = false;
}

// The run flag is an atomic another thread clears without the lock: the
// wait looks at it every 50 ms.
template <typename Ready> bool TileWatcher::waitFor(std::unique_lock<std::mutex>& hold, Ready ready) {
    while (!ready() && runFlag_)
        changed_.wait_for(hold, std::chrono::milliseconds(50));
    // Once the run flag has fallen, even a waiting answer is refused and stays where it is.
    return ready() && runFlag_;
}

bool TileWatcher::serialNumber(std::string& serial) {
    std::unique_lock<std::mutex> hold(lock_);
    // The lock is held during the emit, so a slot running directly on this thread must not call
    // enterSerial().
    if (serials_.empty())
        emit serialWanted();
    if (!waitFor(hold, [this] { return !serials_.empty(); }))
        return false;
    serial = serials_.front();
    serials_.pop_front();
    return true;
}

void TileWatcher::stepStarted(int unit, const std::string& step) { emit stepBegan(unit, QString::fromStdString(step)); }

void TileWatcher::unitEnded(const UnitRecord& record) {
    emit unitDone({record.unit, QString::fromStdString(record.result), QString::fromStdString(record.failedStep),
                   QString::fromStdString(record.reason), QString::fromStdString(record.serial)});
}

void TileWatcher::recordStored(const UnitRecord& record, bool kept, const std::string& message) {
    if (!kept)
        emit recordUnkept(record.unit, QString::fromStdString(message));
    else
        emit recordKept();
}

bool TileWatcher::recoveryRequested(int) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!waitFor(hold, [this] { return recoveryAsked_; }))
        return false;
    // The request is used up here: several presses before this point count as one recovery.
    recoveryAsked_ = false;
    return true;
}

}  // namespace dravolt
