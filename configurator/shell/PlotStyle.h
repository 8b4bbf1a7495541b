#pragma once
// The looks the plot window and the profile calculator share: the legend
// above the plot, bold axis titles, axis ranges and tick steps on round numbers.

class QCPAxis;
class QCustomPlot;

namespace dravolt {

// The legend in a row of its own above the plot, its entries side by side
// and centred, without a frame; the axis titles bold.
void styleChart(QCustomPlot* chart);

// Tick step of about five intervals over `range`: 1, 2 or 5 times a power of
// ten; 1 for an empty or endless range.
double niceStep(double range);

// low..high with 5 % room on each side, widened to whole tick steps; a flat
// line (low == high) sits in the middle of a range of 2.
void setRoomyRange(QCPAxis* axis, double low, double high);

// min..max exactly, with fixed ticks on round numbers counted from 0. An
// empty range (a move of no distance) shows min..min + 1.
void setTickedRange(QCPAxis* axis, double min, double max);

}  // namespace dravolt
