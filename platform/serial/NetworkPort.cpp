// The raw TCP and the RFC 2217 port, on the system's sockets (NetSocket.h).

#include "platform/serial/NetworkPort.h"

#include "platform/serial/EchoPort.h"
#include "platform/serial/NetSocket.h"
#include "platform/serial/ServerText.h"
#include "platform/serial/SystemPort.h"
#include "platform/serial/Telnet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace dravolt {

namespace {

using Clock = std::chrono::steady_clock;

// How long a closing connection waits for the server to see its end.
constexpr std::chrono::seconds kCloseLimit{1};
// How long a flush takes what waits: a server that keeps sending is left
// sending, the flush is over.
constexpr std::chrono::milliseconds kDrainLimit{20};
// How long the first bytes of a raw TCP connection are given for the end
// that may follow them: a server that turns a client away says why and
// closes at once.
constexpr std::chrono::milliseconds kFarewellWait{20};

std::string roundTripText(Clock::duration roundTrip) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", std::chrono::duration<double, std::milli>(roundTrip).count());
    return text;
}

// What both kinds share: the connection, its round trip added to the time-out, its orderly end.
class NetworkPort : public SystemPort {
public:
    NetworkPort(SocketHandle socket, const SerialSettings& settings, std::string name, std::string kindText,
                Clock::duration roundTrip)
        : SystemPort(settings),
          socket_(socket),
          name_(std::move(name)),
          kindText_(std::move(kindText)),
          roundTrip_(std::chrono::duration<double>(roundTrip).count()) {
        setTimeout(kFreshPortTimeoutSeconds);
    }
    // Once the last byte has left the server's wire by our account, the
    // connection ends in order, so that the server takes the next one.
    ~NetworkPort() override {
        awaitLastByteSent();
        closeSocket(socket_, Clock::now() + kCloseLimit);
    }

    // The drive's silence, plus the time the bytes take there and back.
    void setTimeout(double seconds) override {
        timeout_ = seconds;
        SystemPort::setTimeout(seconds + roundTrip_);
    }
    double timeoutSeconds() const override { return timeout_; }

    std::string connectionText() const override {
        return name_ + " (" + kindText_ + "), round trip " +
               roundTripText(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(roundTrip_)));
    }

    std::string lostText() const override { return lost_.empty() ? lost_ : name_ + ": " + lost_ + said_.said() + "."; }

protected:
    // Some bytes from the connection by `until`, as receiveSome(); once it
    // is lost, none, without asking the system again.
    int receive(uint8_t* buffer, std::size_t count, Clock::time_point until) {
        if (!lost_.empty())
            return -1;
        const int n = receiveSome(socket_, buffer, count, until);
        if (n < 0)
            lose("the server closed the connection");
        return n;
    }

    // Takes what waits on the connection, up to kDrainLimit: false when it broke.
    template <typename Take> bool drain(Take take) {
        const auto until = Clock::now() + kDrainLimit;
        uint8_t bytes[4096];
        for (;;) {
            const int n = receive(bytes, sizeof bytes, Clock::now());
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            take(bytes, static_cast<std::size_t>(n));
            if (Clock::now() >= until)
                return true;
        }
    }

    // The connection cannot be used from here, for this reason (the first one given).
    void lose(const std::string& why) {
        if (lost_.empty())
            lost_ = why;
    }
    bool lost() const { return !lost_.empty(); }

    // Data from the server, for what it says when it ends the connection:
    // what came since our last request, until the end.
    void heard(const uint8_t* bytes, std::size_t count) {
        if (!lost())
            said_.add(bytes, count);
    }
    void speaking() {
        if (!lost())
            said_.clear();
    }

    // Hands out received data not yet read: how much, 0 when none waits.
    int handOut(uint8_t* buffer, std::size_t count) {
        const std::size_t n = std::min(count, data_.size() - taken_);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(taken_), n, buffer);
        taken_ += n;
        if (taken_ == data_.size()) {
            data_.clear();
            taken_ = 0;
        }
        return static_cast<int>(n);
    }
    bool holding() const { return taken_ < data_.size(); }
    // Forgets received data not yet read: whether there was any.
    bool dropHeld() {
        const bool held = holding();
        data_.clear();
        taken_ = 0;
        return held;
    }

    SocketHandle socket_;
    std::string name_;
    std::vector<uint8_t> data_;  // received data not yet read
    std::size_t taken_ = 0;      // how much of data_ reads took

private:
    std::string kindText_;
    double roundTrip_;                           // seconds
    double timeout_ = kFreshPortTimeoutSeconds;  // as set, without the round trip
    std::string lost_;                           // why the connection cannot be used; empty while it can
    ServerText said_;
};

// RTU over TCP: the server's line settings are its own.
class TcpPort final : public NetworkPort {
public:
    using NetworkPort::NetworkPort;

    // The server's buffer cannot be reached; what has arrived here is dropped.
    void flushInput() override {
        dropHeld();
        drain([this](const uint8_t* bytes, std::size_t count) { heard(bytes, count); });
    }
    // Bytes handed to the network cannot be called back.
    void flushOutput() override {}
    LineControl lineControl() const override { return LineControl::ServerFixed; }

private:
    int writeSome(const uint8_t* data, std::size_t count, Clock::time_point until) override {
        if (lost())
            return -1;
        speaking();
        return sendSome(socket_, data, count, until);
    }
    // A server that turns a client away sends its reason just before the
    // end (ser2net: "Port already in use"): bytes followed at once by the
    // end are its words, not a reply. What waits is taken whole, and the
    // first bytes of the connection get a moment for an end to follow.
    int readSome(uint8_t* buffer, std::size_t count, Clock::time_point until) override {
        if (holding())
            return handOut(buffer, count);
        uint8_t bytes[512];
        for (Clock::time_point wait = until;;) {
            const int n = receive(bytes, sizeof bytes, wait);
            if (n < 0)
                return n;
            if (n == 0)
                return holding() ? handOut(buffer, count) : 0;
            data_.insert(data_.end(), bytes, bytes + n);
            heard(bytes, static_cast<std::size_t>(n));
            if (data_.size() >= sizeof bytes)
                return handOut(buffer, count);
            wait = std::exchange(firstBytes_, false) ? std::min(until, Clock::now() + kFarewellWait) : Clock::now();
        }
    }

    bool firstBytes_ = true;  // no data has come on the connection yet
};

// Telnet with the COM-port option: binary both ways (no CR/NUL rewriting),
// IAC doubled in the data both ways.
class Rfc2217Port final : public NetworkPort {
public:
    using NetworkPort::NetworkPort;

    // Negotiates the options and sets the line, within kConnectLimit. False
    // with a line for the user when the connection cannot be used at all.
    bool negotiate(std::string& errorText);

    // The server hands bytes from the line on within milliseconds, and a
    // purge costs tens of milliseconds in some (ser2net: 40 ms before the
    // next reply): the server's buffer is purged when the port is new, or
    // when late bytes came in since the last flush, never before every request.
    void flushInput() override {
        bool late = dropHeld();
        drain([this, &late](const uint8_t* bytes, std::size_t count) {
            take(bytes, count, Clock::now() + kDrainLimit);
            late = late || !data_.empty();
            data_.clear();
        });
        if (late || !purgedOnce_)
            purge(telnet::kPurgeReceive);
        purgedOnce_ = true;
    }
    void flushOutput() override { purge(telnet::kPurgeTransmit); }
    LineControl lineControl() const override { return refusal_.empty() ? LineControl::Set : LineControl::Refused; }
    std::string notice() const override { return refusal_; }

private:
    enum class Agreed { Unknown, Yes, No };

    int writeSome(const uint8_t* data, std::size_t count, Clock::time_point until) override {
        if (lost())
            return -1;
        speaking();
        std::vector<uint8_t> framed;
        telnet::appendData(framed, data, count);
        const std::size_t sent = sendAll(framed, until);
        if (sent == framed.size())
            return static_cast<int>(count);
        // Part of a doubled IAC may be gone: the stream cannot go on from here.
        return sent == 0 ? 0 : -1;
    }

    // A stream of commands without data ends the read at `until` all the same.
    int readSome(uint8_t* buffer, std::size_t count, Clock::time_point until) override {
        for (bool first = true;; first = false) {
            if (holding())
                return handOut(buffer, count);
            if (!first && Clock::now() >= until)
                return 0;
            uint8_t bytes[512];
            const int n = receive(bytes, sizeof bytes, until);
            if (n <= 0)
                return n;
            take(bytes, static_cast<std::size_t>(n), until);
            if (lost())
                return -1;
        }
    }

    // All of `bytes` sent by `until`: how many were.
    std::size_t sendAll(const std::vector<uint8_t>& bytes, Clock::time_point until) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = sendSome(socket_, bytes.data() + sent, bytes.size() - sent, until);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }

    // Commands of ours, whole by `until`: a command cut off leaves a stream
    // that cannot go on.
    // A write fails at once on a connection the server has closed, often
    // before its close is read: what waits to be read tells the two apart.
    void send(const std::vector<uint8_t>& bytes, Clock::time_point until) {
        if (lost() || sendAll(bytes, until) == bytes.size())
            return;
        uint8_t waiting[512];
        const int n = receiveSome(socket_, waiting, sizeof waiting, Clock::now());
        if (n > 0) {
            std::vector<telnet::Command> unanswered;
            const std::size_t had = data_.size();
            decoder_.feed(waiting, static_cast<std::size_t>(n), data_, unanswered);
            heard(data_.data() + had, data_.size() - had);
        }
        if (n < 0 || receiveSome(socket_, waiting, sizeof waiting, Clock::now()) < 0)
            lose("the server closed the connection");
        else
            lose("the server takes no more of our telnet commands");
    }

    void purge(uint8_t what) {
        // The answer is not awaited: it comes back in order before any reply
        // to a later request, and the decoder drops it there.
        if (comPort_ == Agreed::Yes) {
            std::vector<uint8_t> bytes;
            telnet::appendComPort(bytes, telnet::kPurgeData, {what});
            send(bytes, Clock::now() + kConnectLimit);
        }
    }

    // Received bytes: data kept for reads, commands answered by `until`.
    void take(const uint8_t* bytes, std::size_t count, Clock::time_point until) {
        std::vector<telnet::Command> commands;
        const std::size_t had = data_.size();
        const bool followed = decoder_.feed(bytes, count, data_, commands);
        heard(data_.data() + had, data_.size() - had);
        for (const auto& command : commands)
            answer(command, until);
        if (!followed)
            lose("the server sent a telnet subnegotiation of more than " +
                 std::to_string(telnet::kSubnegotiationLimit) + " bytes, which no serial server sends");
    }

    static bool wanted(uint8_t option) {
        return option == telnet::kBinary || option == telnet::kSuppressGoAhead || option == telnet::kComPort;
    }

    // One side of an option (ours for DO and DONT, the server's for WILL
    // and WONT). Telnet's rule against loops: a request that matches what is
    // already agreed or asked is not answered.
    static void agree(std::array<Agreed, 256>& side, const std::array<bool, 256>& asked, uint8_t option, bool on,
                      bool take, uint8_t yes, uint8_t no, std::vector<uint8_t>& reply) {
        if (on && take) {
            if (!asked[option] && side[option] != Agreed::Yes)
                telnet::appendNegotiation(reply, yes, option);
            side[option] = Agreed::Yes;
            return;
        }
        // Declined, or switched off: acknowledged unless it is off already.
        if (on ? side[option] != Agreed::No : side[option] == Agreed::Yes)
            telnet::appendNegotiation(reply, no, option);
        side[option] = Agreed::No;
    }

    void answer(const telnet::Command& command, Clock::time_point until) {
        using namespace telnet;
        std::vector<uint8_t> reply;
        const uint8_t option = command.option;
        switch (command.verb) {
        case kDo:
        case kDont: agree(local_, willSent_, option, command.verb == kDo, wanted(option), kWill, kWont, reply); break;
        case kWill:
        case kWont:
            // The server's echo and the like: nothing for a line of binary frames.
            agree(remote_, doSent_, option, command.verb == kWill, wanted(option) && option != kComPort, kDo, kDont,
                  reply);
            break;
        case kSb:
            if (option == kComPort && !command.value.empty()) {
                const uint8_t code = command.value.front();
                const std::vector<uint8_t> value(command.value.begin() + 1, command.value.end());
                if (code >= kServerReply + kSetBaudRate && code <= kServerReply + kSetStopSize)
                    answers_[code - kServerReply - kSetBaudRate] = value;
                else if (code == kServerReply + kSetControl && value.size() == 1 && flowAnswers_.size() < 2)
                    flowAnswers_.push_back(value[0]);
            }
            break;
        default: break;
        }
        comPort_ = local_[kComPort];
        if (!reply.empty())
            send(reply, until);
    }

    // Takes what arrives until `done` or `until`, whatever keeps coming:
    // false when the connection broke. Data before the line is set answers
    // nothing of ours; only what it says is kept.
    template <typename Done> bool awaitUntil(Done done, Clock::time_point until, bool& timedOut) {
        timedOut = false;
        while (!done()) {
            if (Clock::now() >= until) {
                timedOut = true;
                return true;
            }
            uint8_t bytes[512];
            const int n = receive(bytes, sizeof bytes, until);
            if (n < 0)
                return false;
            if (n == 0) {
                timedOut = true;
                return true;
            }
            take(bytes, static_cast<std::size_t>(n), until);
            data_.clear();
            if (lost())
                return false;
        }
        return true;
    }

    // What the server's answers say differs from the settings; empty when they agree.
    std::string answersDiffer() const;

    telnet::Decoder decoder_;
    std::array<Agreed, 256> local_{};   // what we do, as agreed
    std::array<Agreed, 256> remote_{};  // what the server does, as agreed
    std::array<bool, 256> willSent_{};
    std::array<bool, 256> doSent_{};
    Agreed comPort_ = Agreed::Unknown;
    std::array<std::vector<uint8_t>, 4> answers_;  // the server's answers to SET-BAUDRATE .. SET-STOPSIZE
    std::vector<uint8_t> flowAnswers_;             // its answers to our two SET-CONTROLs, in order
    std::string refusal_;
    bool purgedOnce_ = false;
};

// RFC 2217's codes for parity (1 none .. 5 space) follow our own order.
constexpr uint8_t parityCode(int parity) { return static_cast<uint8_t>(parity + 1); }

// A SET-CONTROL answer of flow control in words: "XON/XOFF", "code 17".
std::string flowName(uint8_t value) {
    static constexpr const char* kNames[] = {"none", "XON/XOFF", "hardware"};
    const int named = value - (telnet::isInboundFlowValue(value) ? 13 : 0);
    return named >= 1 && named <= 3 ? kNames[named - 1] : "code " + std::to_string(value);
}

std::string Rfc2217Port::answersDiffer() const {
    static constexpr const char* kParityNames[] = {"none", "odd", "even", "mark", "space"};
    const SerialSettings asked = settings();
    std::string differ;
    auto add = [&differ](const std::string& what) { differ += (differ.empty() ? "" : ", ") + what; };
    const auto& baud = answers_[0];
    if (baud.size() != 4)
        add("no baud rate");
    else if (const uint32_t got = (uint32_t{baud[0]} << 24) | (uint32_t{baud[1]} << 16) | (uint32_t{baud[2]} << 8) |
                                  baud[3];
             got != static_cast<uint32_t>(asked.baud))
        add(std::to_string(got) + " baud, not " + std::to_string(asked.baud));
    if (answers_[1].size() != 1 || answers_[1][0] != asked.dataBits)
        add(answers_[1].size() == 1
                ? std::to_string(answers_[1][0]) + " data bits, not " + std::to_string(asked.dataBits)
                : "no data size");
    if (answers_[2].size() != 1 || answers_[2][0] != parityCode(asked.parity))
        add(answers_[2].size() == 1 && answers_[2][0] >= 1 && answers_[2][0] <= 5
                ? std::string("parity ") + kParityNames[answers_[2][0] - 1] + ", not " + kParityNames[asked.parity]
                : "no parity");
    if (answers_[3].size() != 1 || answers_[3][0] != asked.stopBits)
        add(answers_[3].size() == 1
                ? std::to_string(answers_[3][0]) + " stop bits, not " + std::to_string(asked.stopBits)
                : "no stop bits");
    // A server with one setting for both ways may answer the inbound request
    // with its outbound-or-both value.
    if (flowAnswers_.size() != 2)
        add("no flow control");
    else {
        if (flowAnswers_[0] != telnet::kFlowNoneOutbound)
            add("flow control " + flowName(flowAnswers_[0]) + ", not none");
        if (flowAnswers_[1] != telnet::kFlowNoneInbound && flowAnswers_[1] != telnet::kFlowNoneOutbound)
            add("inbound flow control " + flowName(flowAnswers_[1]) + ", not none");
    }
    return differ;
}

bool Rfc2217Port::negotiate(std::string& errorText) {
    using namespace telnet;
    const auto until = Clock::now() + kConnectLimit;
    std::vector<uint8_t> request;
    for (const uint8_t option : {kComPort, kBinary, kSuppressGoAhead}) {
        appendNegotiation(request, kWill, option);
        willSent_[option] = true;
    }
    for (const uint8_t option : {kBinary, kSuppressGoAhead}) {
        appendNegotiation(request, kDo, option);
        doSent_[option] = true;
    }
    send(request, until);
    if (lost()) {
        errorText = lostText();
        return false;
    }
    bool timedOut = false;
    const bool alive = awaitUntil(
        [this] {
            return comPort_ != Agreed::Unknown && local_[kBinary] != Agreed::Unknown &&
                   remote_[kBinary] != Agreed::Unknown;
        },
        until, timedOut);
    if (!alive) {
        errorText = lostText();
        return false;
    }
    const bool negotiated = local_[kBinary] != Agreed::Unknown || remote_[kBinary] != Agreed::Unknown;
    if (timedOut && !negotiated) {
        errorText = name_ + ": no telnet negotiation from the server within " + std::to_string(kConnectLimit.count()) +
                    " s (is it an RFC 2217 server? tcp:HOST:PORT is a raw one).";
        return false;
    }
    // A telnet server that lets an option go unanswered does not take it.
    if (local_[kBinary] != Agreed::Yes || remote_[kBinary] != Agreed::Yes) {
        errorText = name_ + ": the server refuses binary transmission, which the drive's frames need.";
        return false;
    }
    if (comPort_ != Agreed::Yes) {
        refusal_ = name_ + (comPort_ == Agreed::No ? ": the server refuses" : ": the server does not answer") +
                   " the COM-port option (RFC 2217): the line keeps the server's settings.";
        return true;
    }
    const SerialSettings line = settings();
    const auto baud = static_cast<uint32_t>(line.baud);
    std::vector<uint8_t> set;
    appendComPort(set, kSetBaudRate,
                  {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16), static_cast<uint8_t>(baud >> 8),
                   static_cast<uint8_t>(baud)});
    appendComPort(set, kSetDataSize, {static_cast<uint8_t>(line.dataBits)});
    appendComPort(set, kSetParity, {parityCode(line.parity)});
    appendComPort(set, kSetStopSize, {static_cast<uint8_t>(line.stopBits)});
    appendComPort(set, kSetControl, {kFlowNoneOutbound});
    appendComPort(set, kSetControl, {kFlowNoneInbound});
    send(set, until);
    const bool answered = awaitUntil(
        [this] {
            for (const auto& got : answers_)
                if (got.empty())
                    return false;
            return flowAnswers_.size() == 2;
        },
        until, timedOut);
    if (!answered) {
        errorText = lostText();
        return false;
    }
    if (const std::string differ = answersDiffer(); !differ.empty())
        refusal_ = name_ + ": the server did not set the line as asked (it answers " + differ + ").";
    return true;
}

}  // namespace

std::string networkPortName(NetworkKind kind, const std::string& host, int port) {
    const std::string address = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(kind == NetworkKind::Rfc2217 ? "rfc2217:" : "tcp:") + address + ":" + std::to_string(port);
}

std::unique_ptr<SerialPort> openNetworkPort(NetworkKind kind, const std::string& host, int port,
                                            const SerialSettings& settings, std::string& errorText) {
    const std::string name = networkPortName(kind, host, port);
    if (!lineSettingsValid(settings)) {
        errorText = unsupportedSettingsText(name, settings);
        return nullptr;
    }
    Clock::duration roundTrip{};
    const SocketHandle socket = connectSocket(host, port, name, roundTrip, errorText);
    if (socket == kNoSocket)
        return nullptr;
    if (kind == NetworkKind::Tcp)
        return withAdapterEcho(std::make_unique<TcpPort>(socket, settings, name, "raw TCP server", roundTrip),
                               settings);
    auto rfc2217 = std::make_unique<Rfc2217Port>(socket, settings, name, "RFC 2217 server", roundTrip);
    if (!rfc2217->negotiate(errorText))
        return nullptr;
    return withAdapterEcho(std::move(rfc2217), settings);
}

}  // namespace dravolt
