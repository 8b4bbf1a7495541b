#pragma once
// The plot window: speed, bus voltage and the two pulse counters over the
// last seconds, fed by the drive-information poll (it sends nothing itself),
// with alarm marks on the time axis, pause, and the CSV export of what it
// shows.

#include "core/motion/StatusPlot.h"
#include "configurator/shell/Localizable.h"
#include "gui/SavePathDialog.h"

#include <QWidget>

#include <array>
#include <memory>

class QCustomPlot;
class QCPAxis;
class QCheckBox;
class QCPGraph;
class QMouseEvent;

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
    QCustomPlot* chart() const { return chart_; }
    QCPGraph* series(dravolt::PlotSeries which) const { return series_[static_cast<std::size_t>(which)]; }
    QCPGraph* alarmMarks() const { return alarmMarks_; }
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
    void showAlarmNames(QMouseEvent* event);

    std::unique_ptr<Ui::PlotWindow> ui;
    dravolt::StatusRecorder recorder_;
    dravolt::PlotSpan span_;
    QCustomPlot* chart_ = nullptr;
    QCPAxis* axisTime_ = nullptr;
    QCPAxis* axisSpeed_ = nullptr;
    QCPAxis* axisVoltage_ = nullptr;
    QCPAxis* axisPulses_ = nullptr;
    QCPAxis* axisMarks_ = nullptr;  // hidden 0..1, holds the alarm marks at the bottom
    std::array<QCPGraph*, dravolt::kPlotSeriesCount> series_{};
    QCPGraph* alarmMarks_ = nullptr;
    bool alarmTipShown_ = false;
    // The series shown by the last redraw: none at first, so that the first
    // redraw sets the legend and the axes shown.
    dravolt::PlotSeriesSet drawnSeries_{};
};
