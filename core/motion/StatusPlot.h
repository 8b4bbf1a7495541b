#pragma once
// The plot of the drive's status over time: samples taken from the status
// poll into a ring of fixed size, the stretch of them a plot window shows,
// the points drawn for it (thinned to what a screen can show), the alarm
// marks and the CSV text of what is shown.

#include "core/motion/DriveInfo.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dravolt {

// The plotted quantities, in the order of the CSV columns.
enum class PlotSeries { Speed, BusVoltage, CommandPulse, ExternalPulse };
constexpr std::size_t kPlotSeriesCount = 4;
inline constexpr std::array kAllPlotSeries{PlotSeries::Speed, PlotSeries::BusVoltage, PlotSeries::CommandPulse,
                                           PlotSeries::ExternalPulse};
static_assert(kAllPlotSeries.size() == kPlotSeriesCount, "every series once in kAllPlotSeries");
static_assert(
    [] {
        for (std::size_t i = 0; i < kAllPlotSeries.size(); ++i)
            if (static_cast<std::size_t>(kAllPlotSeries[i]) != i)
                return false;
        return true;
    }(),
    "kAllPlotSeries[i] is series i: per-series arrays are indexed either way");
// CSV column names, after "time_s".
inline constexpr std::array kPlotCsvNames{"speed_rpm", "bus_voltage_v", "command_pulses", "external_pulses"};
static_assert(kPlotCsvNames.size() == kPlotSeriesCount, "a CSV column for every series");
using PlotSeriesSet = std::array<bool, kPlotSeriesCount>;  // which series are switched on

// Shown time span, seconds.
constexpr double kPlotWindowMin = 10;
constexpr double kPlotWindowMax = 600;
constexpr double kPlotWindowDefault = 60;
double ClampPlotWindow(double seconds);

// Ten minutes of polls 125 ms apart; the drive-information timer polls every
// 500 ms. Older samples are overwritten: an hour of polling uses no more.
constexpr std::size_t kPlotRingCapacity = 4800;

struct StatusSample {
    double time = 0;  // seconds since the recording began
    std::array<double, kPlotSeriesCount> values{};
    uint8_t alarms = 0;  // bit i: alarm kAlarmBits[i] on
    static_assert(kAlarmBits.size() <= 8, "a bit of `alarms` for each alarm");
    double value(PlotSeries s) const { return values[static_cast<std::size_t>(s)]; }
};
StatusSample MakeStatusSample(double time, const DriveStatus& status);

// A ring of the newest `capacity` samples, oldest first.
class SampleRing {
public:
    explicit SampleRing(std::size_t capacity = kPlotRingCapacity);
    void push(const StatusSample& sample);
    void clear();
    std::size_t size() const { return count_; }
    std::size_t capacity() const { return slots_.size(); }
    bool empty() const { return count_ == 0; }
    // Sample i, 0 being the oldest kept.
    const StatusSample& operator[](std::size_t i) const;
    const StatusSample& newest() const { return (*this)[count_ - 1]; }
    // Index of the first sample at or after `time` (size() when none). The
    // samples' times never decrease.
    std::size_t lowerBound(double time) const;

private:
    std::vector<StatusSample> slots_;
    std::size_t head_ = 0;  // slot of the oldest sample
    std::size_t count_ = 0;
};

// Samples first..last-1 of a ring, shown from `start` to `end` seconds.
struct PlotSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    double start = 0;
    double end = 0;
    std::size_t count() const { return last - first; }
};
// The newest `window` seconds: ending at the newest sample (0..window while
// nothing or little is recorded).
PlotSpan ShownSpan(const SampleRing& ring, double window);

using PlotPoint = std::pair<double, double>;  // time, value

// The points drawn for one series over a span: every sample while there are
// at most 2 x `columns` of them, else the lowest and the highest sample of
// each of `columns` equal time slices, in time order, so that no peak is lost.
std::vector<PlotPoint> PlotPoints(const SampleRing& ring, const PlotSpan& span, PlotSeries series, std::size_t columns);

// Times of the alarm marks over a span: every sample with an alarm bit on,
// at most one per each of `columns` equal time slices (the first of it).
std::vector<double> AlarmMarks(const SampleRing& ring, const PlotSpan& span, std::size_t columns);

// The lowest and highest value of a series over a span; 0, 0 when empty.
std::pair<double, double> PlotValueRange(const SampleRing& ring, const PlotSpan& span, PlotSeries series);

// The samples of a span as CSV: a header "time_s" and the names of the series
// switched on, then one line per sample (time in seconds to the millisecond,
// bus voltage in volts to 0.01, the others whole numbers).
std::string PlotCsv(const SampleRing& ring, const PlotSpan& span, const PlotSeriesSet& shown);

// What the plot window keeps: the ring, and the clock the samples' times
// count from. While paused no sample is taken.
class StatusRecorder {
public:
    using Clock = std::chrono::steady_clock;
    explicit StatusRecorder(std::size_t capacity = kPlotRingCapacity) : ring_(capacity) {}

    // Takes one poll's status; false (nothing kept) while paused.
    bool record(const DriveStatus& status, Clock::time_point now = Clock::now());
    bool paused = false;
    const SampleRing& ring() const { return ring_; }

private:
    SampleRing ring_;
    Clock::time_point origin_{};
    bool started_ = false;
};

}  // namespace dravolt
