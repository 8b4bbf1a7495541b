// Drives behind a serial server on the network: dravolt through Debian's
// ser2net (a server none of us wrote) on loopback, an RFC 2217 and a raw TCP
// accepter each in front of its own simulator pty (ser2net keeps a device
// for a moment after a connection ends, so two accepters never share one).

#include "tests/support/CliRun.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimProcess.h"

#include <QtTest>

#include <memory>

namespace {

// One drive behind one accepter.
struct ServedDrive {
    SimProcess sim;
    std::unique_ptr<Ser2net> server;
    ServedDrive(Ser2net::Kind kind, const QStringList& simArgs, const std::string& address = "127.0.0.1")
        : sim(simArgs) {
        if (sim.isReady())
            server = std::make_unique<Ser2net>(std::vector<Ser2net::Accepter>{{kind, sim.device(), address}});
    }
    bool ready() const { return sim.isReady() && server && server->isReady(); }
    QString why() const { return !sim.isReady() ? sim.errorText() : server ? server->errorText() : QString(); }
    QString port() const { return server->portName(0); }
};

}  // namespace

class NetworkPortsTest : public QObject {
    Q_OBJECT
private slots:
    void read_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217) << "127.0.0.1" << QStringList{};
        QTest::newRow("raw TCP") << int(Ser2net::Tcp) << "127.0.0.1" << QStringList{};
        QTest::newRow("RFC 2217 on IPv6") << int(Ser2net::Rfc2217) << "::1" << QStringList{};
        QTest::newRow("RFC 2217, timed line") << int(Ser2net::Rfc2217) << "127.0.0.1" << QStringList{"--wire"};
        QTest::newRow("raw TCP, timed line") << int(Ser2net::Tcp) << "127.0.0.1" << QStringList{"--wire"};
    }
    void read() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QStringList, simArgs);
        ServedDrive drive(Ser2net::Kind(kind), simArgs, address.toStdString());
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("set 94 104"), QString("ok"));
        QCOMPARE(drive.sim.command("set 95 0xFFFF"), QString("ok"));
        CliResult run = runDravolt({"--port", drive.port(), "-v", "read", "94", "2"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, (QStringList{"94 104", "95 65535"}));
        // -v names the connection and its round trip.
        QVERIFY2(QRegularExpression(QRegularExpression::escape(drive.port()) + " \\((RFC 2217|raw TCP) server\\), "
                                    "round trip [0-9]+\\.[0-9] ms")
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.err));
    }

    // Each ends at once with one line and the port's exit code.
    void noServer_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused") << "rfc2217:127.0.0.1:PORT" << ": connection refused";
        QTest::newRow("refused, raw TCP, IPv6") << "tcp:[::1]:PORT" << ": connection refused";
        QTest::newRow("unknown host") << "rfc2217:no-such-host.invalid:7000" << ": unknown host no-such-host.invalid";
        QTest::newRow("no port number") << "tcp:127.0.0.1" << "A serial server is named tcp:HOST:PORT";
        QTest::newRow("port out of range") << "rfc2217:127.0.0.1:70000" << "A serial server is named rfc2217:";
    }
    void noServer() {
        QFETCH(QString, port);
        QFETCH(QString, line);
        // A port nothing listens on: one ser2net had, ended.
        int freePort = 0;
        {
            SimProcess sim;
            QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
            Ser2net gone({{Ser2net::Tcp, sim.device(), port.contains("[::1]") ? "::1" : "127.0.0.1"}});
            QVERIFY2(gone.isReady(), qPrintable(gone.errorText()));
            freePort = gone.port(0);
        }
        port.replace("PORT", QString::number(freePort));
        CliResult run = runDravolt({"--port", port, "read", "94"});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.trimmed().count('\n'), 0);
        QVERIFY2(run.err.contains(line), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(NetworkPortsTest)
#include "test_network_ports.moc"
