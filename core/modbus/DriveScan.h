#pragma once
// Finding a drive whose baud rate and slave address are unknown: for each
// baud rate in the order given, each slave address in order, one read of
// register 94 (firmware version) with a short silence time-out. A drive
// answers only at its own rate and address; everything else stays silent or
// sends garbage, which counts as "nobody here".
//
// The scan runs one probe per step(), so a window can run it from a timer and
// stay responsive, and the command line runs it in a loop.

#include "core/DriveRegisters.h"
#include "core/modbus/Modbus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dravolt {

constexpr double kScanSilenceSeconds = 0.05;  // silence that means "no drive here", beyond the wire time

struct ScanPlan {
    std::vector<int> bauds{kDefaultBaud, 19200, 9600, 57600, 115200};
    int firstSlave = 1;
    int lastSlave = 247;
    bool all = false;       // false: stop at the first drive found
    SerialSettings format;  // parity and stop bits; the baud rate comes from `bauds`
    double silenceSeconds = kScanSilenceSeconds;
    std::string echoHint;  // ModbusMaster::setEchoHint
};

struct FoundDrive {
    int baud = 0;
    int slave = 0;
    uint16_t version = 0;
};

// Parses "38400,19200" into baud rates; false with a text when a rate is no
// positive number or the list is empty.
bool ParseBaudList(const std::string& text, std::vector<int>& bauds, std::string& problem);
// Parses "1-247" or "7" into a range within 1..247; false with a text otherwise.
bool ParseSlaveRange(const std::string& text, int& first, int& last, std::string& problem);

class DriveScan {
public:
    // Opens the port at the given settings; null with a text for the user
    // when it cannot.
    using PortOpener = std::function<std::unique_ptr<SerialPort>(const SerialSettings&, std::string& error)>;

    // `traffic` receives the traffic log of every probe.
    DriveScan(ScanPlan plan, PortOpener opener, Console& traffic);

    // Runs the next probe (opening the port at a new baud rate first).
    // Returns false once the scan is over: every probe done, the first drive
    // found (unless `all`), or the port could not be opened (portError()).
    bool step();

    bool done() const { return done_; }
    const std::string& portError() const { return portError_; }
    // What the user should know about the scan's port (a server that keeps
    // its own baud rate: one pass only); empty when nothing.
    const std::string& notice() const { return notice_; }
    const std::vector<FoundDrive>& found() const { return found_; }
    // The drive found by the last step, or null.
    const FoundDrive* foundByLastStep() const { return lastFound_ ? &found_.back() : nullptr; }
    int probesDone() const { return probesDone_; }
    int probesTotal() const;
    // How long the probes still to make take at most, in seconds: each
    // unanswered one costs its request's and awaited reply's wire time at
    // its rate, the silence time-out and the quiet wait after it. Given the
    // time the probes so far took, the figure is scaled by how that time
    // compares with the same reckoning for them (a slow machine, a network
    // port's round trip); 0 or less keeps the reckoning as it is.
    double secondsLeft(double elapsedSeconds = 0) const;
    // Where the next probe goes.
    int nextBaud() const;
    int nextSlave() const { return slave_; }

private:
    double probeSeconds(int baud) const;

    ScanPlan plan_;
    PortOpener opener_;
    ModbusMaster master_;
    std::size_t baudIndex_ = 0;
    int slave_ = 0;
    int openBaud_ = 0;  // the rate the port is open at, 0 when closed
    std::string notice_;
    int probesDone_ = 0;
    bool done_ = false;
    bool lastFound_ = false;
    std::string portError_;
    std::vector<FoundDrive> found_;
};

}  // namespace dravolt
