#pragma once
// The plot window: speed, bus voltage and the two pulse counters over the
// last seconds, fed by the drive-information poll (it sends nothing itself),
// with alarm marks on the time axis, pause, and the CSV export of what it
// shows.

#include "core/motion/StatusPlot.h"
#include "configurator/shell/Localizable.h"
#include "configurator/shell/SavePathDialog.h"

#include <QWidget>

#include <array>
#include <memory>

class QChart;
class QCheckBox;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace Ui {
class PlotWindow;
}

class PlotWindow : public QWidget, public dravolt::Localizable {
    Q_OBJECT
public:
    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // Where "Export CSV" saves; the save dialog until a test hands in its own.
    dravolt::AskSavePath askSavePath = dravolt::askSavePathWithDialog;

    const dravolt::StatusRecorder& recorder() const { return recorder_; }
    // The span drawn by the last redraw, and its CSV text.
    const dravolt::PlotSpan& shownSpan() const { return span_; }
    std::string shownCsv() const;
    QChart* chart() const { return chart_; }
    QLineSeries* series(dravolt::PlotSeries which) const { return series_[static_cast<std::size_t>(which)]; }
    QScatterSeries* alarmMarks() const { return alarmMarks_; }
    bool isPaused() const { return recorder_.paused; }

    void retranslate() override;

    // A status taken at `now` (the benchmark feeds its own times).
    void addStatusAt(const dravolt::DriveStatus& status, dravolt::StatusRecorder::Clock::time_point now);

public slots:
    // One successful status poll, taken now.
    void addStatus(const dravolt::DriveStatus& status);
    // Draws the shown span from the ring again.
    void redraw();
    void pauseOrResume();
    void exportCsv();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyTexts();
    // The series' check boxes in the order of kAllPlotSeries.
    std::array<QCheckBox*, dravolt::kPlotSeriesCount> seriesChecks() const;
    dravolt::PlotSeriesSet shownSeries() const;
    void showAlarmNames(const QPointF& point, bool hovered);

    std::unique_ptr<Ui::PlotWindow> ui;
    dravolt::StatusRecorder recorder_;
    dravolt::PlotSpan span_;
    QChart* chart_ = nullptr;
    QValueAxis* axisTime_ = nullptr;
    QValueAxis* axisSpeed_ = nullptr;
    QValueAxis* axisVoltage_ = nullptr;
    QValueAxis* axisPulses_ = nullptr;
    QValueAxis* axisMarks_ = nullptr;  // hidden 0..1, holds the alarm marks at the bottom
    std::array<QLineSeries*, dravolt::kPlotSeriesCount> series_{};
    QScatterSeries* alarmMarks_ = nullptr;
    // What the last redraw set: the series shown (none at first, so that the
    // first redraw sets everything) and the value ranges of the three axes.
    dravolt::PlotSeriesSet drawnSeries_{};
    std::array<std::pair<double, double>, 3> drawnRanges_{};
};
