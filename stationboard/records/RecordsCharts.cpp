/*
 * Prepares, fills and labels the two charts in separate steps. A make function creates the
 * plottables and tickers, a draw function replaces data and ranges, and a label function sets the
 * names, so new counts or a new language need no new chart. The make function must come first:
 * drawing casts the x axis's ticker, unchecked, to the type installed there. The plot owns the
 * plottables, and the returned structs only point to them.
 */
#include "stationboard/records/RecordsCharts.h"

#include <QDateTime>

#include <qcustomplot.h>

#include <algorithm>

namespace dravolt {

namespace {

constexpr double kHour = 3600;
const QColor kPassColor(0x2e, 0x9e, 0x44);
const QColor kFailColor(0xd6, 0x2d, 0x20);
const QColor kStopColor(0x9a, 0x9a, 0x9a);

// Counts are whole: ticks on whole numbers, the range from 0 with room on top.
void countAxis(QCPAxis* axis, int highest) {
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    // With ssMultiples a long range gets a wider step, a whole multiple of 1, instead of a crowded
    // tick at every count.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    axis->setTicker(ticker);
    // A highest count of 20 gives the range 0 to 23; with no counts it is 0 to 1.15, not an empty
    // range.
    axis->setRange(0, std::max(1, highest) * 1.15);
}

// The legend in a row of its own above the plot, its entries side by side,
// so that it never hides a bar or the line.
void legendAbove(QCustomPlot* chart) {
    chart->legend->setVisible(true);
    chart->legend->setFillOrder(QCPLegend::foColumnsFirst);
    chart->legend->setBorderPen(Qt::NoPen);
    // The new row pushes the plot area down to row 1 and leaves cell (0, 0) free for the legend,
    // which addElement() takes out of its old layout.
    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0, chart->legend);
    // Next to the plot row's factor of 1 this is almost nothing, so the legend gets just the
    // height it needs.
    chart->plotLayout()->setRowStretchFactor(0, 0.001);
    chart->legend->setMargins(QMargins(4, 2, 4, 0));
}

QCPBars* bars(QCPAxis* key, QCPAxis* value, const QColor& color) {
    // The constructor registers the bars with the axes' plot, which deletes them.
    auto* b = new QCPBars(key, value);
    b->setPen(QPen(color.darker(130)));
    b->setBrush(color);
    return b;
}

}  // namespace

HourChart makeHourChart(QCustomPlot* chart) {
    HourChart parts;
    parts.passed = bars(chart->xAxis, chart->yAxis, kPassColor);
    parts.failed = bars(chart->xAxis, chart->yAxis, kFailColor);
    parts.stopped = bars(chart->xAxis, chart->yAxis, kStopColor);
    // Stacking: 5 passed, 2 failed and 1 stopped fill 0 to 5, 5 to 7 and 7 to 8.
    parts.failed->moveAbove(parts.passed);
    parts.stopped->moveAbove(parts.failed);
    for (QCPBars* b : {parts.passed, parts.failed, parts.stopped})
        b->setWidth(kHour * 0.8);
    // The hours as the window's table shows its times: the user's clock.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeSpec(Qt::LocalTime);
    chart->xAxis->setTicker(ticker);
    legendAbove(chart);
    return parts;
}

ParetoChart makeParetoChart(QCustomPlot* chart) {
    ParetoChart parts;
    parts.failures = bars(chart->xAxis, chart->yAxis, kFailColor);
    parts.failures->setWidth(0.6);
    parts.cumulative = new QCPGraph(chart->xAxis, chart->yAxis2);
    parts.cumulative->setPen(QPen(QColor(0x20, 0x4a, 0x87), 2));
    parts.cumulative->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 6));
    chart->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText));
    chart->yAxis2->setVisible(true);
    // The room above 100 keeps the line's last circle from being cut off.
    chart->yAxis2->setRange(0, 105);
    QSharedPointer<QCPAxisTickerFixed> percent(new QCPAxisTickerFixed);
    percent->setTickStep(25);
    chart->yAxis2->setTicker(percent);
    legendAbove(chart);
    return parts;
}

void drawHours(QCustomPlot* chart, const HourChart& parts, const std::vector<HourCount>& hours) {
    QVector<double> keys, passed, failed, stopped;
    int highest = 0;
    for (const HourCount& h : hours) {
        const QDateTime start = QDateTime::fromString(QString::fromStdString(h.hour), Qt::ISODate);
        // The key is the middle of the hour, as bars are centred on their key: the hour from 08:00
        // is drawn from 08:06 to 08:54.
        keys << double(start.toSecsSinceEpoch()) + kHour / 2;
        passed << h.passed;
        failed << h.failed;
        stopped << h.stopped;
        // The bars are stacked, so the axis must fit the sum of the three counts.
        highest = std::max(highest, h.passed + h.failed + h.stopped);
    }
    // The last argument promises keys in ascending order and skips the sort, so the hours must
    // come in time order.
    parts.passed->setData(keys, passed, true);
    parts.failed->setData(keys, failed, true);
    parts.stopped->setData(keys, stopped, true);
    auto ticker = chart->xAxis->ticker().staticCast<QCPAxisTickerDateTime>();
    // From 24 hours between the first and last bar a clock time can occur twice, so the labels
    // then carry the date.
    const bool days = !keys.isEmpty() && keys.back() - keys.front() >= 24 * kHour;
    ticker->setDateTimeFormat(days ? QStringLiteral("MM-dd\nHH:mm") : QStringLiteral("HH:mm"));
    // With no hours there is no first or last key to take, and the axis shows the last eight
    // hours.
    if (keys.isEmpty())
        chart->xAxis->setRange(double(QDateTime::currentSecsSinceEpoch()) - 8 * kHour,
                               double(QDateTime::currentSecsSinceEpoch()));
    else
        chart->xAxis->setRange(keys.front() - kHour, keys.back() + kHour);
    countAxis(chart->yAxis, highest);
    chart->replot();
}

void drawPareto(QCustomPlot* chart, const ParetoChart& parts, const std::vector<StepCount>& steps) {
    int total = 0;
    for (const StepCount& s : steps)
        total += s.count;
    QVector<double> keys, counts, shares;
    auto ticker = chart->xAxis->ticker().staticCast<QCPAxisTickerText>();
    // Without this, step names from the last drawing would stay below places that no longer have a
    // bar.
    ticker->clear();
    int sum = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double key = double(i + 1);
        sum += steps[i].count;
        keys << key;
        counts << steps[i].count;
        // Counts of 6, 3 and 1 give shares of 60, 90 and 100. An empty list never gets here, so
        // its total of 0 does not divide.
        shares << 100.0 * sum / total;
        ticker->addTick(key, QString::fromStdString(steps[i].step));
    }
    parts.failures->setData(keys, counts, true);
    parts.cumulative->setData(keys, shares, true);
    chart->xAxis->setRange(0.4, std::max<double>(1, double(steps.size())) + 0.6);
    // The first step's count stands for the highest, which holds only while the steps come most
    // failures first.
    countAxis(chart->yAxis, steps.empty() ? 0 : steps.front().count);
    chart->replot();
}

void labelHourChart(QCustomPlot* chart, const HourChart& parts, const ChartTexts& texts) {
    parts.passed->setName(texts.passed);
    parts.failed->setName(texts.failed);
    parts.stopped->setName(texts.stopped);
    chart->xAxis->setLabel(texts.hour);
    chart->yAxis->setLabel(texts.units);
    chart->replot();
}

void labelParetoChart(QCustomPlot* chart, const ParetoChart& parts, const ChartTexts& texts) {
    parts.failures->setName(texts.failures);
    parts.cumulative->setName(texts.cumulative);
    chart->yAxis->setLabel(texts.failures);
    chart->yAxis2->setLabel(texts.cumulative);
    chart->replot();
}

}  // namespace dravolt
