// The two transactions, the link and the bus guard.

#include "core/modbus/Modbus.h"

#include "platform/serial/LineClock.h"
#include "platform/serial/LineSilence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace dravolt {

void ModbusMaster::openLink(std::unique_ptr<SerialPort> port, int portNumber) {
    port_ = std::move(port);
    comPortNum_ = portNumber;
    comIsOpen_ = port_ ? 1 : 0;
}

void ModbusMaster::closeLink() {
    port_.reset();
    comIsOpen_ = 0;
}

void ModbusMaster::StoreRegValues(std::size_t first, const uint16_t* words, std::size_t count) {
    std::copy_n(words, count, regValue_.begin() + static_cast<std::ptrdiff_t>(first));
}

void ModbusMaster::logFrame(const char* prefix, const uint8_t* bytes, std::size_t n) {
    console_.line(TrafficTimestamp() + FormatFrameHex(prefix, bytes, n));
}

void ModbusMaster::notice(const std::string& text) { (notices_ ? *notices_ : console_).line(text); }

namespace {
bool crcHolds(const uint8_t* frame, std::size_t length) {
    const uint16_t crc = ModbusCRC16(frame, static_cast<uint16_t>(length - 2));
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

const char* const kEchoHint =
    "The adapter echoes what it sends: turn on echo (--echo, or the check box in the communication setup)";
}  // namespace

uint16_t ModbusMaster::Modbus03Read(uint16_t slave, uint16_t start, uint16_t count) {
    if (count > kMaxReadCount || static_cast<std::size_t>(start) + count > kRegisterImageSize)
        return MB_OUT_OF_RANGE;
    const uint16_t result = transact(BuildRequest(slave, kFnReadHolding, start, count), 2u * count + 5, true);
    if (result == MB_SUCCESS)
        for (uint16_t k = 0; k < count; ++k)
            regValue_[start + k] = static_cast<uint16_t>(reply_[3 + 2 * k] << 8 | reply_[4 + 2 * k]);
    return result;
}

uint16_t ModbusMaster::Modbus06Write(uint16_t slave, uint16_t reg, uint16_t value, Repeat repeat) {
    return transact(BuildRequest(slave, kFnWriteSingle, reg, value), kRequestSize, repeat == Repeat::Allowed);
}

uint16_t ModbusMaster::transact(const Request& request, std::size_t expected, bool repeatable) {
    const int attempts = repeatable ? 1 + std::max(retries_, 0) : 1;
    for (int attempt = 1;; ++attempt) {
        const Outcome outcome = exchange(request, expected);
        if (outcome.result == MB_SUCCESS || !outcome.repeatable || attempt >= attempts)
            return outcome.result;
        console_.line(TrafficTimestamp() + "Repeat " + std::to_string(attempt) + " of " + std::to_string(retries_) +
                      " after " + ModbusErrorString(outcome.result));
    }
}

ModbusMaster::Outcome ModbusMaster::exchange(const Request& request, std::size_t expected) {
    if (!port_)
        return {MB_PORT_ERROR, false};
    // Bytes waiting now answer no request of ours; the slave needs the
    // silence to see where our frame begins.
    awaitFrameSilence(*port_);
    port_->flushInput();
    const int sent = port_->write(request.data(), request.size());
    logFrame("TX:", request.data(), request.size());
    if (sent == kWriteEchoDiffers || sent == kWriteEchoMissing) {
        notice(sent == kWriteEchoDiffers
                   ? "Collision on the line: the adapter's echo differs from the request sent"
                   : "The adapter's echo of the request did not come back: turn echo off if the adapter does not "
                     "echo (--echo, or the check box in the communication setup)");
        settle();
        return {sent == kWriteEchoDiffers ? MB_CRC_ERROR : MB_TIMEOUT, true};
    }
    if (sent < 0)
        return portLost();

    // An exception reply is complete after its 5 bytes: read those first and
    // wait for the rest only when the reply is no exception.
    const std::size_t head = std::min(expected, kExceptionReplySize);
    int n = port_->read(reply_.data(), head);
    if (n == static_cast<int>(head) && head < expected && reply_[1] != (request[1] | kExceptionFlag)) {
        const int more = port_->read(reply_.data() + head, expected - head);
        n = more < 0 ? more : n + more;
    }
    if (n < 0)
        return portLost();
    if (n > 0)
        logFrame("RX:", reply_.data(), static_cast<std::size_t>(n));
    Outcome outcome = judge(request, expected, static_cast<std::size_t>(n));
    if (outcome.result == MB_SUCCESS && !unanswered_.empty()) {
        const bool othersUnanswered = std::any_of(unanswered_.begin(), unanswered_.end(),
                                                  [&request](const Request& earlier) { return earlier != request; });
        // Another request's reply may have come late in place of this one's,
        // and this one's own reply then follows it. A late reply to this very
        // request answers it as well as its own does; its own, still coming,
        // is no reply to the next.
        const int followed = drainUntilQuiet(*port_, timeout());
        if (followed < 0)
            return portLost();
        if (followed > 0 && othersUnanswered) {
            notice("More bytes followed the reply: it may answer an earlier request, so it was not taken");
            outcome = {MB_CRC_ERROR, true};
        } else {
            unanswered_.clear();
        }
    }
    if (outcome.result != MB_SUCCESS) {
        if (static_cast<std::size_t>(n) < expected && outcome.repeatable &&
            std::find(unanswered_.begin(), unanswered_.end(), request) == unanswered_.end())
            unanswered_.push_back(request);
        settle();
    }
    return outcome;
}

ModbusMaster::Outcome ModbusMaster::judge(const Request& request, std::size_t expected, std::size_t n) {
    const uint8_t function = request[1];
    if (n == 0)
        return {MB_TIMEOUT, true};
    if (n >= kExceptionReplySize && reply_[1] == (function | kExceptionFlag) &&
        crcHolds(reply_.data(), kExceptionReplySize) && reply_[0] == request[0]) {
        notice(ModbusExceptionText(reply_[2]));
        return {MB_MISSING_DATA, false};
    }
    // A read's true reply never starts with the request: that is the adapter's echo.
    if (function == kFnReadHolding && n >= 7 &&
        std::equal(reply_.begin(), reply_.begin() + static_cast<long>(std::min(n, kRequestSize)), request.begin())) {
        notice(kEchoHint);
        return {MB_CRC_ERROR, false};
    }
    if (n < expected)
        return {MB_MISSING_DATA, true};
    if (reply_[0] != request[0]) {
        notice("Reply from slave address " + std::to_string(reply_[0]) + ", not " + std::to_string(request[0]) +
               ": not taken");
        // A write's reply is compared whole: any difference is a corrupt reply.
        return {function == kFnReadHolding ? MB_INVALID_DEVICE : MB_CRC_ERROR, true};
    }
    if (!crcHolds(reply_.data(), expected))
        return {MB_CRC_ERROR, true};
    if (reply_[1] != function) {
        notice("Reply with function code " + hexByte(reply_[1]) + ", not " + hexByte(function) + ": not taken");
        return {MB_CRC_ERROR, true};
    }
    if (function == kFnReadHolding && reply_[2] != expected - 5) {
        notice("Reply with byte count " + std::to_string(reply_[2]) + ", not " + std::to_string(expected - 5) +
               ": not taken");
        return {MB_CRC_ERROR, true};
    }
    if (function == kFnWriteSingle && !std::equal(request.begin(), request.end(), reply_.begin()))
        return {MB_CRC_ERROR, true};
    return {MB_SUCCESS, false};
}

ModbusMaster::Outcome ModbusMaster::portLost() {
    closeLink();
    if (onLinkLost)
        onLinkLost();
    return {MB_PORT_ERROR, false};
}

std::chrono::steady_clock::duration ModbusMaster::timeout() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(port_->timeoutSeconds()));
}

void ModbusMaster::settle() { drainUntilQuiet(*port_, timeout()); }

bool ModbusMaster::AcquireBus(double step, const std::string& message) {
    for (int look = 0; look < 4 && busBusy_; ++look) {
        delay_.pauseWithEvents(step);
        if (look == 3) {
            console_.line(message);
            return false;
        }
    }
    busBusy_ = 1;
    return true;
}

}  // namespace dravolt
