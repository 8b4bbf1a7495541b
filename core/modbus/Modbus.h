#pragma once
// Modbus RTU master: read holding registers (0x03) and write single register
// (0x06) on one link.
//
// Request frame, the same for both functions:
//   byte 0   slave address (low 8 bits)
//   byte 1   function code, 0x03 or 0x06
//   byte 2-3 register address, high byte first
//   byte 4-5 0x03: number of registers / 0x06: value, high byte first
//   byte 6-7 CRC-16 of bytes 0-5, low byte first
// Read reply: slave, function, byte count, 2 x count data bytes (high first), CRC.
// Write reply: an exact echo of the request.
// Exception reply: slave, function | 0x80, exception code, CRC (5 bytes).

#include "core/modbus/EchoLearner.h"
#include "core/modbus/RegisterImage.h"
#include "core/modbus/TrafficLines.h"
#include "platform/Console.h"
#include "platform/serial/SerialPort.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravolt {

constexpr std::size_t kReplyBufferSize = 400;  // bytes of the shared reply buffer
constexpr uint16_t kMaxReadCount = 125;        // registers one read may ask for, as Modbus allows
constexpr uint8_t kBroadcastSlave = 0;         // every drive takes a write to it, none answers
constexpr uint8_t kLastSlave = 247;            // 248-255 are reserved
constexpr uint16_t kEchoProbeRegister = 0;     // read before the first write: every drive has it
constexpr std::size_t kRequestSize = 8;
constexpr std::size_t kExceptionReplySize = 5;
constexpr uint8_t kExceptionFlag = 0x80;  // in the function code of an exception reply

constexpr uint8_t kFnReadHolding = 0x03;
constexpr uint8_t kFnWriteSingle = 0x06;

// Result codes of the two transactions. The numbers are the drive's own: logs
// and users know them by number.
enum class ModbusResult : uint16_t {
    MB_SUCCESS = 0,
    MB_SEND_FAIL = 1,       // nothing sent: the bus stayed busy (the register test windows)
    MB_INVALID_DEVICE = 2,  // reply from another slave address
    MB_CRC_ERROR = 3,       // CRC mismatch (read) or echo differs (write)
    MB_MISSING_DATA = 4,    // fewer bytes than the reply must have
    MB_TIMEOUT = 5,         // nothing arrived within the port's time-out
    MB_OUT_OF_RANGE = 16,   // read refused before sending: not 1-125 registers, or past the image
    MB_PORT_ERROR = 17,     // the serial port failed (unplugged, closed, took part of a frame) or no link
    MB_BAD_SLAVE = 18,      // refused before sending: a read from slave 0 (broadcast) or an address 248-255
};

// CRC-16 of the Modbus RTU standard (poly 0xA001 reflected, init 0xFFFF).
uint16_t ModbusCRC16(const uint8_t* bytes, uint16_t length);

// Constant text of a result code; "Modbus unknow" for codes without one.
const char* ModbusErrorString(ModbusResult code);

// "Modbus exception 2 (illegal data address)": the standard name of codes 1-4 and 6, else the number alone.
std::string ModbusExceptionText(uint8_t code);

// A request frame of any length: `bytes` (slave, function, the rest), then
// their CRC, low byte first.
std::vector<uint8_t> RequestFrame(std::vector<uint8_t> bytes);

// The 8-byte request frame, CRC included.
std::array<uint8_t, kRequestSize> BuildRequest(uint16_t slave, uint8_t function, uint16_t address, uint16_t value);

// The link to one drive: the open port, the link state and the one
// transaction path. The words of its image reads go to whoever owns the
// register image (onRegValues).
class ModbusMaster {
public:
    explicit ModbusMaster(Console& console) : traffic_(console) {}

    // Takes an opened port: ComIsOpen becomes 1 and ComPortNum the number.
    // The first link's first request waits until the line has been quiet
    // for twice the time-out (at most half a second), counted from here: a reply to a request of an
    // earlier run may still come, and one of the same length would pass.
    // When that request is a read, its reply is taken only if nothing
    // follows it before its reply window ends; otherwise it is sent again.
    void openLink(std::unique_ptr<SerialPort> port, int portNumber);
    // For a caller whose first request only settles the line: its answer is
    // not used, and the request that counts follows after a pause longer
    // than that wait, sent on an emptied receive queue. The first request
    // then goes out at once, and its reply is not checked for a follower.
    void skipFirstWait() { openedAt_.reset(); }
    // Releases the port; ComIsOpen becomes 0.
    void closeLink();
    SerialPort* port() const { return port_.get(); }

    // Reads count registers from start for the register image: on success
    // the words go to onRegValues (RegValue[start..]). Returns a ModbusResult.
    // Logs the TX line and, when bytes came, the RX line. Refuses (nothing
    // sent or logged) as ReadRegisters does, and with MB_OUT_OF_RANGE when
    // start + count > 500.
    ModbusResult Modbus03Read(uint16_t slave, uint16_t start, uint16_t count);
    // Where the words of a successful Modbus03Read go: the image's owner
    // (DriveLink) stores them with RegisterImage::StoreRegValues. Unset, they
    // are dropped.
    std::function<void(std::size_t first, const uint16_t* words, std::size_t count)> onRegValues;

    // Reads count registers from start into `words`, leaving RegValue alone:
    // for requests that are no part of the drive's image (another slave's
    // registers). `words` is set only on success. Refuses, nothing sent or
    // logged: MB_OUT_OF_RANGE unless count is 1-125, MB_BAD_SLAVE for slave
    // 0 (a broadcast has no reply) and 248-255.
    ModbusResult ReadRegisters(uint16_t slave, uint16_t start, uint16_t count, std::vector<uint16_t>& words);
    // The exception code the drive answered the last request sent with (its
    // result then MB_MISSING_DATA); none when it answered otherwise.
    std::optional<uint8_t> lastException() const { return lastException_; }

    // Writes one register and compares the echo. Returns a ModbusResult.
    // Never changes RegValue. Repeated after a failure (see setRetries) only
    // when the caller says so: a parameter's value may be written twice, a
    // command to the drive must not. Slave 0 is every drive: the request is
    // sent, said so, and counts as done without a reply; 248-255 are refused
    // (MB_BAD_SLAVE, nothing sent).
    enum class Repeat { Never, Allowed };
    // A write whose answer may not come (the boot request: the drive may
    // restart before it answers) counts as done when nothing comes at all;
    // a wrong or exception answer fails it as any other.
    enum class Answer { Expected, MayNotCome };
    ModbusResult Modbus06Write(uint16_t slave, uint16_t reg, uint16_t value, Repeat repeat = Repeat::Never,
                               Answer answer = Answer::Expected);

    // How often a read, or a write that allows it, is sent again after a
    // time-out, a corrupt or a mismatched reply (0: never). Each repeat is a
    // line of the traffic log.
    void setRetries(int retries) { retries_ = retries; }
    int retries() const { return retries_; }
    // Repeats sent since the link was made, so that a marginal line shows.
    int repeatsSent() const { return repeatsSent_; }

    // Whether the adapter echoes what it sends, as the link learned it from
    // the answers to reads (EchoLearner); empty until then. A write while
    // nothing is learned reads register kEchoProbeRegister first, to learn
    // it; when even that read is not answered, a write whose only answer is
    // one copy of itself fails: it cannot be told from the echo of a request
    // no drive answered.
    std::optional<bool> echoLearned() const { return echo_.learned(); }

    // Called once when a transaction finds the port gone (unplugged, closed
    // under it): the link is closed by then (ComIsOpen 0), so the requesters
    // that follow send nothing until the link is opened again.
    std::function<void()> onLinkLost;

    // How the face has its user change the echo setting (its option's name,
    // its check box): said in brackets after a notice that asks for the
    // change. Empty: the notice alone.
    void setEchoHint(std::string hint) { echoHint_ = std::move(hint); }

    // Where the lines that explain a failure go (what did not match, an
    // exception, an echo): the traffic console unless set.
    void setNoticeConsole(Console* notices) { notices_ = notices; }

    Console& console() { return traffic_.console(); }

    // Set by openLink and closeLink only.
    int ComIsOpen() const { return comIsOpen_; }
    int ComPortNum() const { return comPortNum_; }

private:
    // A whole request frame; the fixed form is kRequestSize bytes.
    using Request = std::vector<uint8_t>;
    struct Outcome {
        ModbusResult result;
        bool repeatable;  // sending the request again may succeed
    };
    // The one transaction path: retries around exchange().
    ModbusResult transact(const Request& request, std::size_t expected, bool repeatable,
                          Answer answer = Answer::Expected);
    // One request and its reply of `expected` bytes in reply_.
    Outcome exchange(const Request& request, std::size_t expected);
    // Sends the request after the line's silence; the outcome when it could
    // not be sent whole, nothing when it went out.
    std::optional<Outcome> send(const Request& request, bool learning);
    // Reads the reply into reply_ after the `have` bytes already there: an
    // exception is complete after its five bytes, anything else after
    // `expected`. The byte count, or negative on a port error.
    int readReply(const Request& request, std::size_t expected, std::size_t have);
    // readReply while the echo is not known yet: skips a copy of the request
    // at the front (setting `copied`).
    int readPastCopy(const Request& request, std::size_t expected, bool& copied);
    Outcome judge(const Request& request, std::size_t expected, std::size_t n);
    bool isException(const Request& request, std::size_t n) const;
    // Before a request other than the one left unanswered: its reply may
    // still come and must not be taken for this one's, also when it was
    // left by this master's earlier link (a reconnect). Before the first
    // link's first request, what was asked on the line before it (by an
    // earlier run, another program) counts as unanswered.
    bool awaitUnansweredReply(const Request& request);
    // Discards what comes until the line has been quiet for `window` since
    // `since` (and since the last byte); false on a port error.
    bool awaitLateReplies(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::duration window);
    // After a failure: the rest of a late or bad reply belongs to no request.
    void settle();
    // The port's reply time-out.
    std::chrono::steady_clock::duration timeout() const;
    void notice(const std::string& text);
    // A notice that asks the user to change the echo setting, with the face's hint.
    void echoNotice(const std::string& text);
    Outcome portLost();

    TrafficLines traffic_;
    std::unique_ptr<SerialPort> port_;
    std::array<uint8_t, kReplyBufferSize> reply_{};
    int retries_ = 0;
    int repeatsSent_ = 0;
    Console* notices_ = nullptr;
    std::string echoHint_;
    EchoLearner echo_;
    // The request whose last try got no whole reply: that reply may still
    // arrive, late, and must not be taken for another request's.
    std::optional<Request> unanswered_;
    std::optional<uint8_t> lastException_;
    // When the master's first link was made, until its first request has
    // waited out the replies to requests from before it.
    std::optional<std::chrono::steady_clock::time_point> openedAt_;
    bool linked_ = false;  // a link was made before
    // Until the first link's first answered read: a reply that follows the
    // one taken shows that the one taken may answer a request from before
    // the link.
    bool crossCheck_ = false;
    int comIsOpen_ = 0;
    int comPortNum_ = 0;
};

}  // namespace dravolt
