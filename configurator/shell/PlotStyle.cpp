#include "configurator/shell/PlotStyle.h"

#include <qcustomplot.h>

#include <cmath>

namespace dravolt {

void styleChart(QCustomPlot* chart) {
    // The legend between two empty cells that take the rest of the row.
    auto* row = new QCPLayoutGrid;
    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0, row);
    chart->plotLayout()->setRowStretchFactor(0, 0.001);
    row->addElement(0, 0, new QCPLayoutElement(chart));
    row->addElement(0, 1, chart->legend);
    row->addElement(0, 2, new QCPLayoutElement(chart));
    row->setColumnStretchFactors({1, 0.001, 1});
    chart->legend->setFillOrder(QCPLegend::foColumnsFirst);
    chart->legend->setBorderPen(Qt::NoPen);
    chart->legend->setVisible(true);
    for (QCPAxis* axis : chart->axisRect()->axes()) {
        QFont font = axis->labelFont();
        font.setBold(true);
        axis->setLabelFont(font);
    }
}

double niceStep(double range) {
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

void setRoomyRange(QCPAxis* axis, double low, double high) {
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    const double room = (high - low) * 0.05;
    low -= room;
    high += room;
    const double step = niceStep(high - low);
    axis->setRange(std::floor(low / step) * step, std::ceil(high / step) * step);
}

void setTickedRange(QCPAxis* axis, double min, double max) {
    if (!(max > min))
        max = min + 1;
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerFixed>(axis->ticker());
    if (!ticker) {
        ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        axis->setTicker(ticker);
    }
    ticker->setTickStep(niceStep(max - min));
    axis->setRange(min, max);
}

}  // namespace dravolt
