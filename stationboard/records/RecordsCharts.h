#pragma once
// The records view's two charts on QCustomPlot: the units per hour, passed,
// failed and stopped stacked, and the failures by step as a Pareto chart (bars most
// first, the cumulative share as a line on the right axis).

#include "records/RecordQueries.h"

#include <QString>

#include <vector>

class QCPBars;
class QCPGraph;
class QCustomPlot;

namespace dravolt {

struct HourChart {
    QCPBars* passed = nullptr;
    QCPBars* failed = nullptr;
    QCPBars* stopped = nullptr;
};

struct ParetoChart {
    QCPBars* failures = nullptr;
    QCPGraph* cumulative = nullptr;  // percent of all failures, at each bar
};

struct ChartTexts {
    QString passed, failed, stopped, units, hour, failures, cumulative;
};

// Makes the plottables on `chart` (once).
HourChart makeHourChart(QCustomPlot* chart);
ParetoChart makeParetoChart(QCustomPlot* chart);

// Draws the counts: an hour's bar at the local time it starts (seconds since
// the epoch), a step's bar at 1, 2, ... with its name below.
void drawHours(QCustomPlot* chart, const HourChart& parts, const std::vector<HourCount>& hours);
void drawPareto(QCustomPlot* chart, const ParetoChart& parts, const std::vector<StepCount>& steps);

void labelHourChart(QCustomPlot* chart, const HourChart& parts, const ChartTexts& texts);
void labelParetoChart(QCustomPlot* chart, const ParetoChart& parts, const ChartTexts& texts);

}  // namespace dravolt
