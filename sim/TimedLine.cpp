// The timed line between the pty and the simulated drive.

#include "sim/TimedLine.h"

#include <algorithm>

namespace dravolt::sim {

// The format is set before any byte is timed, so a changed baud rate applies from this write on.
void TimedLine::fromHost(const uint8_t* data, std::size_t count, Clock::time_point now, const SerialSettings& format) {
    fromHost_.setSettings(format);
    // A write that finds the host's side of the line silent begins a frame.
    const auto begins = std::max(now, fromHost_.silentAt());
    // Bytes read while earlier ones still occupy the line continue a frame and are not counted.
    // Before the first delivery nothing can be early. With a 4 ms separation, a write 3 ms after
    // delivery counts, one after 5 ms does not.
    if (count > 0 && deliveredAt_ && now >= fromHost_.silentAt() && begins < *deliveredAt_ + frameSilence(format))
        ++earlyRequests_;
    for (std::size_t i = 0; i < count; ++i)
        inbound_.push_back({data[i], fromHost_.send(now, 1)});
}

std::vector<uint8_t> TimedLine::arrived(Clock::time_point now, Clock::time_point& arrivedAt) {
    return takeDue(inbound_, now, &arrivedAt);
}

void TimedLine::toHost(const std::vector<uint8_t>& bytes, Clock::time_point now, const SerialSettings& format) {
    toHost_.setSettings(format);
    for (uint8_t byte : bytes)
        outbound_.push_back({byte, toHost_.send(now, 1)});
}

std::vector<uint8_t> TimedLine::delivered(Clock::time_point now) {
    auto bytes = takeDue(outbound_, now, nullptr);
    // An empty poll must not move the time, or later requests would look early.
    if (!bytes.empty())
        deliveredAt_ = now;
    return bytes;
}

// Bytes are queued in sending order, so the first one not yet due ends the search. `last` stays
// untouched when nothing is due.
std::vector<uint8_t> TimedLine::takeDue(std::deque<Timed>& queue, Clock::time_point now, Clock::time_point* last) {
    std::vector<uint8_t> bytes;
    while (!queue.empty() && queue.front().due <= now) {
        bytes.push_back(queue.front().byte);
        if (last)
            *last = queue.front().due;
        queue.pop_front();
    }
    return bytes;
}

std::optional<TimedLine::Clock::time_point> TimedLine::nextDeadline() const {
    std::optional<Clock::time_point> next;
    if (!inbound_.empty())
        next = inbound_.front().due;
    // Each front is its queue's earliest, so comparing the two suffices.
    if (!outbound_.empty() && (!next || outbound_.front().due < *next))
        next = outbound_.front().due;
    return next;
}

// The early request count survives a cut.
void TimedLine::clear() {
    inbound_.clear();
    outbound_.clear();
}

}  // namespace dravolt::sim
