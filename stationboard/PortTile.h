#pragma once
// One port's tile on the board: what its station does now (waiting for a
// drive, the step with its progress and seconds, PASS, FAIL with the step and
// reason, STOPPED, the drive left in its loader with the recovery's button),
// the unit's serial-number field, the port's counts and its last failures.
// It shows what its TileWatcher tells it; the counts are its own.

#include "stationboard/TileWatcher.h"
#include "ui_PortTile.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>

namespace dravolt {

// How many failures a tile lists, the newest first.
inline constexpr int kTileFailuresShown = 5;

class PortTile final : public QFrame {
    Q_OBJECT
public:
    enum class Shows { Idle, SerialWanted, Waiting, Step, Pass, Fail, Stopped, InLoader, Recovering, Unplug };

    PortTile(const QString& port, TileWatcher& watcher, QWidget* parent = nullptr);

    Shows shows() const { return shows_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    void retranslate();

    Ui::PortTile ui;

signals:
    // The recovery's button was pressed with no run going: the board runs it.
    void recoveryWanted();
    // A unit ended, PASS or FAIL: the board plays its sound.
    void unitJudged(bool passed);

private:
    void show(Shows shows, const QString& state, const QString& detail);
    bool keepVerdict(const QString& waitingFor);
    void paintState(const QColor& background, const QColor& text);
    void showCounts();
    void unitDone(const UnitEnd& end);
    void enterSerial();
    void recoverPressed();
    // The port's loop is over (Stop, its one unit, no more input): a drive
    // left in its loader keeps its button, which then asks the board for its
    // recovery.
    void portEnded();

    TileWatcher& watcher_;
    Shows shows_ = Shows::Idle;
    QString verdict_;  // the detail under the state as the state was set
    bool running_ = false;
    bool inLoader_ = false;
    int passed_ = 0;
    int failed_ = 0;
    QElapsedTimer stepClock_;
    QTimer secondsTick_;
};

}  // namespace dravolt
