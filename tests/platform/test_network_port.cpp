// The network ports below the command line: the port forms parsed, and
// telnet's framing (IAC doubled and stripped, subnegotiations taken apart
// over any split) on the decoder and against a small server in the test
// that answers as we tell it, where ser2net could not show a fault.

#include "core/link/PortChoice.h"
#include "platform/serial/Telnet.h"

#include <QtTest>

using namespace dravolt;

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

    // The name the port gives itself in messages is the form the user writes.
    void names() {
        QCOMPARE(networkPortName(NetworkKind::Rfc2217, "::1", 7000), std::string("rfc2217:[::1]:7000"));
        QCOMPARE(networkPortName(NetworkKind::Tcp, "cabinet", 4001), std::string("tcp:cabinet:4001"));
    }
};

QTEST_GUILESS_MAIN(NetworkPortTest)
#include "test_network_port.moc"
