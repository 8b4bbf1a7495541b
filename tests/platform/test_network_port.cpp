// The network ports below the command line: the port forms parsed, and
// telnet's framing (IAC doubled and stripped, subnegotiations taken apart
// over any split) on the decoder and against a small server in the test
// that answers as we tell it, where ser2net could not show a fault.

#include "core/link/PortChoice.h"
#include "platform/serial/NetworkPort.h"
#include "platform/serial/Telnet.h"

#include <QtTest>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace dravolt;
using dravolt::telnet::Decoder;

namespace {

// A server in the test, on loopback: the other end of one connection,
// following its Answer. It decodes what it receives with its own decoder
// only after the decoder's own test.
class ScriptedServer {
public:
    enum Answer { Accept, RefuseComPort, OtherBaud, CloseAfterRequest };

    explicit ScriptedServer(Answer answer) : answer_(answer) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listen_, 1) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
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
            // The four settings, each answered with the value in force.
            if (!receiveUntil(fd, [this] { return settings_.size() >= 4; })) {
                ::close(fd);
                return;
            }
            out.clear();
            for (const auto& asked : settings_) {
                std::vector<uint8_t> value(asked.begin() + 1, asked.end());
                if (asked[0] == kSetBaudRate && answer_ == OtherBaud)
                    value = {0x00, 0x00, 0x25, 0x80};  // 9600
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

}  // namespace

class NetworkPortTest : public QObject {
    Q_OBJECT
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

    // The name the port gives itself in messages is the form the user writes.
    void names() {
        QCOMPARE(networkPortName(NetworkKind::Rfc2217, "::1", 7000), std::string("rfc2217:[::1]:7000"));
        QCOMPARE(networkPortName(NetworkKind::Tcp, "cabinet", 4001), std::string("tcp:cabinet:4001"));
    }
};

QTEST_GUILESS_MAIN(NetworkPortTest)
#include "test_network_port.moc"
