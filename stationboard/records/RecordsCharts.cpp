#include "stationboard/records/RecordsCharts.h"

#include <QDateTime>
#include <QTimeZone>

#include <qcustomplot.h>

#include <algorithm>

namespace dravolt {

namespace {

constexpr double kHour = 3600;
const QColor kPassColor(0x2e, 0x9e, 0x44);
const QColor kFailColor(0xd6, 0x2d, 0x20);

// Counts are whole: ticks on whole numbers, the range from 0 with room on top.
void countAxis(QCPAxis* axis, int highest) {
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    axis->setTicker(ticker);
    axis->setRange(0, std::max(1, highest) * 1.15);
}

QCPBars* bars(QCPAxis* key, QCPAxis* value, const QColor& color) {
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
    parts.failed->moveAbove(parts.passed);
    for (QCPBars* b : {parts.passed, parts.failed})
        b->setWidth(kHour * 0.8);
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setTimeZone(QTimeZone::systemTimeZone());
    chart->xAxis->setTicker(ticker);
    chart->legend->setVisible(true);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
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
    chart->yAxis2->setRange(0, 105);
    QSharedPointer<QCPAxisTickerFixed> percent(new QCPAxisTickerFixed);
    percent->setTickStep(25);
    chart->yAxis2->setTicker(percent);
    chart->legend->setVisible(true);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    return parts;
}

void drawHours(QCustomPlot* chart, const HourChart& parts, const std::vector<records::HourCount>& hours) {
    QVector<double> keys, passed, failed;
    int highest = 0;
    for (const records::HourCount& h : hours) {
        const QDateTime start = QDateTime::fromString(QString::fromStdString(h.hour) + ":00:00Z", Qt::ISODate);
        keys << double(start.toSecsSinceEpoch()) + kHour / 2;
        passed << h.passed;
        failed << h.failed;
        highest = std::max(highest, h.passed + h.failed);
    }
    parts.passed->setData(keys, passed, true);
    parts.failed->setData(keys, failed, true);
    auto ticker = chart->xAxis->ticker().staticCast<QCPAxisTickerDateTime>();
    const bool days = !keys.isEmpty() && keys.back() - keys.front() >= 24 * kHour;
    ticker->setDateTimeFormat(days ? QStringLiteral("MM-dd\nHH:mm") : QStringLiteral("HH:mm"));
    if (keys.isEmpty())
        chart->xAxis->setRange(double(QDateTime::currentSecsSinceEpoch()) - 8 * kHour,
                               double(QDateTime::currentSecsSinceEpoch()));
    else
        chart->xAxis->setRange(keys.front() - kHour, keys.back() + kHour);
    countAxis(chart->yAxis, highest);
    chart->replot();
}

void drawPareto(QCustomPlot* chart, const ParetoChart& parts, const std::vector<records::StepCount>& steps) {
    int total = 0;
    for (const records::StepCount& s : steps)
        total += s.failed;
    QVector<double> keys, counts, shares;
    auto ticker = chart->xAxis->ticker().staticCast<QCPAxisTickerText>();
    ticker->clear();
    int sum = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double key = double(i + 1);
        sum += steps[i].failed;
        keys << key;
        counts << steps[i].failed;
        shares << 100.0 * sum / total;
        ticker->addTick(key, QString::fromStdString(steps[i].step));
    }
    parts.failures->setData(keys, counts, true);
    parts.cumulative->setData(keys, shares, true);
    chart->xAxis->setRange(0.4, std::max<double>(1, double(steps.size())) + 0.6);
    countAxis(chart->yAxis, steps.empty() ? 0 : steps.front().failed);
    chart->replot();
}

void labelHourChart(QCustomPlot* chart, const HourChart& parts, const ChartTexts& texts) {
    parts.passed->setName(texts.passed);
    parts.failed->setName(texts.failed);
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
