// The drive search: one register-94 read per baud rate and slave address.

#include "core/modbus/DriveScan.h"

#include "core/text/Number.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/LineSilence.h"

#include <sstream>

namespace dravolt {

bool ParseBaudList(const std::string& text, std::vector<int>& bauds, std::string& problem) {
    std::vector<int> parsed;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        long value = 0;
        if (!parseNumber(item, 1, 10000000, value)) {
            problem = "--bauds needs baud rates separated by commas, not " + text;
            return false;
        }
        parsed.push_back(static_cast<int>(value));
    }
    if (parsed.empty()) {
        problem = "--bauds needs at least one baud rate";
        return false;
    }
    bauds = parsed;
    return true;
}

bool ParseSlaveRange(const std::string& text, int& first, int& last, std::string& problem) {
    const auto dash = text.find('-');
    long low = 0;
    long high = 0;
    bool ok = dash == std::string::npos ? parseNumber(text, 1, 247, low) && (high = low)
                                        : parseNumber(text.substr(0, dash), 1, 247, low) &&
                                              parseNumber(text.substr(dash + 1), 1, 247, high) && low <= high;
    if (!ok) {
        problem = "--slaves needs an address or a range FIRST-LAST within 1-247, not " + text;
        return false;
    }
    first = static_cast<int>(low);
    last = static_cast<int>(high);
    return true;
}

DriveScan::DriveScan(ScanPlan plan, PortOpener opener, Console& traffic)
    : plan_(std::move(plan)), opener_(std::move(opener)), master_(traffic), slave_(plan_.firstSlave) {
    done_ = plan_.bauds.empty() || plan_.firstSlave > plan_.lastSlave;
    master_.setEchoHint(plan_.echoHint);
}

int DriveScan::probesTotal() const {
    return static_cast<int>(plan_.bauds.size()) * (plan_.lastSlave - plan_.firstSlave + 1);
}

namespace {
// The reply to a one-register read: slave, function, byte count, the word, CRC.
constexpr std::size_t kProbeReplyBytes = 7;
}  // namespace

// An unanswered probe: the frame silence before it, its request and the
// awaited reply on the line, the silence time-out, then the
// quiet wait that ends a failed exchange.
double DriveScan::probeSeconds(int baud) const {
    SerialSettings settings = plan_.format;
    settings.baud = baud;
    using Seconds = std::chrono::duration<double>;
    return Seconds(frameSilence(settings) + wireTime(kRequestSize + kProbeReplyBytes, settings) + kDrainQuiet).count() +
           plan_.silenceSeconds;
}

double DriveScan::secondsLeft(double elapsedSeconds) const {
    if (done_)
        return 0;
    const int perRate = plan_.lastSlave - plan_.firstSlave + 1;
    double left = 0;
    double past = 0;
    for (std::size_t i = 0; i < plan_.bauds.size(); ++i) {
        const int baud = plan_.bauds[i];
        const int toTry = i < baudIndex_ ? 0 : i > baudIndex_ ? perRate : plan_.lastSlave - slave_ + 1;
        left += toTry * probeSeconds(baud);
        past += (perRate - toTry) * probeSeconds(baud);
    }
    return elapsedSeconds > 0 && past > 0 ? left * elapsedSeconds / past : left;
}

int DriveScan::nextBaud() const { return baudIndex_ < plan_.bauds.size() ? plan_.bauds[baudIndex_] : 0; }

bool DriveScan::step() {
    lastFound_ = false;
    if (done_)
        return false;
    const int baud = plan_.bauds[baudIndex_];
    if (openBaud_ != baud) {
        master_.closeLink();  // a port changes its rate by being opened again, as the updater does
        SerialSettings settings = plan_.format;
        settings.baud = baud;
        auto port = opener_(settings, portError_);
        if (!port) {
            done_ = true;
            return false;
        }
        if (port->lineControl() != LineControl::Set && plan_.bauds.size() > baudIndex_ + 1) {
            // The server's line stays at its own rate whatever is asked: one
            // pass over the addresses says all there is to find.
            notice_ =
                "the serial server keeps its own line settings: the addresses are tried once, at the rate "
                "given first (" +
                std::to_string(baud) + ")";
            plan_.bauds.resize(baudIndex_ + 1);
        }
        port->setTimeout(plan_.silenceSeconds);
        master_.openLink(std::move(port), 0);
        openBaud_ = baud;
    }
    std::vector<uint16_t> version;
    const ModbusResult result = master_.ReadRegisters(static_cast<uint16_t>(slave_), kRegDriverVer, 1, version);
    ++probesDone_;
    if (result == ModbusResult::MB_SUCCESS) {
        found_.push_back({baud, slave_, version[0]});
        lastFound_ = true;
    } else if (result == ModbusResult::MB_PORT_ERROR) {
        portError_ = ModbusErrorString(result);
        done_ = true;
        master_.closeLink();
        return false;
    }
    if (++slave_ > plan_.lastSlave) {
        slave_ = plan_.firstSlave;
        ++baudIndex_;
    }
    if ((lastFound_ && !plan_.all) || baudIndex_ >= plan_.bauds.size()) {
        done_ = true;
        master_.closeLink();
    }
    return !done_;
}

}  // namespace dravolt
