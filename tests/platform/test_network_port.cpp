// The network ports below the command line: the port forms parsed, and
// telnet's framing (IAC doubled and stripped, subnegotiations taken apart
// over any split) on the decoder and against a small server in the test
// that answers as we tell it, where ser2net could not show a fault.

#include "core/link/PortChoice.h"
#include "platform/ResultWithin.h"
#include "platform/serial/NetSocket.h"
#include "platform/serial/NetworkPort.h"
#include "platform/serial/ServerText.h"
#include "platform/serial/Telnet.h"
#include "tests/support/CliRun.h"

#include <QtTest>

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace dravolt;
using dravolt::telnet::Decoder;

namespace {

// A listening socket on a free loopback port, into `socket`: its port, 0 when
// none could be had.
int listenOnLoopback(int& socket) {
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket, 1) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A server in the test, on loopback: the other end of one connection,
// following its Answer. It decodes what it receives with its own decoder
// only after the decoder's own test.
class ScriptedServer {
public:
    enum Answer { Accept, RefuseComPort, OtherBaud, KeepsXonXoff, OneFlowSetting, CloseAfterRequest };

    explicit ScriptedServer(Answer answer) : answer_(answer) {
        port_ = listenOnLoopback(listen_);
        if (port_ != 0)
            thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        finish();
        ::close(listen_);
    }
    void finish() {
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }
    // The data the client sent, decoded, and its bytes on the wire up to the
    // end of the data (its negotiation first).
    const std::vector<uint8_t>& dataSeen() const { return data_; }
    const std::vector<uint8_t>& rawSeen() const { return raw_; }
    bool sawDontEcho() const { return dontEcho_; }

private:
    static constexpr int kGuardMs = 10000;           // a guard against a hang, never a time limit
    static constexpr std::size_t kRequestBytes = 7;  // the data the test sends

    // Receives and decodes until `done` or the client ends; false when it ended.
    template <typename Done> bool receiveUntil(int fd, Done done) {
        while (!done()) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, kGuardMs) <= 0)
                return false;
            uint8_t bytes[256];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                return false;
            // The wire up to the whole request (nothing follows it before the reply).
            if (data_.size() < kRequestBytes)
                raw_.insert(raw_.end(), bytes, bytes + n);
            std::vector<telnet::Command> commands;
            decoder_.feed(bytes, std::size_t(n), data_, commands);
            for (const auto& command : commands) {
                if (command.verb == telnet::kSb && command.option == telnet::kComPort && !command.value.empty())
                    settings_.push_back(command.value);
                if (command.verb == telnet::kDont && command.option == 1)
                    dontEcho_ = true;
                if (command.verb == telnet::kWill && command.option == telnet::kComPort)
                    willComPort_ = true;
            }
        }
        return true;
    }

    void sendAll(int fd, const std::vector<uint8_t>& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    void run() {
        using namespace telnet;
        pollfd pfd{listen_, POLLIN, 0};
        if (::poll(&pfd, 1, kGuardMs) <= 0)
            return;
        const int fd = ::accept(listen_, nullptr, nullptr);
        std::vector<uint8_t> out;
        appendNegotiation(out, answer_ == RefuseComPort ? kDont : kDo, kComPort);
        appendNegotiation(out, kDo, kBinary);
        appendNegotiation(out, kWill, kBinary);
        appendNegotiation(out, kWill, kSuppressGoAhead);
        sendAll(fd, out);
        if (!receiveUntil(fd, [this] { return willComPort_; })) {
            ::close(fd);
            return;
        }
        if (answer_ != RefuseComPort) {
            // The four settings and the two of flow control, each answered with the value in force.
            if (!receiveUntil(fd, [this] { return settings_.size() >= 6; })) {
                ::close(fd);
                return;
            }
            out.clear();
            for (const auto& asked : settings_) {
                std::vector<uint8_t> value(asked.begin() + 1, asked.end());
                if (asked[0] == kSetBaudRate && answer_ == OtherBaud)
                    value = {0x00, 0x00, 0x25, 0x80};  // 9600
                if (asked[0] == kSetControl && answer_ == KeepsXonXoff)
                    value = {uint8_t(isInboundFlowValue(value[0]) ? 15 : 2)};  // XON/XOFF, inbound and outbound
                if (asked[0] == kSetControl && answer_ == OneFlowSetting)
                    value = {kFlowNoneOutbound};  // none, for both ways
                appendComPort(out, uint8_t(asked[0] + kServerReply), value);
            }
            sendAll(fd, out);
        }
        if (answer_ == CloseAfterRequest) {
            receiveUntil(fd, [this] { return !data_.empty(); });
            ::close(fd);
            return;
        }
        if (!receiveUntil(fd, [this] { return data_.size() >= kRequestBytes; })) {
            ::close(fd);
            return;
        }
        // The request back, reversed, in pieces between a modem-state
        // notice, a NOP and an offer to echo that the client must decline.
        std::vector<uint8_t> reply(data_.rbegin(), data_.rend());
        out.clear();
        appendData(out, reply.data(), 3);
        appendComPort(out, 107, {0x00});
        out.insert(out.end(), {kIac, 241});
        appendNegotiation(out, kWill, 1);
        appendData(out, reply.data() + 3, reply.size() - 3);
        for (std::size_t at = 0; at < out.size(); at += 2) {
            sendAll(fd, std::vector<uint8_t>(out.begin() + long(at), out.begin() + long(std::min(at + 2, out.size()))));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Until the client ends the connection.
        receiveUntil(fd, [] { return false; });
        ::close(fd);
    }

    Answer answer_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    Decoder decoder_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> raw_;
    std::vector<std::vector<uint8_t>> settings_;
    bool dontEcho_ = false;
    bool willComPort_ = false;
};

// A hostile server in the test, on loopback: one connection, one Script.
// Its floods end when the client has gone, after kFloodBytes, or after
// kFloodGuard, whichever comes first.
class HostileServer {
public:
    enum Script {
        SubnegotiationAtOnce,  // an IAC SB that never ends, flooded, before any negotiation
        DataAtOnce,            // far more data than a reply instead of a negotiation, then silence
        DataAfterNegotiation,  // the line set, then data flooded
        OptionsAfterRequest,   // the line set, then offers the client declined, without end
        SubnegotiationAfterRequest,
        LongTextAfterNegotiation,  // the line set, then far more than a line of text, and the end
        FarewellAtOnce,            // raw TCP: a reason and the end, at once
        LongFarewellAtOnce,
    };
    static constexpr std::size_t kRequestBytes = 8;  // what the client sends before the server turns on it
    static constexpr std::size_t kFloodBytes = std::size_t(256) << 20;
    static constexpr std::size_t kDataBytes = std::size_t(64) << 20;
    static constexpr std::chrono::seconds kFloodGuard{10};

    explicit HostileServer(Script script) : script_(script) {
        port_ = listenOnLoopback(listen_);
        if (port_ != 0)
            thread_ = std::thread([this] { run(); });
    }
    ~HostileServer() {
        if (thread_.joinable())
            thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }

private:
    static constexpr int kGuardMs = 10000;  // a guard against a hang, never a time limit

    static bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, kGuardMs) <= 0)
                return false;
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    // `unit` again and again until the client goes, or a bound.
    static void flood(int fd, const std::vector<uint8_t>& unit, std::size_t bytes = kFloodBytes) {
        std::vector<uint8_t> chunk;
        while (chunk.size() < 65536)
            chunk.insert(chunk.end(), unit.begin(), unit.end());
        const auto end = std::chrono::steady_clock::now() + kFloodGuard;
        for (std::size_t sent = 0; sent < bytes && std::chrono::steady_clock::now() < end; sent += chunk.size())
            if (!sendAll(fd, chunk))
                return;
    }

    // Receives until `done` or the client ends; false when it ended.
    template <typename Done> bool receiveUntil(int fd, Done done) {
        while (!done()) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, kGuardMs) <= 0)
                return false;
            uint8_t bytes[256];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                return false;
            std::vector<telnet::Command> commands;
            decoder_.feed(bytes, std::size_t(n), data_, commands);
            for (const auto& command : commands)
                if (command.verb == telnet::kSb && command.option == telnet::kComPort && !command.value.empty())
                    settings_.push_back(command.value);
        }
        return true;
    }

    // A sound server's start: the options agreed, the line set as asked.
    bool negotiate(int fd) {
        using namespace telnet;
        std::vector<uint8_t> out;
        appendNegotiation(out, kDo, kComPort);
        appendNegotiation(out, kDo, kBinary);
        appendNegotiation(out, kWill, kBinary);
        appendNegotiation(out, kWill, kSuppressGoAhead);
        if (!sendAll(fd, out) || !receiveUntil(fd, [this] { return settings_.size() >= 6; }))
            return false;
        out.clear();
        for (const auto& asked : settings_)
            appendComPort(out, uint8_t(asked[0] + kServerReply), std::vector<uint8_t>(asked.begin() + 1, asked.end()));
        return sendAll(fd, out);
    }

    void run() {
        using namespace telnet;
        pollfd pfd{listen_, POLLIN, 0};
        if (::poll(&pfd, 1, kGuardMs) <= 0)
            return;
        const int fd = ::accept(listen_, nullptr, nullptr);
        const std::vector<uint8_t> unterminated{kIac, kSb, kComPort, 101};
        const auto text = [](const std::string& words) { return std::vector<uint8_t>(words.begin(), words.end()); };
        switch (script_) {
        case SubnegotiationAtOnce:
            if (sendAll(fd, unterminated))
                flood(fd, {'A'});
            break;
        case DataAtOnce:
            flood(fd, {0x55}, kDataBytes);
            receiveUntil(fd, [] { return false; });
            break;
        case DataAfterNegotiation:
            if (negotiate(fd))
                flood(fd, {0x55});
            break;
        case FarewellAtOnce: sendAll(fd, text("Port's device already in use\r\n")); break;
        case LongFarewellAtOnce: sendAll(fd, text(std::string(100000, 'x') + "\r\n")); break;
        case LongTextAfterNegotiation:
            if (negotiate(fd))
                sendAll(fd, text(std::string(100000, 'x')));
            break;
        default:
            if (!negotiate(fd) || !receiveUntil(fd, [this] { return data_.size() >= kRequestBytes; }))
                break;
            if (script_ == OptionsAfterRequest)
                flood(fd, {kIac, kWill, 200});
            else if (script_ == SubnegotiationAfterRequest && sendAll(fd, unterminated))
                flood(fd, {'A'});
            break;
        }
        ::close(fd);
    }

    Script script_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    Decoder decoder_;
    std::vector<uint8_t> data_;
    std::vector<std::vector<uint8_t>> settings_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The most memory this process has held, in kB.
long peakMemoryKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

class NetworkPortTest : public QObject {
    Q_OBJECT
    static constexpr double kTimeout = 0.3;            // the port's time-out in the hostile servers' reads
    static constexpr double kMargin = 1.0;             // for a loaded machine
    static constexpr long kMemoryBoundKb = 32 * 1024;  // a flood is 64 MB or more

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");  // 0: none valid, openPort says so
        QTest::newRow("raw TCP") << "tcp:192.168.1.20:4001" << int(NetworkKind::Tcp) << "192.168.1.20" << 4001;
        QTest::newRow("RFC 2217 by name")
            << " rfc2217:cabinet-7.local:7000 " << int(NetworkKind::Rfc2217) << "cabinet-7.local" << 7000;
        QTest::newRow("IPv6 in brackets") << "rfc2217:[::1]:7000" << int(NetworkKind::Rfc2217) << "::1" << 7000;
        QTest::newRow("IPv6 with a zone") << "tcp:[fe80::1%eth0]:502" << int(NetworkKind::Tcp) << "fe80::1%eth0" << 502;
        QTest::newRow("prefix in capitals")
            << "RFC2217:10.0.0.5:2001" << int(NetworkKind::Rfc2217) << "10.0.0.5" << 2001;
        QTest::newRow("no port") << "tcp:10.0.0.5" << int(NetworkKind::Tcp) << "10.0.0.5" << 0;
        QTest::newRow("empty port") << "tcp:10.0.0.5:" << int(NetworkKind::Tcp) << "10.0.0.5" << 0;
        QTest::newRow("port 0") << "tcp:10.0.0.5:0" << int(NetworkKind::Tcp) << "10.0.0.5" << 0;
        QTest::newRow("port too large") << "tcp:10.0.0.5:65536" << int(NetworkKind::Tcp) << "10.0.0.5" << 0;
        QTest::newRow("port not a number") << "tcp:10.0.0.5:70x" << int(NetworkKind::Tcp) << "10.0.0.5" << 0;
        QTest::newRow("bracket not closed") << "rfc2217:[::1:7000" << int(NetworkKind::Rfc2217) << "::1:7000" << 0;
        QTest::newRow("a device path is no server") << "/dev/tcp:1" << int(NetworkKind::None) << "" << 0;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        const PortChoice choice = parsePortChoice(text.toStdString());
        QCOMPARE(int(choice.network), kind);
        QCOMPARE(QString::fromStdString(choice.host), host);
        QCOMPARE(choice.tcpPort, port);
        QVERIFY(choice.valid());
        if (kind != int(NetworkKind::None)) {
            QCOMPARE(choice.number, 0);
            QVERIFY(choice.device.empty());
        }
        if (kind != int(NetworkKind::None) && port == 0) {
            std::string error;
            QVERIFY(!openPort(choice, SerialSettings{}, error));
            QVERIFY2(QString::fromStdString(error).contains(":HOST:PORT"), error.c_str());
        }
    }
    // The decoder takes any split of the stream: data with doubled IACs,
    // negotiations and a subnegotiation whose value holds a doubled IAC.
    void decoder_data() {
        QTest::addColumn<int>("chunk");  // bytes per feed
        QTest::newRow("whole") << 1000;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("in threes") << 3;
    }
    void decoder() {
        QFETCH(int, chunk);
        using namespace telnet;
        const std::vector<uint8_t> stream{0x01, kIac,          kIac, 0x02, kIac, kDo,   kComPort, 0x03, kIac,
                                          kSb,  kComPort,      101,  0x00, 0x00, kIac,  kIac,     kIac, kSe,
                                          kIac, 241 /* NOP */, 0x0D, 0x00, kIac, kWill, kBinary,  kIac, kIac};
        Decoder decoder;
        std::vector<uint8_t> data;
        std::vector<Command> commands;
        for (std::size_t at = 0; at < stream.size(); at += std::size_t(chunk))
            decoder.feed(stream.data() + at, std::min(std::size_t(chunk), stream.size() - at), data, commands);
        QCOMPARE(data, (std::vector<uint8_t>{0x01, 0xFF, 0x02, 0x03, 0x0D, 0x00, 0xFF}));
        QCOMPARE(commands.size(), std::size_t(3));
        QCOMPARE(int(commands[0].verb), int(kDo));
        QCOMPARE(int(commands[0].option), int(kComPort));
        QCOMPARE(int(commands[1].verb), int(kSb));
        QCOMPARE(commands[1].value, (std::vector<uint8_t>{101, 0x00, 0x00, 0xFF}));
        QCOMPARE(int(commands[2].verb), int(kWill));
        QCOMPARE(int(commands[2].option), int(kBinary));
    }

    void encoder() {
        using namespace telnet;
        std::vector<uint8_t> out;
        const uint8_t data[] = {0xFF, 0x10, 0xFF, 0xFF};
        appendData(out, data, sizeof data);
        QCOMPARE(out, (std::vector<uint8_t>{0xFF, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}));
        out.clear();
        // 0x0000FFFF baud: the value's IAC is doubled too.
        appendComPort(out, kSetBaudRate, {0x00, 0x00, 0xFF, 0xFF});
        QCOMPARE(out, (std::vector<uint8_t>{kIac, kSb, kComPort, kSetBaudRate, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, kIac,
                                            kSe}));
    }

    // The port against a small server that answers as each row says: the
    // negotiation's outcome, the line settings confirmed or not, the data
    // both ways with every 0xFF doubled on the wire and none in the reads.
    void rfc2217Server_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("lineControl");
        QTest::addColumn<QString>("notice");
        QTest::newRow("accepted") << int(ScriptedServer::Accept) << int(LineControl::Set) << "";
        QTest::newRow("COM-port option refused")
            << int(ScriptedServer::RefuseComPort) << int(LineControl::Refused) << "refuses the COM-port option";
        QTest::newRow("another baud rate answered")
            << int(ScriptedServer::OtherBaud) << int(LineControl::Refused) << "it answers 9600 baud, not 19200";
        QTest::newRow("flow control kept at XON/XOFF")
            << int(ScriptedServer::KeepsXonXoff) << int(LineControl::Refused)
            << "it answers flow control XON/XOFF, not none, inbound flow control XON/XOFF, not none";
        QTest::newRow("one flow control setting for both ways")
            << int(ScriptedServer::OneFlowSetting) << int(LineControl::Set) << "";
    }
    void rfc2217Server() {
        QFETCH(int, answer);
        QFETCH(int, lineControl);
        QFETCH(QString, notice);
        ScriptedServer server{ScriptedServer::Answer(answer)};
        QVERIFY(server.port() > 0);
        SerialSettings settings;
        settings.baud = 19200;
        std::string error;
        auto port = openNetworkPort(NetworkKind::Rfc2217, "127.0.0.1", server.port(), settings, error);
        QVERIFY2(port, error.c_str());
        QCOMPARE(int(port->lineControl()), lineControl);
        QVERIFY2(QString::fromStdString(port->notice()).contains(notice), port->notice().c_str());
        QVERIFY(notice.isEmpty() == port->notice().empty());

        port->setTimeout(5.0);
        const std::vector<uint8_t> request{0x01, 0xFF, 0x03, 0xFF, 0xFF, 0x0D, 0x0A};
        QCOMPARE(port->write(request.data(), request.size()), int(request.size()));
        // The server sends the request back, reversed, between commands of its own.
        std::vector<uint8_t> reply(request.size());
        QCOMPARE(port->read(reply.data(), reply.size()), int(reply.size()));
        QCOMPARE(reply, std::vector<uint8_t>(request.rbegin(), request.rend()));
        port.reset();
        server.finish();
        QCOMPARE(server.dataSeen(), request);
        // On the wire, each 0xFF of the data went twice.
        const std::vector<uint8_t> framed{0x01, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x0A};
        const std::vector<uint8_t>& raw = server.rawSeen();
        QVERIFY(raw.size() >= framed.size());
        QCOMPARE(std::vector<uint8_t>(raw.end() - long(framed.size()), raw.end()), framed);
        QVERIFY(server.sawDontEcho());
    }

    // A server that goes away mid-transfer: the read ends at once with the
    // port's error, not after the time-out.
    void serverGoneMidRead() {
        ScriptedServer server(ScriptedServer::CloseAfterRequest);
        std::string error;
        auto port = openNetworkPort(NetworkKind::Rfc2217, "127.0.0.1", server.port(), SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(30.0);
        const uint8_t request[] = {0x01, 0x03};
        QCOMPARE(port->write(request, sizeof request), 2);
        uint8_t reply[8];
        const auto start = std::chrono::steady_clock::now();
        QVERIFY(port->read(reply, sizeof reply) < 0);
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(30));
    }

    // The round trip measured at the connection is added to the time-out
    // the port keeps, and is not in what it reports back.
    void roundTripInTheTimeout() {
        ScriptedServer server(ScriptedServer::Accept);
        std::string error;
        auto port = openNetworkPort(NetworkKind::Tcp, "127.0.0.1", server.port(), SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(0.25);
        QCOMPARE(port->timeoutSeconds(), 0.25);
        QVERIFY(QString::fromStdString(port->connectionText()).contains(QRegularExpression("round trip [0-9.]+ ms$")));
        QCOMPARE(int(port->lineControl()), int(LineControl::ServerFixed));
    }

    // A server whose queue of connections is full lets a new one wait
    // unanswered: the connection gives up after its limit, with one line.
    void connectTimesOut() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        const int port = ntohs(address.sin_port);
        // Fill the queue: connections the server never accepts.
        std::vector<int> waiting;
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), size);
            waiting.push_back(fd);
        }
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        auto opened = openNetworkPort(NetworkKind::Tcp, "127.0.0.1", port, SerialSettings{}, error);
        const auto took = std::chrono::steady_clock::now() - start;
        for (const int fd : waiting)
            ::close(fd);
        ::close(listener);
        QVERIFY(!opened);
        QCOMPARE(QString::fromStdString(error),
                 QString("tcp:127.0.0.1:%1: no answer from the server within 3 s.").arg(port));
        QVERIFY(took >= std::chrono::seconds(3));
    }

    // A subnegotiation is kept up to its bound and no further: the decoder
    // says the stream is lost and takes nothing more.
    void decoderBound_data() {
        QTest::addColumn<int>("valueBytes");
        QTest::addColumn<bool>("ended");  // IAC SE after the value
        QTest::addColumn<bool>("followed");
        QTest::newRow("at the bound") << int(telnet::kSubnegotiationLimit) << true << true;
        QTest::newRow("past the bound, ended") << int(telnet::kSubnegotiationLimit) + 1 << true << false;
        QTest::newRow("never ended") << 100000 << false << false;
    }
    void decoderBound() {
        QFETCH(int, valueBytes);
        QFETCH(bool, ended);
        QFETCH(bool, followed);
        using namespace telnet;
        std::vector<uint8_t> stream{kIac, kSb, kComPort};
        stream.insert(stream.end(), std::size_t(valueBytes), 'A');
        if (ended)
            stream.insert(stream.end(), {kIac, kSe});
        stream.push_back(0x42);
        Decoder decoder;
        std::vector<uint8_t> data;
        std::vector<Command> commands;
        QCOMPARE(decoder.feed(stream.data(), stream.size(), data, commands), followed);
        QCOMPARE(commands.size(), std::size_t(followed ? 1 : 0));
        QCOMPARE(data, followed ? std::vector<uint8_t>{0x42} : std::vector<uint8_t>{});
        const uint8_t more[] = {0x43};
        QCOMPARE(decoder.feed(more, sizeof more, data, commands), followed);
    }

    // A server that floods, never ends a command or says more than a line
    // cannot hold the port past its own deadline, nor make it keep what it
    // sends: the connection, the flush or the read ends within its deadline
    // (a margin for a loaded machine), memory stays where it was, and what
    // went wrong is said in one line.
    void hostileServer_data() {
        QTest::addColumn<int>("script");
        QTest::addColumn<int>("kind");
        // What the port does: open; flush; read (after a flush and a request);
        // read to the end (what came taken as replies, read after read).
        QTest::addColumn<QString>("step");
        QTest::addColumn<double>("deadline");  // the step's own, in seconds
        QTest::addColumn<int>("result");       // of the read: bytes, or -1
        QTest::addColumn<QString>("said");     // in the open's error or the port's lostText()
        const int rfc2217 = int(NetworkKind::Rfc2217);
        const int tcp = int(NetworkKind::Tcp);
        const double connect = double(kConnectLimit.count());
        const QString overlong = "the server sent a telnet subnegotiation of more than 256 bytes";
        QTest::newRow("unterminated subnegotiation at once")
            << int(HostileServer::SubnegotiationAtOnce) << rfc2217 << "open" << connect << 0 << overlong;
        QTest::newRow("data instead of a negotiation")
            << int(HostileServer::DataAtOnce) << rfc2217 << "open" << connect << 0 << "no telnet negotiation";
        QTest::newRow("data flood at a flush")
            << int(HostileServer::DataAfterNegotiation) << rfc2217 << "flush" << kTimeout << 0 << "";
        QTest::newRow("option flood during a read")
            << int(HostileServer::OptionsAfterRequest) << rfc2217 << "read" << kTimeout << 0 << "";
        QTest::newRow("unterminated subnegotiation during a read")
            << int(HostileServer::SubnegotiationAfterRequest) << rfc2217 << "read" << kTimeout << -1 << overlong;
        QTest::newRow("closing text past a line")
            << int(HostileServer::LongTextAfterNegotiation) << rfc2217 << "read to the end" << kTimeout << -1
            << "the server closed the connection (it says: " + QString(ServerText::kLineLimit, 'x') + " ... and ";
        QTest::newRow("raw TCP closing text")
            << int(HostileServer::FarewellAtOnce) << tcp << "read to the end" << kTimeout << -1
            << "the server closed the connection (it says: Port's device already in use).";
        QTest::newRow("raw TCP closing text past a line")
            << int(HostileServer::LongFarewellAtOnce) << tcp << "read to the end" << kTimeout << -1 << " more bytes).";
    }
    void hostileServer() {
        QFETCH(int, script);
        QFETCH(int, kind);
        QFETCH(QString, step);
        QFETCH(double, deadline);
        QFETCH(int, result);
        QFETCH(QString, said);
        const long memoryBefore = peakMemoryKb();
        QVERIFY(memoryBefore > 0);
        HostileServer server{HostileServer::Script(script)};
        QVERIFY(server.port() > 0);
        const QString name = QString::fromStdString(networkPortName(NetworkKind(kind), "127.0.0.1", server.port()));
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        auto port = openNetworkPort(NetworkKind(kind), "127.0.0.1", server.port(), SerialSettings{}, error);
        std::string lost;
        if (step == "open") {
            QVERIFY(!port);
            lost = error;
        } else {
            QVERIFY2(port, error.c_str());
            port->setTimeout(kTimeout);
            port->flushInput();
            if (step.startsWith("read")) {
                // A server that has gone may be seen at the write already.
                const std::vector<uint8_t> request(HostileServer::kRequestBytes, 0x11);
                int got = port->write(request.data(), request.size());
                uint8_t reply[8];
                if (got >= 0)
                    got = port->read(reply, sizeof reply);
                for (int reads = 0; step == "read to the end" && got > 0 && reads < 100000; ++reads)
                    got = port->read(reply, sizeof reply);
                QCOMPARE(got, result);
            }
            lost = port->lostText();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QVERIFY2(took < deadline + kMargin, qPrintable(QString("%1 s").arg(took)));
        if (said.isEmpty()) {
            QVERIFY2(lost.empty(), lost.c_str());
        } else {
            QVERIFY2(QString::fromStdString(lost).startsWith(name + ": "), lost.c_str());
            QVERIFY2(QString::fromStdString(lost).contains(said), lost.c_str());
        }
        QVERIFY2(lost.size() < 300, lost.c_str());
        port.reset();
        // AddressSanitizer holds freed blocks back for a while, so the peak
        // says nothing there; the plain build checks the bound.
        if (!kSanitized)
            QVERIFY(peakMemoryKb() - memoryBefore < kMemoryBoundKb);
    }

    // A server that keeps its line at XON/XOFF is said once, at the link's
    // start, however often the run asks the drive again.
    void flowRefusalSaidOnce() {
        ScriptedServer server(ScriptedServer::KeepsXonXoff);
        QVERIFY(server.port() > 0);
        CliResult run = runDravolt(
            {"--port", QString("rfc2217:127.0.0.1:%1").arg(server.port()), "--retries", "2", "read", "27"});
        QVERIFY2(run.exitCode != 0, qPrintable(run.err));
        QCOMPARE(run.err.count("flow control XON/XOFF, not none, inbound flow control XON/XOFF, not none"), 1);
    }

    // The name's lookup counts within the connection's limit: a lookup that
    // does not end (a name server that never answers) is left at the
    // deadline. The system's resolver cannot be made slow here without
    // changing the machine's own configuration, so the wait that bounds it is
    // shown with work that blocks until the test lets it go.
    void lookupWithinDeadline() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        const auto deadline = std::chrono::milliseconds(200);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<int> blocked = resultWithin(
            [released] {
                released.wait();
                return 1;
            },
            start + deadline);
        const auto took = std::chrono::steady_clock::now() - start;
        release.set_value();
        QVERIFY(!blocked);
        QVERIFY(took >= deadline);
        QVERIFY(took < deadline + std::chrono::duration<double>(kMargin));
        const std::optional<std::string> done = resultWithin([] { return std::string("found"); },
                                                             std::chrono::steady_clock::now() +
                                                                 std::chrono::seconds(10));
        QCOMPARE(done, std::optional<std::string>("found"));
    }

    // The name the port gives itself in messages is the form the user writes.
    void names() {
        QCOMPARE(networkPortName(NetworkKind::Rfc2217, "::1", 7000), std::string("rfc2217:[::1]:7000"));
        QCOMPARE(networkPortName(NetworkKind::Tcp, "cabinet", 4001), std::string("tcp:cabinet:4001"));
    }
};

QTEST_GUILESS_MAIN(NetworkPortTest)
#include "test_network_port.moc"
