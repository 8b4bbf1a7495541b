#include "configurator/driveinfo/PlotWindow.h"

#include "configurator/shell/PlotStyle.h"
#include "platform/WholeFile.h"
#include "ui_PlotWindow.h"

#include <QCheckBox>
#include <QCursor>
#include <QStringList>
#include <QToolTip>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace dravolt;

namespace {

constexpr double kMarkHeight = 0.04;  // alarm marks, as a part of the plot's height
constexpr int kMarkSize = 11;         // pixels
constexpr int kMinColumns = 100;

std::pair<double, double> unite(std::pair<double, double> a, std::pair<double, double> b) {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

// A line graph drawn as separate segments. Drawn as one polyline, a line
// wider than a pixel is outlined and filled as one shape, which costs tens of
// milliseconds for a series that swings across the plot in every pixel
// column (a noisy bus voltage); segments are each drawn at once.
class SegmentGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        if (painter->pen().style() == Qt::NoPen || lines.size() < 2)
            return;
        applyDefaultAntialiasingHint(painter);
        QVector<QLineF> segments;
        segments.reserve(lines.size() - 1);
        for (qsizetype i = 1; i < lines.size(); ++i)
            // A gap in the data (NaN) breaks the line, as in QCPGraph.
            if (!qIsNaN(lines[i - 1].y()) && !qIsNaN(lines[i].y()))
                segments.append(QLineF(lines[i - 1], lines[i]));
        painter->drawLines(segments);
    }
};

void setColour(QCPAxis* axis, const QColor& colour) {
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setTickLabelColor(colour);
}

}  // namespace

PlotWindow::PlotWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PlotWindow>()) {
    ui->setupUi(this);
    // A tool window of its parent: it stays above the main window while the
    // user jogs the motor there and watches the curves.
    setWindowFlags(windowFlags() | Qt::Tool);

    chart_ = ui->chartView;
    QCPAxisRect* area = chart_->axisRect();
    axisTime_ = chart_->xAxis;
    axisSpeed_ = chart_->yAxis;
    axisVoltage_ = area->addAxis(QCPAxis::atLeft);
    axisPulses_ = chart_->yAxis2;
    axisMarks_ = area->addAxis(QCPAxis::atRight);
    for (QCPAxis* axis : {axisTime_, axisSpeed_, axisVoltage_, axisPulses_}) {
        axis->setNumberFormat("g");
        axis->setNumberPrecision(10);
    }
    axisVoltage_->grid()->setVisible(false);
    axisPulses_->setVisible(true);
    axisMarks_->setRange(0, 1);
    axisMarks_->setVisible(false);
    styleChart(chart_);

    const QColor colours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0x2a, 0x9d, 0x3a), QColor(0x8e, 0x44, 0xad),
                              QColor(0xc0, 0x7a, 0x10)};
    QCPAxis* valueAxes[] = {axisSpeed_, axisVoltage_, axisPulses_, axisPulses_};
    static_assert(std::extent_v<decltype(colours)> == kPlotSeriesCount, "a colour for every series");
    static_assert(std::extent_v<decltype(valueAxes)> == kPlotSeriesCount, "an axis for every series");
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
        series_[s] = new SegmentGraph(axisTime_, valueAxes[s]);
        // The two counters often run together: the external one thinner, over the other.
        const bool external = kAllPlotSeries[s] == PlotSeries::ExternalPulse;
        series_[s]->setPen(QPen(colours[s], external ? 1 : 2));
    }
    setColour(axisSpeed_, colours[0]);
    setColour(axisVoltage_, colours[1]);
    alarmMarks_ = chart_->addGraph(axisTime_, axisMarks_);
    alarmMarks_->setLineStyle(QCPGraph::lsNone);
    alarmMarks_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::white), QBrush(QColor(0xe0, 0x20, 0x20)), kMarkSize));
    // The names of an alarm show while the mouse rests on its mark.
    chart_->setMouseTracking(true);
    connect(chart_, &QCustomPlot::mouseMove, this, &PlotWindow::showAlarmNames);

    // Without antialiasing: a redraw of thousands of points costs a third.
    chart_->setNotAntialiasedElements(QCP::aeAll);
    // Nothing is drawn on the overlay layer: its own paint buffer would only be
    // cleared and laid over the plot at every replot.
    chart_->layer("overlay")->setMode(QCPLayer::lmLogical);

    for (QCheckBox* box : seriesChecks())
        connect(box, &QCheckBox::toggled, this, &PlotWindow::redraw);
    connect(ui->windowSeconds, &QSpinBox::valueChanged, this, &PlotWindow::redraw);
    connect(ui->pauseButton, &QPushButton::clicked, this, &PlotWindow::pauseOrResume);
    connect(ui->exportButton, &QPushButton::clicked, this, &PlotWindow::exportCsv);
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);

    applyTexts();
    redraw();
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::applyTexts() {
    const QString names[] = {tr("速度 (RPM)"), tr("母线电压 (V)"), tr("指令脉冲"), tr("外部脉冲")};
    static_assert(std::extent_v<decltype(names)> == kPlotSeriesCount, "a name for every series");
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s)
        series_[s]->setName(names[s]);
    alarmMarks_->setName(tr("报警"));
    axisTime_->setLabel(tr("时间 (s)"));
    axisSpeed_->setLabel(tr("速度 (RPM)"));
    axisVoltage_->setLabel(tr("母线电压 (V)"));
    axisPulses_->setLabel(tr("脉冲"));
    ui->pauseButton->setText(recorder_.paused ? tr("继续") : tr("暂停"));
}

void PlotWindow::retranslate() {
    ui->retranslateUi(this);
    applyTexts();
}

std::array<QCheckBox*, kPlotSeriesCount> PlotWindow::seriesChecks() const {
    QCheckBox* boxes[] = {ui->speedCheck, ui->busVoltageCheck, ui->commandPulseCheck, ui->externalPulseCheck};
    static_assert(std::extent_v<decltype(boxes)> == kPlotSeriesCount, "a check box for every series");
    return std::to_array(boxes);
}

PlotSeriesSet PlotWindow::shownSeries() const {
    const auto boxes = seriesChecks();
    PlotSeriesSet shown{};
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s)
        shown[s] = boxes[s]->isChecked();
    return shown;
}

void PlotWindow::addStatus(const DriveStatus& status) { addStatusAt(status, StatusRecorder::Clock::now()); }

void PlotWindow::addStatusAt(const DriveStatus& status, StatusRecorder::Clock::time_point now) {
    // A hidden window only keeps the sample; it draws when shown.
    if (recorder_.record(status, now) && isVisible())
        redraw();
}

void PlotWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redraw();
}

void PlotWindow::redraw() {
    const SampleRing& ring = recorder_.ring();
    span_ = ShownSpan(ring, ui->windowSeconds->value());
    // Two points per pixel column at most: what a screen can show of them.
    const auto columns = static_cast<std::size_t>(std::max(kMinColumns, chart_->axisRect()->width()));
    const PlotSeriesSet shown = shownSeries();
    const bool switched = shown != drawnSeries_;
    drawnSeries_ = shown;
    axisTime_->setRange(span_.start, span_.end);
    std::array<std::pair<double, double>, kPlotSeriesCount> ranges{};
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s)
        if (shown[s])
            ranges[s] = PlotValueRange(ring, span_, kAllPlotSeries[s]);
    const bool anyPulses = shown[2] || shown[3];
    const auto pulses = shown[2] && shown[3] ? unite(ranges[2], ranges[3]) : shown[2] ? ranges[2] : ranges[3];
    const std::pair<double, double> axisRanges[] = {ranges[0], ranges[1], pulses};
    QCPAxis* const valueAxes[] = {axisSpeed_, axisVoltage_, axisPulses_};
    const bool axisShown[] = {shown[0], shown[1], anyPulses};
    for (std::size_t a = 0; a < 3; ++a)
        if (axisShown[a])
            setRoomyRange(valueAxes[a], axisRanges[a].first, axisRanges[a].second);
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
        if (!shown[s]) {
            if (switched)
                series_[s]->data()->clear();
            continue;
        }
        const std::vector<PlotPoint> drawn = PlotPoints(ring, span_, kAllPlotSeries[s], columns);
        QVector<QCPGraphData> points;
        points.reserve(static_cast<qsizetype>(drawn.size()));
        for (const auto& [t, v] : drawn)
            points.append(QCPGraphData(t, v));
        series_[s]->data()->set(points, true);
    }
    if (switched) {
        // Hidden series drop out of the legend as well; the legend keeps the series' order.
        chart_->legend->clearItems();
        for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
            series_[s]->setVisible(shown[s]);
            if (shown[s])
                series_[s]->addToLegend();
        }
        alarmMarks_->addToLegend();
        for (std::size_t a = 0; a < 3; ++a)
            valueAxes[a]->setVisible(axisShown[a]);
    }

    QVector<QCPGraphData> marks;
    for (double t : AlarmMarks(ring, span_, columns))
        marks.append(QCPGraphData(t, kMarkHeight));
    alarmMarks_->data()->set(marks, true);
    // Painted once when control returns to the event loop, however many
    // samples came in meanwhile.
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

std::string PlotWindow::shownCsv() const { return PlotCsv(recorder_.ring(), span_, shownSeries()); }

void PlotWindow::pauseOrResume() {
    recorder_.paused = !recorder_.paused;
    ui->pauseButton->setText(recorder_.paused ? tr("继续") : tr("暂停"));
}

void PlotWindow::exportCsv() {
    const QString path = askSavePath(this, tr("导出 CSV"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // What is on screen now: the span of the last redraw.
    const std::string text = shownCsv();
    std::string error;
    if (WriteWholeFile(path.toStdString(), text.data(), text.size(), error))
        ui->exportResult->setText(tr("已导出 %1 行").arg(span_.count()));
    else
        ui->exportResult->setText(tr("导出失败：%1").arg(QString::fromStdString(error)));
}

void PlotWindow::showAlarmNames(QMouseEvent* event) {
    // The mark under the mouse: within half a mark of its tip's centre.
    const QPointF at = event->position();
    const QCPGraphData* hit = nullptr;
    for (const QCPGraphData& mark : *alarmMarks_->data()) {
        const double dx = axisTime_->coordToPixel(mark.key) - at.x();
        const double dy = axisMarks_->coordToPixel(mark.value) - at.y();
        if (std::hypot(dx, dy) <= kMarkSize / 2.0)
            hit = &mark;
    }
    const SampleRing& ring = recorder_.ring();
    const std::size_t i = hit ? ring.lowerBound(hit->key) : ring.size();
    if (i >= ring.size()) {
        if (alarmTipShown_)
            QToolTip::hideText();
        alarmTipShown_ = false;
        return;
    }
    QStringList names;
    for (std::size_t a = 0; a < kAlarmBits.size(); ++a)
        if (ring[i].alarms & (1u << a))
            names << QString::fromLatin1(kAlarmBits[a].name);
    QToolTip::showText(QCursor::pos(), QStringLiteral("%1 s: %2").arg(ring[i].time, 0, 'f', 1).arg(names.join(", ")));
    alarmTipShown_ = true;
}
