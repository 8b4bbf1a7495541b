#include "configurator/driveinfo/PlotWindow.h"

#include "platform/WholeFile.h"
#include "ui_PlotWindow.h"

#include <QCheckBox>
#include <QCursor>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStringList>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <type_traits>

using namespace dravolt;

namespace {

constexpr double kMarkHeight = 0.04;  // alarm marks, as a part of the plot's height
constexpr int kMinColumns = 100;

// A value range with room above and below; a flat line sits in the middle.
void setValueAxis(QValueAxis* axis, std::pair<double, double> range) {
    auto [low, high] = range;
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    const double room = (high - low) * 0.05;
    axis->setRange(low - room, high + room);
    axis->applyNiceNumbers();
}

std::pair<double, double> unite(std::pair<double, double> a, std::pair<double, double> b) {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

}  // namespace

PlotWindow::PlotWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PlotWindow>()) {
    ui->setupUi(this);

    // The view's own chart, so that the view keeps owning it.
    chart_ = ui->chartView->chart();
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->legend()->setAlignment(Qt::AlignTop);
    axisTime_ = new QValueAxis;
    axisSpeed_ = new QValueAxis;
    axisVoltage_ = new QValueAxis;
    axisPulses_ = new QValueAxis;
    axisMarks_ = new QValueAxis;
    for (QValueAxis* axis : {axisTime_, axisSpeed_, axisVoltage_, axisPulses_})
        axis->setLabelFormat("%.10g");
    axisMarks_->setRange(0, 1);
    axisMarks_->setVisible(false);
    chart_->addAxis(axisTime_, Qt::AlignBottom);
    chart_->addAxis(axisSpeed_, Qt::AlignLeft);
    chart_->addAxis(axisVoltage_, Qt::AlignLeft);
    chart_->addAxis(axisPulses_, Qt::AlignRight);
    chart_->addAxis(axisMarks_, Qt::AlignRight);

    const QColor colours[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0x2a, 0x9d, 0x3a), QColor(0x8e, 0x44, 0xad),
                              QColor(0xc0, 0x7a, 0x10)};
    QValueAxis* valueAxes[] = {axisSpeed_, axisVoltage_, axisPulses_, axisPulses_};
    static_assert(std::extent_v<decltype(colours)> == kPlotSeriesCount, "a colour for every series");
    static_assert(std::extent_v<decltype(valueAxes)> == kPlotSeriesCount, "an axis for every series");
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
        series_[s] = new QLineSeries;
        // The two counters often run together: the external one thinner, over the other.
        const bool external = kAllPlotSeries[s] == PlotSeries::ExternalPulse;
        series_[s]->setPen(QPen(colours[s], external ? 1 : 2));
        chart_->addSeries(series_[s]);
        series_[s]->attachAxis(axisTime_);
        series_[s]->attachAxis(valueAxes[s]);
    }
    axisSpeed_->setLinePenColor(colours[0]);
    axisSpeed_->setLabelsColor(colours[0]);
    axisVoltage_->setLinePenColor(colours[1]);
    axisVoltage_->setLabelsColor(colours[1]);
    alarmMarks_ = new QScatterSeries;
    alarmMarks_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    alarmMarks_->setMarkerSize(11);
    alarmMarks_->setColor(QColor(0xe0, 0x20, 0x20));
    alarmMarks_->setBorderColor(Qt::white);
    chart_->addSeries(alarmMarks_);
    alarmMarks_->attachAxis(axisTime_);
    alarmMarks_->attachAxis(axisMarks_);
    connect(alarmMarks_, &QScatterSeries::hovered, this, &PlotWindow::showAlarmNames);

    // Without antialiasing: a redraw of thousands of points costs a third.
    ui->chartView->setRenderHint(QPainter::Antialiasing, false);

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
    axisTime_->setTitleText(tr("时间 (s)"));
    axisSpeed_->setTitleText(tr("速度 (RPM)"));
    axisVoltage_->setTitleText(tr("母线电压 (V)"));
    axisPulses_->setTitleText(tr("脉冲"));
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
    const auto columns =
        static_cast<std::size_t>(std::max(kMinColumns, static_cast<int>(chart_->plotArea().width())));
    const PlotSeriesSet shown = shownSeries();
    const bool switched = shown != drawnSeries_;
    drawnSeries_ = shown;
    // Every change of a range or of what is visible makes the chart lay out
    // and map its points again: only what changed is touched.
    axisTime_->setRange(span_.start, span_.end);
    std::array<std::pair<double, double>, kPlotSeriesCount> ranges{};
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s)
        if (shown[s])
            ranges[s] = PlotValueRange(ring, span_, kAllPlotSeries[s]);
    const bool anyPulses = shown[2] || shown[3];
    const auto pulses = shown[2] && shown[3] ? unite(ranges[2], ranges[3]) : shown[2] ? ranges[2] : ranges[3];
    const std::pair<double, double> axisRanges[] = {ranges[0], ranges[1], pulses};
    QValueAxis* const valueAxes[] = {axisSpeed_, axisVoltage_, axisPulses_};
    const bool axisShown[] = {shown[0], shown[1], anyPulses};
    for (std::size_t a = 0; a < 3; ++a) {
        if (axisShown[a] && (switched || axisRanges[a] != drawnRanges_[a]))
            setValueAxis(valueAxes[a], axisRanges[a]);
        drawnRanges_[a] = axisRanges[a];
    }
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
        if (!shown[s]) {
            if (switched)
                series_[s]->clear();
            continue;
        }
        QList<QPointF> points;
        for (const auto& [t, v] : PlotPoints(ring, span_, kAllPlotSeries[s], columns))
            points.append(QPointF(t, v));
        series_[s]->replace(points);
    }
    if (switched) {
        for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
            series_[s]->setVisible(shown[s]);
            // Hidden series drop out of the legend as well.
            for (QLegendMarker* marker : chart_->legend()->markers(series_[s]))
                marker->setVisible(shown[s]);
        }
        for (std::size_t a = 0; a < 3; ++a)
            valueAxes[a]->setVisible(axisShown[a]);
    }

    QList<QPointF> marks;
    for (double t : AlarmMarks(ring, span_, columns))
        marks.append(QPointF(t, kMarkHeight));
    if (marks != alarmMarks_->points())
        alarmMarks_->replace(marks);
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

void PlotWindow::showAlarmNames(const QPointF& point, bool hovered) {
    if (!hovered) {
        QToolTip::hideText();
        return;
    }
    const SampleRing& ring = recorder_.ring();
    const std::size_t i = ring.lowerBound(point.x());
    if (i >= ring.size())
        return;
    QStringList names;
    for (std::size_t a = 0; a < kAlarmBits.size(); ++a)
        if (ring[i].alarms & (1u << a))
            names << QString::fromLatin1(kAlarmBits[a].name);
    QToolTip::showText(QCursor::pos(), QStringLiteral("%1 s: %2").arg(ring[i].time, 0, 'f', 1).arg(names.join(", ")));
}
