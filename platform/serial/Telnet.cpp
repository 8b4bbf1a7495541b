/*
 * Builds and takes apart a Telnet byte stream. The append functions write escaped data,
 * negotiations and COM-port subnegotiations to the end of a buffer. In the other direction,
 * Decoder::feed() runs a state machine over received bytes and sorts them into plain data and
 * whole commands. Its state and the half-built command live between calls, so one decoder must see
 * all bytes of a connection in order.
 */
#include "platform/serial/Telnet.h"

namespace dravolt::telnet {

void appendData(std::vector<uint8_t>& out, const uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(data[i]);
        if (data[i] == kIac)
            out.push_back(kIac);
    }
}

void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {kIac, verb, option});
}

// Only the value is escaped, not the command code: command 1 with the single value byte 255 gives
// 255 250 44 1 255 255 255 240.
void appendComPort(std::vector<uint8_t>& out, uint8_t command, const std::vector<uint8_t>& value) {
    out.insert(out.end(), {kIac, kSb, kComPort, command});
    appendData(out, value.data(), value.size());
    out.insert(out.end(), {kIac, kSe});
}

bool Decoder::feed(const uint8_t* in, std::size_t count, std::vector<uint8_t>& data, std::vector<Command>& commands) {
    // Overrun is never left, so later calls take nothing and return false at once; what was
    // decoded before it stays in the caller's vectors.
    for (std::size_t i = 0; i < count && state_ != State::Overrun; ++i) {
        const uint8_t byte = in[i];
        switch (state_) {
        case State::Data:
            if (byte == kIac)
                state_ = State::Iac;
            else
                data.push_back(byte);
            break;
        case State::Iac:
            // Must be tested before the verbs: 255 is also >= kWill, which is meant to catch 251
            // to 254.
            if (byte == kIac) {
                data.push_back(kIac);
                state_ = State::Data;
            } else if (byte >= kWill) {
                current_ = Command{byte, 0, {}};
                state_ = State::Verb;
            } else if (byte == kSb) {
                current_ = Command{kSb, 0, {}};
                subHasOption_ = false;
                state_ = State::Sub;
            } else {
                state_ = State::Data;  // a command without option: nothing for us
            }
            break;
        case State::Verb:
            current_.option = byte;
            commands.push_back(current_);
            state_ = State::Data;
            break;
        case State::Sub:
            if (byte == kIac) {
                // Whether this IAC is a value byte or starts the end mark depends on the next
                // byte, which may arrive in a later call.
                state_ = State::SubIac;
            } else if (!subHasOption_) {
                current_.option = byte;
                subHasOption_ = true;
            } else {
                current_.value.push_back(byte);
            }
            break;
        case State::Overrun: break;
        case State::SubIac:
            if (byte == kSe) {
                commands.push_back(current_);
                state_ = State::Data;
            } else if (byte == kIac) {
                // A doubled IAC inside the subnegotiation is one byte of its value.
                if (subHasOption_)
                    current_.value.push_back(kIac);
                else {
                    current_.option = kIac;
                    subHasOption_ = true;
                }
                state_ = State::Sub;
            } else {
                // Any other command ends a subnegotiation that lost its IAC SE: drop it.
                state_ = State::Data;
            }
            break;
        }
        // A value of 256 bytes still passes; the 257th stops the decoder, which bounds the memory
        // an unended subnegotiation can take.
        if (current_.value.size() > kSubnegotiationLimit)
            state_ = State::Overrun;
    }
    return state_ != State::Overrun;
}

}  // namespace dravolt::telnet
