#include "configurator/shell/PlotAxes.h"

#include <qcustomplot.h>

#include <cmath>

namespace dravolt {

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
