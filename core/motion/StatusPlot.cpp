/*
 * Turns polled drive status into timed samples, keeps the newest of them in a ring and derives
 * what a plot draws or exports. StatusRecorder::record stamps a status and pushes it; ShownSpan
 * then picks a time range with its ring indices, and the point, mark, range and CSV functions walk
 * those indices. Once the ring is full, each push shifts the indices by one, so a span has to be
 * used before the next push.
 */
#include "core/motion/StatusPlot.h"
#include "core/text/Number.h"

#include <algorithm>

namespace dravolt {

double ClampPlotWindow(double seconds) { return std::clamp(seconds, kPlotWindowMin, kPlotWindowMax); }

namespace {
// A series without a case here is a compiler warning (-Wswitch).
double seriesValue(PlotSeries series, const DriveStatus& status) {
    switch (series) {
    case PlotSeries::Speed: return status.commandSpeed;
    case PlotSeries::BusVoltage: return status.busVoltage;
    case PlotSeries::CommandPulse: return status.commandPulse;
    case PlotSeries::ExternalPulse: return status.externalPulse;
    }
    return 0;
}
}  // namespace

StatusSample MakeStatusSample(double time, const DriveStatus& status) {
    StatusSample s;
    s.time = time;
    for (std::size_t i = 0; i < kPlotSeriesCount; ++i)
        s.values[i] = seriesValue(kAllPlotSeries[i], status);
    // Bit i follows status.alarms[i]: alarms 0 and 2 on give 1 | 4 = 5.
    for (std::size_t i = 0; i < status.alarms.size(); ++i)
        if (status.alarms[i])
            s.alarms = static_cast<uint8_t>(s.alarms | (1u << i));
    return s;
}

// At least one slot is kept, because push and operator[] take indices modulo the slot count.
SampleRing::SampleRing(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

void SampleRing::push(const StatusSample& sample) {
    if (count_ < slots_.size()) {
        slots_[(head_ + count_) % slots_.size()] = sample;
        ++count_;
    } else {
        // When full, the oldest slot takes the new sample and head_ moves on to the next oldest.
        // With 3 slots and head_ 2, the sample lands in slot 2 and head_ wraps to 0, so index 2,
        // the newest, is slot (0 + 2) % 3 = 2.
        slots_[head_] = sample;
        head_ = (head_ + 1) % slots_.size();
    }
}

void SampleRing::clear() {
    head_ = 0;
    count_ = 0;
}

const StatusSample& SampleRing::operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }

std::size_t SampleRing::lowerBound(double time) const {
    std::size_t low = 0;
    std::size_t high = count_;
    // Samples before low are earlier than `time`, those from high on are not; the loop ends when
    // the two meet.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if ((*this)[mid].time < time)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

PlotSpan ShownSpan(const SampleRing& ring, double window) {
    window = ClampPlotWindow(window);
    PlotSpan span;
    // With a 60 s window, a newest sample at 25 s shows 0 to 60, one at 100 s shows 40 to 100.
    span.end = ring.empty() ? window : std::max(ring.newest().time, window);
    span.start = span.end - window;
    span.first = ring.lowerBound(span.start);
    span.last = ring.size();
    return span;
}

namespace {

// The time slice of a sample among `columns` slices of the span.
std::size_t columnOf(const PlotSpan& span, double time, std::size_t columns) {
    const double width = span.end - span.start;
    if (!(width > 0))
        return 0;
    const auto c = static_cast<std::size_t>((time - span.start) / width * static_cast<double>(columns));
    // A sample exactly at span.end computes to `columns`, one past the last slice, and is put into
    // the last one.
    return std::min(c, columns - 1);
}

}  // namespace

std::vector<PlotPoint> PlotPoints(const SampleRing& ring, const PlotSpan& span, PlotSeries series,
                                  std::size_t columns) {
    std::vector<PlotPoint> points;
    columns = std::max<std::size_t>(columns, 1);
    if (span.count() <= 2 * columns) {
        points.reserve(span.count());
        for (std::size_t i = span.first; i < span.last; ++i)
            points.emplace_back(ring[i].time, ring[i].value(series));
        return points;
    }
    points.reserve(2 * columns);
    std::size_t i = span.first;
    while (i < span.last) {
        const std::size_t column = columnOf(span, ring[i].time, columns);
        std::size_t low = i;
        std::size_t high = i;
        // Times never decrease, so the samples of one slice are adjacent and a single pass finds
        // them.
        for (++i; i < span.last && columnOf(span, ring[i].time, columns) == column; ++i) {
            if (ring[i].value(series) < ring[low].value(series))
                low = i;
            if (ring[i].value(series) > ring[high].value(series))
                high = i;
        }
        // The smaller index goes first to keep time order. A slice with one sample or equal values
        // leaves low == high and gives one point.
        for (std::size_t k : {std::min(low, high), std::max(low, high)}) {
            points.emplace_back(ring[k].time, ring[k].value(series));
            if (low == high)
                break;
        }
    }
    return points;
}

std::vector<double> AlarmMarks(const SampleRing& ring, const PlotSpan& span, std::size_t columns) {
    std::vector<double> marks;
    columns = std::max<std::size_t>(columns, 1);
    // columnOf returns at most columns - 1, so this start value matches no slice and the first
    // alarm gets its mark.
    std::size_t lastColumn = columns;  // none yet
    for (std::size_t i = span.first; i < span.last; ++i) {
        if (!ring[i].alarms)
            continue;
        const std::size_t column = columnOf(span, ring[i].time, columns);
        if (column != lastColumn || span.count() <= columns)
            marks.push_back(ring[i].time);
        lastColumn = column;
    }
    return marks;
}

std::pair<double, double> PlotValueRange(const SampleRing& ring, const PlotSpan& span, PlotSeries series) {
    if (span.count() == 0)
        return {0, 0};
    double low = ring[span.first].value(series);
    // Starting from the first sample rather than 0 keeps the range tight for values far from zero.
    double high = low;
    for (std::size_t i = span.first + 1; i < span.last; ++i) {
        low = std::min(low, ring[i].value(series));
        high = std::max(high, ring[i].value(series));
    }
    return {low, high};
}

std::string PlotCsv(const SampleRing& ring, const PlotSpan& span, const PlotSeriesSet& shown) {
    std::string text = "time_s";
    for (std::size_t s = 0; s < kPlotSeriesCount; ++s)
        if (shown[s])
            text += std::string(",") + kPlotCsvNames[s];
    text += '\n';
    for (std::size_t i = span.first; i < span.last; ++i) {
        text += formatFixed(ring[i].time, 3);
        for (std::size_t s = 0; s < kPlotSeriesCount; ++s) {
            if (!shown[s])
                continue;
            const bool volts = kAllPlotSeries[s] == PlotSeries::BusVoltage;
            text += "," + formatFixed(ring[i].values[s], volts ? 2 : 0);
        }
        text += '\n';
    }
    return text;
}

bool StatusRecorder::record(const DriveStatus& status, Clock::time_point now) {
    if (paused)
        return false;
    // The first sample taken sets the origin and so has time 0. The origin stays through a pause,
    // which therefore appears as a gap in the times.
    if (!started_) {
        origin_ = now;
        started_ = true;
    }
    ring_.push(MakeStatusSample(std::chrono::duration<double>(now - origin_).count(), status));
    return true;
}

}  // namespace dravolt
