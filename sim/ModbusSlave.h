#pragma once
// The simulated drive's Modbus RTU slave: frames from the host in, replies
// out, with the fault switches tests need. Functions 0x03 and 0x06 (8-byte
// requests) are answered at once when their eighth byte arrives; anything
// else is a frame only when a silence gap ends it. A frame with a bad CRC
// makes the slave ignore the line until the next silence gap.
//
// Replies are handed out in order: while a late reply waits, later requests
// queue behind it, as on a slave that works one request at a time.
//
// After the boot request (a write of 1 to register 0x5C) has been echoed, the
// drive runs the chip's bootstrap loader: every received byte goes to the
// BootstrapHandler until it gives the line back; without a handler the drive
// stays silent there until restarted.

#include "sim/BootstrapPort.h"
#include "sim/DriveModel.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravolt::sim {

enum class Fault {
    None,
    BadCrc,      // reply with its CRC spoilt
    WrongSlave,  // reply carrying another slave address
    ShortReply,  // reply without its last three bytes
    NoReply,     // silence
    LateReply,   // reply after the late delay
};

// "none", "bad-crc", "wrong-slave", "short-reply", "no-reply", "late-reply".
bool parseFault(const std::string& text, Fault& fault);
const char* faultName(Fault fault);

// Modbus exception codes the slave answers with.
constexpr uint8_t kExIllegalFunction = 0x01;
constexpr uint8_t kExIllegalAddress = 0x02;
constexpr uint8_t kExIllegalValue = 0x03;
constexpr uint16_t kMaxRegistersPerRead = 125;  // registers per read, as Modbus allows

class ModbusSlave {
public:
    using Clock = std::chrono::steady_clock;

    ModbusSlave(DriveModel& drive, uint8_t address) : drive_(drive), address_(address) {}

    void setAddress(uint8_t address) { address_ = address; }
    void setBootstrapHandler(BootstrapHandler* handler) { bootstrap_ = handler; }
    void setFault(Fault fault) { fault_ = fault; }
    Fault fault() const { return fault_; }
    void setLateDelay(std::chrono::milliseconds delay) { late_ = delay; }
    void setGap(std::chrono::milliseconds gap) { gap_ = gap; }

    // Switches that act a number of requests later, so that a test can make
    // the line fail in the middle of a transfer without racing it. Requests
    // are the frames addressed to this slave (broadcasts included).
    // The next `requests` requests are answered as now; `fault` applies from
    // the one after them on.
    void setFaultAfter(int requests, Fault fault);
    // The next `requests` requests are answered; the one after them is not:
    // it makes the drive hang up the line (takeHangup()).
    void setHangupAfter(int requests);
    // The next `requests` requests go unanswered, as a drive silent for a
    // moment (a loose contact); the ones after them are answered as before.
    void setSilentFor(int requests) { silentFor_ = requests; }
    // The `nth` read (1 = the next) of `count` registers from `start` is
    // answered late (after the late delay), once; everything else as now.
    void setLateRead(int nth, int start, int count) { lateRead_ = LateRead{nth, start, count}; }
    // Echo every byte received back to the host, as a two-wire adapter
    // that hears its own sending does.
    void setEcho(bool echo) { echo_ = echo; }
    // True once when the line is to be closed now; the caller closes it.
    bool takeHangup();
    // Receives one line per frame in and out (for -v).
    void setTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

    // Bytes from the host.
    void receive(const uint8_t* data, std::size_t count, Clock::time_point now);
    // Bytes received since start, whoever answered them: 0 means the host never touched the drive.
    std::size_t received() const { return received_; }

    // Ends frames whose silence gap has passed, releases due late replies and
    // the requests queued behind them; returns the bytes to send now.
    std::vector<uint8_t> takeOutput(Clock::time_point now);

    // When takeOutput has work next (a gap to end, a late reply to send).
    std::optional<Clock::time_point> nextDeadline() const;

    bool inBootstrap() const { return inBootstrap_; }
    // Power off and on. The drive firmware starts (back to Modbus, registers
    // from EEPROM), unless a boot request was accepted since the last closing
    // command: such a chip starts in its bootstrap loader again, stranded there
    // until a run ends with the closing command.
    void powerCycle(Clock::time_point now);
    // The state a boot request leaves, as if a run had failed after it.
    void strand() { enterBootstrap(); }

private:
    void endFrame(Clock::time_point now);
    void accept(std::vector<uint8_t> frame, Clock::time_point now);
    void process(const std::vector<uint8_t>& frame, Clock::time_point now);
    void answer(std::vector<uint8_t> reply, Clock::time_point now);
    void holdBack(std::vector<uint8_t> reply, Clock::time_point now);
    // True when this read is the one setLateRead chose.
    bool takeLateRead(int start, int count);
    std::vector<uint8_t> exception(uint8_t function, uint8_t code) const;
    void enterBootstrap();
    void restartFirmware(Clock::time_point now);
    void toBootstrap(const uint8_t* data, std::size_t count, Clock::time_point now);
    // receive() without counting the bytes again.
    void take(const uint8_t* data, std::size_t count, Clock::time_point now);
    void trace(const char* prefix, const std::vector<uint8_t>& bytes);

    DriveModel& drive_;
    uint8_t address_;
    BootstrapHandler* bootstrap_ = nullptr;
    bool inBootstrap_ = false;
    bool stranded_ = false;  // boots into the bootstrap loader until a closing command
    std::size_t received_ = 0;
    Fault fault_ = Fault::None;
    std::chrono::milliseconds late_{300};
    std::chrono::milliseconds gap_{20};
    std::function<void(const std::string&)> trace_;

    std::vector<uint8_t> frame_;  // bytes of the frame being received
    bool skipping_ = false;       // ignoring the line until a silence gap
    Clock::time_point lastByte_{};
    std::deque<std::vector<uint8_t>> queued_;  // requests behind a late reply
    struct Pending {
        std::vector<uint8_t> bytes;
        Clock::time_point due;
    };
    std::optional<Pending> lateReply_;
    std::vector<uint8_t> output_;

    struct FaultAfter {
        int left;
        Fault fault;
    };
    std::optional<FaultAfter> faultAfter_;
    std::optional<int> hangupAfter_;
    int silentFor_ = 0;
    struct LateRead {
        int nth;
        int start;
        int count;
    };
    std::optional<LateRead> lateRead_;
    bool echo_ = false;
    bool hangupDue_ = false;
};

}  // namespace dravolt::sim
