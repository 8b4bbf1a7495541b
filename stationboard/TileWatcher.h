#pragma once
// A port's station as its tile hears of it: the core's watcher calls, made
// on the port's thread, become queued signals to the tile on the window's
// thread; the tile's serial numbers and its recovery button become the
// answers the port's thread waits for.

#include "core/station/StationWatcher.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace dravolt {

// What the tile shows of a unit's end.
struct UnitEnd {
    int unit = 0;
    QString result;  // "pass", "fail", "stopped"
    QString step;    // the step a failure or stop ended in
    QString reason;
    QString serial;
};

class TileWatcher final : public QObject, public station::StationWatcher {
    Q_OBJECT
public:
    // `runFlag` ends every wait when it falls.
    explicit TileWatcher(const std::atomic<bool>& runFlag, QObject* parent = nullptr);

    // The window's thread: a serial number entered for the next unit, and
    // the operator's request to reprogram the drive in its loader.
    void enterSerial(const std::string& serial);
    void askRecovery();
    // The run is over: what was entered for it is dropped.
    void clear();

    // The port's thread.
    bool serialNumber(std::string& serial) override;
    void waitingForDrive() override { emit waitingForDriveNow(); }
    void stepStarted(int unit, const std::string& step) override;
    void stepProgress(double percent) override { emit progressed(percent); }
    void unitEnded(const UnitRecord& record) override;
    void recordStored(const UnitRecord& record, bool kept, const std::string& message) override;
    void waitingForUnplug() override { emit waitingForUnplugNow(); }
    void driveInLoader(int unit) override { emit leftInLoader(unit); }
    bool recoveryRequested(int unit) override;
    void recoveryEnded(bool recovered) override { emit recoveryDone(recovered); }
    void portEnded() override { emit ended(); }

signals:
    void serialWanted();
    void waitingForDriveNow();
    void stepBegan(int unit, const QString& step);
    void progressed(double percent);
    void unitDone(const dravolt::UnitEnd& end);
    void recordUnkept(int unit, const QString& message);
    void recordKept();
    void waitingForUnplugNow();
    void leftInLoader(int unit);
    void recoveryDone(bool recovered);
    void ended();

private:
    // Waits until `ready` holds or the run flag falls; false on the fall.
    template <typename Ready> bool waitFor(std::unique_lock<std::mutex>& hold, Ready ready);

    const std::atomic<bool>& runFlag_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> serials_;
    bool recoveryAsked_ = false;
};

}  // namespace dravolt

Q_DECLARE_METATYPE(dravolt::UnitEnd)
