#pragma once
// Telnet's framing as a COM-port client uses it (RFC 854, 855, 856, 858 and
// 2217): the command byte IAC (0xFF) doubled in data, option negotiation,
// and the COM-PORT-OPTION's subnegotiations that set the server's line.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravolt::telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;

// The COM-PORT-OPTION's commands from client to server; the server answers
// each with the same code plus kServerReply, carrying the value in force.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerReply = 100;

// PURGE-DATA's values: the server's buffer of bytes from the line, of bytes to it.
constexpr uint8_t kPurgeReceive = 1;
constexpr uint8_t kPurgeTransmit = 2;

// SET-CONTROL's values for flow control: none, on the server's sending
// (outbound, or both ways where the server knows one setting) and on its
// receiving (inbound). XON/XOFF would take the bytes 0x11 and 0x13 out of
// the drive's binary frames.
constexpr uint8_t kFlowNoneOutbound = 1;
constexpr uint8_t kFlowNoneInbound = 14;
// The values that answer for the inbound side (13 to 16 and 18); the others
// of 0 to 19 are the outbound side's, the break's and the modem lines'.
constexpr bool isInboundFlowValue(uint8_t value) { return (value >= 13 && value <= 16) || value == 18; }

// The longest subnegotiation taken: the COM-port option's are a few bytes
// (a signature text a few dozen); a longer one is a stream gone wrong.
constexpr std::size_t kSubnegotiationLimit = 256;

// Appends data with every IAC doubled.
void appendData(std::vector<uint8_t>& out, const uint8_t* data, std::size_t count);

// Appends IAC `verb` `option`.
void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option);

// Appends IAC SB COM-PORT-OPTION `command` VALUE IAC SE, IAC in the value doubled.
void appendComPort(std::vector<uint8_t>& out, uint8_t command, const std::vector<uint8_t>& value);

// What the peer sent besides data.
struct Command {
    uint8_t verb = 0;            // kDo, kDont, kWill, kWont or kSb
    uint8_t option = 0;          // the option negotiated, or the subnegotiation's first byte
    std::vector<uint8_t> value;  // a subnegotiation's bytes after the option, IAC undoubled
};

// Takes a received stream apart, byte by byte: commands may be split over
// any number of reads. Other commands (NOP, GA, ...) are dropped.
class Decoder {
public:
    // Appends the data bytes of `in` to `data` and its whole commands to
    // `commands`. False once a subnegotiation has run past
    // kSubnegotiationLimit: the stream cannot be followed from there, and
    // the decoder takes nothing more.
    bool feed(const uint8_t* in, std::size_t count, std::vector<uint8_t>& data, std::vector<Command>& commands);

private:
    enum class State { Data, Iac, Verb, Sub, SubIac, Overrun };
    State state_ = State::Data;
    Command current_;
    bool subHasOption_ = false;
};

}  // namespace dravolt::telnet
