// The plot window fed 100,000 polls 500 ms apart (about 14 hours): the ring
// stays at its size and each redraw costs the same as at the start. Prints
// the time per redraw (series and axes from the ring, then the chart painted)
// against the 5 ms it should stay under, and the ring's size.

#include "configurator/driveinfo/PlotWindow.h"

#include <QApplication>
#include <QSpinBox>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace dravolt;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kSamples = 100000;  // bench_plot N feeds N instead
constexpr int kPaintEvery = 500;  // painting every redraw would take minutes
constexpr double kAimMs = 5.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : kSamples;
    PlotWindow plot;
    plot.resize(1280, 600);
    plot.show();
    auto* seconds = plot.findChild<QSpinBox*>("windowSeconds");
    seconds->setValue(static_cast<int>(kPlotWindowMax));  // the most points there can be
    auto* view = plot.findChild<QCustomPlot*>("chartView");
    QCoreApplication::processEvents();

    const Clock::time_point t0{};
    DriveStatus status;
    double redrawMs = 0;
    double paintMs = 0;
    int paints = 0;
    for (int i = 0; i < samples; ++i) {
        // A jog going back and forth, with a little noise on the bus voltage.
        status.commandSpeed = static_cast<int16_t>(3000 * std::sin(i * 0.01));
        status.busVoltage = 24 + 0.05 * std::sin(i * 0.7);
        status.commandPulse += status.commandSpeed * 33;
        status.externalPulse = status.commandPulse / 2;
        status.alarms[1] = i % 997 == 0;
        auto start = Clock::now();
        plot.addStatusAt(status, t0 + std::chrono::milliseconds(500LL * i));
        redrawMs += msSince(start);
        if (i % kPaintEvery == kPaintEvery - 1) {
            start = Clock::now();
            // The window's own replot waits for the event loop: here it is done at once.
            view->replot();
            if (getenv("PROBE"))
                std::printf("replot %.2f\n", msSince(start));
            view->grab();
            if (getenv("PROBE"))
                std::printf("+grab %.2f\n", msSince(start));
            paintMs += msSince(start);
            ++paints;
        }
    }
    const double perRedraw = redrawMs / samples + (paints ? paintMs / paints : 0);
    std::printf("plot: %d samples, ring %zu of %zu, %lld points drawn per series\n", samples,
                plot.recorder().ring().size(), plot.recorder().ring().capacity(),
                static_cast<long long>(plot.series(PlotSeries::Speed)->dataCount()));
    std::printf("plot: series update %.3f ms + painting %.3f ms = %.3f ms per redraw (aim %.1f ms, ratio %.2f)\n",
                redrawMs / samples, paints ? paintMs / paints : 0, perRedraw, kAimMs, perRedraw / kAimMs);
    return 0;
}
