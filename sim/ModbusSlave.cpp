// The simulated drive's Modbus RTU slave.

#include "sim/ModbusSlave.h"

#include "core/modbus/Modbus.h"

#include <algorithm>

namespace dravolt::sim {

namespace {
// A frame that grows to this size without a silence gap is dropped in take(), so line noise cannot
// make frame_ grow without bound.
constexpr std::size_t kMaxFrame = 256;  // longest Modbus RTU frame

struct FaultName {
    Fault fault;
    const char* name;
};
constexpr FaultName kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::BadCrc, "bad-crc"},
    {Fault::WrongSlave, "wrong-slave"},
    {Fault::ShortReply, "short-reply"},
    {Fault::NoReply, "no-reply"},
    {Fault::LateReply, "late-reply"},
};

// Four bytes is the least that can hold an address, a function and the CRC; the check also keeps
// size() - 2 from wrapping around. The CRC travels low byte first: 0x1234 arrives as 34 12.
bool crcValid(const std::vector<uint8_t>& frame) {
    if (frame.size() < 4)
        return false;
    uint16_t crc = ModbusCRC16(frame.data(), static_cast<uint16_t>(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

// Expects a frame that is complete except for its CRC. A reply that already has one must lose its
// last two bytes first, as answer() does for WrongSlave.
void appendCrc(std::vector<uint8_t>& frame) {
    uint16_t crc = ModbusCRC16(frame.data(), static_cast<uint16_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool isFixedLength(uint8_t function) { return function == kFnReadHolding || function == kFnWriteSingle; }
}  // namespace

// Leaves `fault` untouched when the text matches no name, so callers must test the result before
// using it.
bool parseFault(const std::string& text, Fault& fault) {
    for (const auto& entry : kFaultNames)
        if (text == entry.name) {
            fault = entry.fault;
            return true;
        }
    return false;
}

const char* faultName(Fault fault) {
    for (const auto& entry : kFaultNames)
        if (entry.fault == fault)
            return entry.name;
    return "?";
}

void ModbusSlave::trace(const char* prefix, const std::vector<uint8_t>& bytes) {
    if (trace_)
        trace_(FormatFrameHex(prefix, bytes.data(), bytes.size()));
}

// The count and the echo come before the bytes are interpreted, so they cover garbage, other
// slaves' requests and bootstrap traffic too, and the echo precedes any reply in output_.
void ModbusSlave::receive(const uint8_t* data, std::size_t count, Clock::time_point now) {
    received_ += count;
    if (echo_)
        output_.insert(output_.end(), data, data + count);
    take(data, count, now);
}

// Splits the incoming bytes into frames. It and toBootstrap() call each other, because one chunk
// can hold the boot request, loader traffic and Modbus requests again; each passes on the bytes it
// has not used.
void ModbusSlave::take(const uint8_t* data, std::size_t count, Clock::time_point now) {
    if (inBootstrap_) {
        toBootstrap(data, count, now);
        return;
    }
    // Silence is measured between chunks, so the old frame has to be ended before lastByte_ moves
    // on. Bytes within one chunk count as sent without a pause.
    if ((!frame_.empty() || skipping_) && now - lastByte_ >= gap_)
        endFrame(now);
    lastByte_ = now;
    for (std::size_t i = 0; i < count; ++i) {
        if (inBootstrap_) {  // the boot request came earlier in this chunk
            toBootstrap(data + i, count - i, now);
            return;
        }
        if (skipping_)
            continue;
        frame_.push_back(data[i]);
        if (frame_.size() == kRequestSize && isFixedLength(frame_[1])) {
            std::vector<uint8_t> frame;
            // frame_ is emptied before the request runs, so the next byte starts a new frame
            // whatever the request does.
            frame.swap(frame_);
            if (crcValid(frame)) {
                accept(std::move(frame), now);
            } else {
                trace("RX (bad CRC, waiting for silence):", frame);
                // After a bad CRC the frame boundary is unknown, so nothing is collected until a
                // chunk arrives at least gap_ after the last one. Every chunk that comes sooner
                // prolongs the wait.
                skipping_ = true;
            }
        } else if (frame_.size() >= kMaxFrame) {
            frame_.clear();
            skipping_ = true;
        }
    }
}

void ModbusSlave::endFrame(Clock::time_point now) {
    std::vector<uint8_t> frame;
    frame.swap(frame_);
    bool wasSkipping = skipping_;
    skipping_ = false;
    if (wasSkipping || frame.empty())
        return;
    // Only frames of other functions end by silence; a cut 0x03/0x06 request is garbage.
    if (!isFixedLength(frame[1]) && crcValid(frame))
        accept(std::move(frame), now);
    else
        trace("RX (incomplete, dropped):", frame);
}

// While a late reply waits, or older requests are still queued, a new request joins the end of the
// queue. Running it at once would let its reply overtake theirs.
void ModbusSlave::accept(std::vector<uint8_t> frame, Clock::time_point now) {
    if (lateReply_ || !queued_.empty())
        queued_.push_back(std::move(frame));
    else
        process(frame, now);
}

// Builds the five-byte exception reply: the address, the function with its top bit set (0x03
// becomes 0x83), the code and the CRC.
std::vector<uint8_t> ModbusSlave::exception(uint8_t function, uint8_t code) const {
    std::vector<uint8_t> reply{address_, static_cast<uint8_t>(function | 0x80), code};
    appendCrc(reply);
    return reply;
}

void ModbusSlave::process(const std::vector<uint8_t>& frame, Clock::time_point now) {
    const uint8_t to = frame[0];
    if (to != address_ && to != 0)
        return;  // another slave's request
    trace("RX:", frame);
    if (hangupAfter_ && (*hangupAfter_)-- == 0) {
        hangupAfter_.reset();
        hangupDue_ = true;
        if (trace_)
            trace_("hang up instead of answering");
        return;
    }
    if (silentFor_ > 0) {
        --silentFor_;
        if (trace_)
            trace_("silent: no answer");
        return;
    }
    if (faultAfter_ && faultAfter_->left-- == 0) {
        fault_ = faultAfter_->fault;
        faultAfter_.reset();
        if (trace_)
            trace_(std::string("fault ") + faultName(fault_) + " from now on");
    }
    const bool broadcast = to == 0;
    const uint8_t function = frame[1];
    drive_.advance(now);

    if (function == kFnReadHolding) {
        if (broadcast)
            return;
        const int start = frame[2] << 8 | frame[3];
        const int count = frame[4] << 8 | frame[5];
        if (count < 1 || count > kMaxRegistersPerRead) {
            answer(exception(function, kExIllegalValue), now);
            return;
        }
        if (start + count > DriveModel::kRegisterCount) {
            answer(exception(function, kExIllegalAddress), now);
            return;
        }
        std::vector<uint8_t> reply{address_, function, static_cast<uint8_t>(2 * count)};
        for (int i = 0; i < count; ++i) {
            uint16_t value = 0;
            drive_.read(start + i, value);
            reply.push_back(static_cast<uint8_t>(value >> 8));
            reply.push_back(static_cast<uint8_t>(value & 0xFF));
        }
        appendCrc(reply);
        if (takeLateRead(start, count))
            holdBack(std::move(reply), now);
        else
            answer(std::move(reply), now);
        return;
    }

    if (function == kFnWriteSingle) {
        const int address = frame[2] << 8 | frame[3];
        const uint16_t value = static_cast<uint16_t>(frame[4] << 8 | frame[5]);
        if (!drive_.write(address, value, now)) {
            if (!broadcast)
                answer(exception(function, kExIllegalAddress), now);
            return;
        }
        if (!broadcast)
            answer(frame, now);  // the echo, CRC included
        if (address == kRegBootRequest && value == 1)
            enterBootstrap();
        return;
    }

    if (!broadcast)
        answer(exception(function, kExIllegalFunction), now);
}

void ModbusSlave::setFaultAfter(int requests, Fault fault) { faultAfter_ = FaultAfter{requests, fault}; }

void ModbusSlave::setHangupAfter(int requests) { hangupAfter_ = requests; }

// Clears its own flag on each call, so one hang-up is reported once. The loader is asked only when
// the slave itself has none due.
bool ModbusSlave::takeHangup() {
    bool due = hangupDue_ || (bootstrap_ && bootstrap_->takeHangup());
    hangupDue_ = false;
    return due;
}

// Applies the current fault to a finished reply, CRC included, and queues the result for
// takeOutput().
void ModbusSlave::answer(std::vector<uint8_t> reply, Clock::time_point now) {
    switch (fault_) {
    case Fault::None: break;
    // Inverting the last byte changes the CRC whatever its value was.
    case Fault::BadCrc: reply.back() ^= 0xFF; break;
    case Fault::WrongSlave:
        reply.resize(reply.size() - 2);
        // Stays within the addresses 1..247: 5 becomes 6, and 247 wraps to 1. The CRC is made anew
        // so that the address is the one thing wrong.
        reply[0] = static_cast<uint8_t>(address_ == 247 ? 1 : address_ + 1);
        appendCrc(reply);
        break;
    // A one-register read reply shrinks from 7 bytes to 4.
    case Fault::ShortReply: reply.resize(reply.size() > 3 ? reply.size() - 3 : 1); break;
    case Fault::NoReply: trace("TX (suppressed):", reply); return;
    case Fault::LateReply: holdBack(std::move(reply), now); return;
    }
    trace("TX:", reply);
    output_.insert(output_.end(), reply.begin(), reply.end());
}

void ModbusSlave::holdBack(std::vector<uint8_t> reply, Clock::time_point now) {
    trace("TX (held back):", reply);
    lateReply_ = Pending{std::move(reply), now + late_};
}

// Only reads with exactly this start and count are counted. With nth 2 the first match leaves 1
// and is answered as usual; the second reaches 0, is held back and disarms the switch.
bool ModbusSlave::takeLateRead(int start, int count) {
    if (!lateRead_ || lateRead_->start != start || lateRead_->count != count)
        return false;
    if (--lateRead_->nth > 0)
        return false;
    lateRead_.reset();
    return true;
}

// Partial and queued Modbus requests are discarded, since the firmware that would have answered
// them no longer runs. stranded_ makes powerCycle() come back here until the loader reports its
// closing command.
void ModbusSlave::enterBootstrap() {
    inBootstrap_ = true;
    stranded_ = true;
    frame_.clear();
    skipping_ = false;
    queued_.clear();
    if (trace_)
        trace_("restart into the bootstrap loader");
    if (bootstrap_)
        bootstrap_->enter();
}

void ModbusSlave::toBootstrap(const uint8_t* data, std::size_t count, Clock::time_point now) {
    if (!bootstrap_ || count == 0)
        return;  // no loader behind the line: silence
    std::vector<uint8_t> reply;
    bool stays = bootstrap_->receive(data, count, reply);
    output_.insert(output_.end(), reply.begin(), reply.end());
    if (!stays) {
        stranded_ = false;  // the closing command: the programmed firmware starts
        // Must come before take() below: it clears inBootstrap_, without which the remaining bytes
        // would go straight back to the loader.
        restartFirmware(now);
        const std::size_t taken = bootstrap_->taken();
        if (taken < count)
            take(data + taken, count - taken, now);
    }
}

void ModbusSlave::powerCycle(Clock::time_point now) {
    if (stranded_)
        enterBootstrap();
    else
        restartFirmware(now);
}

void ModbusSlave::restartFirmware(Clock::time_point now) {
    inBootstrap_ = false;
    frame_.clear();
    skipping_ = false;
    queued_.clear();
    drive_.restart(now);
    if (trace_)
        trace_("drive firmware started");
}

std::vector<uint8_t> ModbusSlave::takeOutput(Clock::time_point now) {
    if ((!frame_.empty() || skipping_) && now - lastByte_ >= gap_)
        endFrame(now);
    // A loop, because a queued request may itself be held back; with a delay of 0 ms that reply is
    // due at once and goes out in the same call.
    while (lateReply_ && lateReply_->due <= now) {
        trace("TX (late):", lateReply_->bytes);
        output_.insert(output_.end(), lateReply_->bytes.begin(), lateReply_->bytes.end());
        lateReply_.reset();
        while (!lateReply_ && !queued_.empty() && !inBootstrap_) {
            // Moved out and popped before it runs, because a boot request clears queued_ while it
            // is being processed.
            auto frame = std::move(queued_.front());
            queued_.pop_front();
            process(frame, now);
        }
    }
    std::vector<uint8_t> out;
    out.swap(output_);
    return out;
}

// The earlier of the gap's end and the late reply's due time, or nothing when neither is pending.
// Queued requests need no time of their own, as they are released with the late reply.
std::optional<ModbusSlave::Clock::time_point> ModbusSlave::nextDeadline() const {
    std::optional<Clock::time_point> next;
    if (!frame_.empty() || skipping_)
        next = lastByte_ + gap_;
    if (lateReply_ && (!next || lateReply_->due < *next))
        next = lateReply_->due;
    return next;
}

}  // namespace dravolt::sim
