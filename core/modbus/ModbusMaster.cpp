// The two transactions and the link.

#include "core/modbus/Modbus.h"

#include "platform/serial/EchoPort.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/LineSilence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace dravolt {

void ModbusMaster::openLink(std::unique_ptr<SerialPort> port, int portNumber) {
    // What the link learns about the echo is switched on this very port,
    // which the loader's blocks may use after the master.
    const bool assumed = port ? port->settings().adapterEcho : echo_.assumed();
    if (port && !port->setAdapterEcho(assumed))
        port = std::make_unique<EchoPort>(std::move(port), assumed);
    echo_.start(assumed);
    // A request this master's earlier link left unanswered stays so (its
    // reply may reach the new link); before the first link, nothing is known
    // of what was asked on the line (by an earlier run, another program).
    if (!linked_)
        openedAt_ = std::chrono::steady_clock::now();
    linked_ = true;
    port_ = std::move(port);
    comPortNum_ = portNumber;
    comIsOpen_ = port_ ? 1 : 0;
}

void ModbusMaster::closeLink() {
    port_.reset();
    comIsOpen_ = 0;
}

void ModbusMaster::notice(const std::string& text) { (notices_ ? *notices_ : traffic_.console()).line(text); }

void ModbusMaster::echoNotice(const std::string& text) {
    notice(echoHint_.empty() ? text : text + " (" + echoHint_ + ")");
}

namespace {
bool crcHolds(const uint8_t* frame, std::size_t length) {
    const uint16_t crc = ModbusCRC16(frame, static_cast<uint16_t>(length - 2));
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

// The request of the fixed 8-byte form.
std::vector<uint8_t> fixedRequest(uint16_t slave, uint8_t function, uint16_t address, uint16_t value) {
    const auto frame = BuildRequest(slave, function, address, value);
    return {frame.begin(), frame.end()};
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}
}  // namespace

ModbusResult ModbusMaster::Modbus03Read(uint16_t slave, uint16_t start, uint16_t count) {
    if (static_cast<std::size_t>(start) + count > kRegisterImageSize)
        return ModbusResult::MB_OUT_OF_RANGE;
    std::vector<uint16_t> words;
    const ModbusResult result = ReadRegisters(slave, start, count, words);
    if (result == ModbusResult::MB_SUCCESS && onRegValues)
        onRegValues(start, words.data(), words.size());
    return result;
}

ModbusResult ModbusMaster::ReadRegisters(uint16_t slave, uint16_t start, uint16_t count, std::vector<uint16_t>& words) {
    if (count < 1 || count > kMaxReadCount)
        return ModbusResult::MB_OUT_OF_RANGE;
    // Only the low 8 bits travel in the frame.
    const auto address = static_cast<uint8_t>(slave & 0xFF);
    if (address == kBroadcastSlave || address > kLastSlave)
        return ModbusResult::MB_BAD_SLAVE;
    const ModbusResult result = transact(fixedRequest(slave, kFnReadHolding, start, count), 2u * count + 5, true);
    if (result == ModbusResult::MB_SUCCESS) {
        words.resize(count);
        for (uint16_t k = 0; k < count; ++k)
            words[k] = static_cast<uint16_t>(reply_[3 + 2 * k] << 8 | reply_[4 + 2 * k]);
    }
    return result;
}

ModbusResult ModbusMaster::Modbus06Write(uint16_t slave, uint16_t reg, uint16_t value, Repeat repeat, Answer answer) {
    const auto address = static_cast<uint8_t>(slave & 0xFF);
    if (address > kLastSlave)
        return ModbusResult::MB_BAD_SLAVE;
    // A write's answer is a copy of its request, and so is an echoing
    // adapter's: only a read tells them apart. Without that, a write the
    // drive applied would be reported failed, and a move sent again.
    if (!echo_.learned() && address != kBroadcastSlave) {
        std::vector<uint16_t> unused;
        ReadRegisters(slave, kEchoProbeRegister, 1, unused);
    }
    return transact(fixedRequest(slave, kFnWriteSingle, reg, value), kRequestSize, repeat == Repeat::Allowed, answer);
}

ModbusResult ModbusMaster::transact(const Request& request, std::size_t expected, bool repeatable, Answer answer) {
    const int attempts = repeatable ? 1 + std::max(retries_, 0) : 1;
    for (int attempt = 1;; ++attempt) {
        lastException_.reset();
        const Outcome outcome = exchange(request, expected);
        // Nothing came, as the request allowed: the drive may have restarted.
        if (outcome.result == ModbusResult::MB_TIMEOUT && answer == Answer::MayNotCome)
            return ModbusResult::MB_SUCCESS;
        if (outcome.result == ModbusResult::MB_SUCCESS || !outcome.repeatable || attempt >= attempts)
            return outcome.result;
        ++repeatsSent_;
        traffic_.repeat(attempt, retries_, ModbusErrorString(outcome.result));
    }
}

namespace {
// However long the time-out, the first link waits no longer than this for
// replies to requests from before it, and as long for a reply that follows
// its first read's.
constexpr std::chrono::milliseconds kFirstWaitLimit{500};

// Only a read of as many registers from the same slave can pass an earlier
// request's late reply for its own: any other differs from it in a byte the
// reply is checked by (slave, function, byte count, or the whole echo of a
// write), and is refused as a mismatch.
bool mayTakeReplyOf(const std::vector<uint8_t>& earlier, const std::vector<uint8_t>& request) {
    return earlier[0] == request[0] && earlier[1] == kFnReadHolding && request[1] == kFnReadHolding &&
           earlier[4] == request[4] && earlier[5] == request[5];
}
}  // namespace

bool ModbusMaster::awaitUnansweredReply(const Request& request) {
    // The receive queue is emptied before each request, but a reply to a
    // request from before the first link may still be on its way, and one
    // of the same length would pass for this request's own. A broadcast
    // takes no reply: the wait falls to the request after it.
    if (openedAt_ && request[0] != kBroadcastSlave) {
        const auto since = *openedAt_;
        openedAt_.reset();
        crossCheck_ = request[1] == kFnReadHolding;
        return awaitLateReplies(since, std::min<std::chrono::steady_clock::duration>(2 * timeout(), kFirstWaitLimit));
    }
    if (!unanswered_ || *unanswered_ == request)
        return true;
    if (!mayTakeReplyOf(*unanswered_, request)) {
        unanswered_.reset();
        return true;
    }
    const bool quiet = awaitLateReplies(std::chrono::steady_clock::now(), 2 * timeout());
    unanswered_.reset();
    return quiet;
}

bool ModbusMaster::awaitLateReplies(std::chrono::steady_clock::time_point since,
                                    std::chrono::steady_clock::duration window) {
    // A reply late by less than the time-out comes before twice the time-out
    // of quiet; one still later is lost to us. Waiting here costs a failed
    // request's neighbour, or a new link's first request, that much once,
    // and keeps a reply to a block read from landing in the place of the
    // next block. Time the link already spent quiet counts.
    const auto left = since + window - std::chrono::steady_clock::now();
    return drainUntilQuiet(*port_, 3 * window, std::max<std::chrono::steady_clock::duration>(left, kDrainQuiet)) >= 0;
}

ModbusMaster::Outcome ModbusMaster::exchange(const Request& request, std::size_t expected) {
    if (!port_)
        return {ModbusResult::MB_PORT_ERROR, false};
    if (!awaitUnansweredReply(request))
        return portLost();
    // Until the link knows whether the adapter echoes, this exchange looks
    // for the copy of its request itself.
    const bool learning = !echo_.learned();
    if (const std::optional<Outcome> failed = send(request, learning))
        return *failed;
    const SerialPort::Clock::time_point sentAt = port_->lastActivity();
    if (request[0] == kBroadcastSlave) {
        notice("sent to every drive; a broadcast has no reply");
        return {ModbusResult::MB_SUCCESS, false};
    }

    bool copied = false;
    const int n = learning ? readPastCopy(request, expected, copied) : readReply(request, expected, 0);
    if (n < 0)
        return portLost();
    if (n > 0)
        traffic_.received(reply_.data(), static_cast<std::size_t>(n));
    const Outcome outcome = judge(request, expected, static_cast<std::size_t>(n));
    const bool answered = outcome.result == ModbusResult::MB_SUCCESS ||
                          isException(request, static_cast<std::size_t>(n));
    if (learning) {
        if (const std::string learned = echo_.learnFromAnswer(*port_, request[1] == kFnReadHolding, copied, answered,
                                                              n);
            !learned.empty())
            notice(learned);
    }
    if (answered && std::exchange(crossCheck_, false)) {
        // A reply later still than the quiet wait may have come in this
        // read's place; the drive answers in order, so this read's own reply
        // then starts within a time-out and is discarded whole. A write's
        // reply is its request's copy: no other request's reply passes for it.
        const auto limit = std::min<std::chrono::steady_clock::duration>(timeout(), kFirstWaitLimit);
        const int followed = drainUntilQuiet(*port_, wireTime(expected, port_->settings()) + 3 * limit, limit);
        if (followed < 0)
            return portLost();
        if (followed > 0) {
            notice(
                "Another reply followed the reply to this read: one of them answers a request from before this "
                "program opened the port, so neither is taken and the read is sent again");
            return exchange(request, expected);
        }
    }
    if (answered && unanswered_) {
        // The reply taken may be the late one of the earlier try of this
        // request; this try's own reply then follows, and must not be taken
        // for the next request's. It is discarded up to the end of this try's
        // own reply window; one later still keeps the request unanswered.
        const auto windowEnd = sentAt + wireTime(expected, port_->settings()) + timeout();
        const int followed = discardUntil(*port_, windowEnd);
        if (followed < 0)
            return portLost();
        // Nothing followed: this try's own reply may be later still than its
        // window, so the request stays unanswered for the next one.
        if (followed > 0)
            unanswered_.reset();
    }
    if (!answered) {
        if (static_cast<std::size_t>(n) < expected)
            unanswered_ = request;
        settle();
    }
    return outcome;
}

std::optional<ModbusMaster::Outcome> ModbusMaster::send(const Request& request, bool learning) {
    // Bytes waiting now answer no request of ours; the slave needs the
    // silence to see where our frame begins.
    awaitFrameSilence(*port_);
    port_->flushInput();
    if (learning)
        port_->setAdapterEcho(false);
    const int sent = port_->write(request.data(), request.size());
    if (learning)
        port_->setAdapterEcho(echo_.assumed());
    if (sent >= 0 && sent < static_cast<int>(request.size())) {
        notice("The port took " + std::to_string(sent) + " of the " + std::to_string(request.size()) +
               " bytes of the request: it was not sent");
        settle();
        return Outcome{ModbusResult::MB_PORT_ERROR, false};
    }
    traffic_.sent(request.data(), request.size());
    if (sent == kWriteEchoDiffers || sent == kWriteEchoMissing) {
        if (sent == kWriteEchoDiffers)
            notice("Collision on the line: the adapter's echo differs from the request sent");
        else
            echoNotice(
                "The adapter's echo of the request did not come back: turn echo off if the adapter does not "
                "echo");
        settle();
        return Outcome{sent == kWriteEchoDiffers ? ModbusResult::MB_CRC_ERROR : ModbusResult::MB_TIMEOUT, true};
    }
    if (sent < 0)
        return portLost();
    return std::nullopt;
}

int ModbusMaster::readReply(const Request& request, std::size_t expected, std::size_t have) {
    // An exception reply is complete after its 5 bytes: read those first and
    // wait for the rest only when the reply is no exception.
    const std::size_t head = std::min(expected, kExceptionReplySize);
    int n = static_cast<int>(have);
    if (have < head) {
        const int got = port_->read(reply_.data() + have, head - have);
        if (got < 0)
            return got;
        n += got;
    }
    if (n >= static_cast<int>(head) && static_cast<std::size_t>(n) < expected &&
        reply_[1] != (request[1] | kExceptionFlag)) {
        const int more = port_->read(reply_.data() + n, expected - static_cast<std::size_t>(n));
        if (more < 0)
            return more;
        n += more;
    }
    return n;
}

int ModbusMaster::readPastCopy(const Request& request, std::size_t expected, bool& copied) {
    copied = false;
    const std::size_t head = std::min(expected, kExceptionReplySize);
    int n = port_->read(reply_.data(), head);
    if (n != static_cast<int>(head))
        return n;
    if (!std::equal(reply_.begin(), reply_.begin() + static_cast<long>(head), request.begin()))
        return readReply(request, expected, head);
    const int rest = port_->read(reply_.data() + head, request.size() - head);
    if (rest < 0)
        return rest;
    n += rest;
    if (n < static_cast<int>(request.size()))
        return n;
    if (!std::equal(request.begin(), request.end(), reply_.begin()))
        return readReply(request, expected, request.size());
    copied = true;
    return readReply(request, expected, 0);
}

bool ModbusMaster::isException(const Request& request, std::size_t n) const {
    return n >= kExceptionReplySize && reply_[1] == (request[1] | kExceptionFlag) &&
           crcHolds(reply_.data(), kExceptionReplySize) && reply_[0] == request[0];
}

ModbusMaster::Outcome ModbusMaster::judge(const Request& request, std::size_t expected, std::size_t n) {
    const uint8_t function = request[1];
    if (n == 0)
        return {ModbusResult::MB_TIMEOUT, true};
    if (isException(request, n)) {
        lastException_ = reply_[2];
        notice(ModbusExceptionText(reply_[2]));
        return {ModbusResult::MB_MISSING_DATA, false};
    }
    // A read's true reply never starts with the request: that is the adapter's echo.
    if (function == kFnReadHolding && n >= 7 &&
        std::equal(reply_.begin(), reply_.begin() + static_cast<long>(std::min(n, request.size())), request.begin())) {
        echoNotice("The adapter echoes what it sends: turn on echo");
        return {ModbusResult::MB_CRC_ERROR, false};
    }
    if (n < expected)
        return {ModbusResult::MB_MISSING_DATA, true};
    if (reply_[0] != request[0]) {
        notice("Reply from slave address " + std::to_string(reply_[0]) + ", not " + std::to_string(request[0]) +
               ": not taken");
        // A write's reply is compared whole: any difference is a corrupt reply.
        return {function == kFnReadHolding ? ModbusResult::MB_INVALID_DEVICE : ModbusResult::MB_CRC_ERROR, true};
    }
    if (!crcHolds(reply_.data(), expected))
        return {ModbusResult::MB_CRC_ERROR, true};
    if (reply_[1] != function) {
        notice("Reply with function code " + hexByte(reply_[1]) + ", not " + hexByte(function) + ": not taken");
        return {ModbusResult::MB_CRC_ERROR, true};
    }
    if (function == kFnReadHolding && reply_[2] != expected - 5) {
        notice("Reply with byte count " + std::to_string(reply_[2]) + ", not " + std::to_string(expected - 5) +
               ": not taken");
        return {ModbusResult::MB_CRC_ERROR, true};
    }
    if (function == kFnWriteSingle && !std::equal(request.begin(), request.end(), reply_.begin()))
        return {ModbusResult::MB_CRC_ERROR, true};
    return {ModbusResult::MB_SUCCESS, false};
}

ModbusMaster::Outcome ModbusMaster::portLost() {
    if (const std::string why = port_->lostText(); !why.empty())
        notice(why);
    closeLink();
    if (onLinkLost)
        onLinkLost();
    return {ModbusResult::MB_PORT_ERROR, false};
}

std::chrono::steady_clock::duration ModbusMaster::timeout() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(port_->timeoutSeconds()));
}

void ModbusMaster::settle() { drainUntilQuiet(*port_, timeout()); }

}  // namespace dravolt
