// The Modbus master against dravolt-sim over a real pty: every result code
// from the simulator's fault switches, wrong slave, a late reply spoiling the
// next transaction, and a port that goes away.

#include "core/modbus/Modbus.h"
#include "tests/support/SimProcess.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace dravolt;

namespace {
constexpr double kTimeout = 0.1;  // the configurator's default ComTimeOut

// A master on the simulator's pty, time-out as the configurator sets it.
struct Link {
    RecordingConsole console;
    SleepDelay delay;
    ModbusMaster master{console, delay};
    std::string error;

    bool open(const std::string& device) {
        auto port = openSerialPort(device, SerialSettings{}, error);
        if (!port)
            return false;
        port->setTimeout(kTimeout);
        master.openLink(std::move(port), 0);
        return true;
    }
};
}  // namespace

class ModbusSim : public QObject {
    Q_OBJECT
private slots:
    void results_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("result");
        const QStringList none;
        QTest::newRow("0 read") << none << false << 1 << 20 << 0;
        QTest::newRow("0 write") << none << true << 1 << 27 << 0;
        QTest::newRow("0 other slave address") << QStringList{"--slave", "17"} << false << 17 << 20 << 0;
        QTest::newRow("2 read, reply from another slave")
            << QStringList{"--fault", "wrong-slave"} << false << 1 << 20 << 2;
        QTest::newRow("3 write, reply from another slave")
            << QStringList{"--fault", "wrong-slave"} << true << 1 << 27 << 3;
        QTest::newRow("3 read, bad CRC") << QStringList{"--fault", "bad-crc"} << false << 1 << 20 << 3;
        QTest::newRow("3 write, bad CRC") << QStringList{"--fault", "bad-crc"} << true << 1 << 27 << 3;
        QTest::newRow("4 read, short reply") << QStringList{"--fault", "short-reply"} << false << 1 << 20 << 4;
        QTest::newRow("4 write, short reply") << QStringList{"--fault", "short-reply"} << true << 1 << 27 << 4;
        QTest::newRow("4 read, exception past the map") << none << false << 1 << 190 << 4;
        QTest::newRow("4 write, exception past the map") << none << true << 1 << 200 << 4;
        QTest::newRow("5 read, no reply") << QStringList{"--fault", "no-reply"} << false << 1 << 20 << 5;
        QTest::newRow("5 write, no reply") << QStringList{"--fault", "no-reply"} << true << 1 << 27 << 5;
        QTest::newRow("5 read, late reply")
            << QStringList{"--fault", "late-reply", "--late-ms", "300"} << false << 1 << 20 << 5;
        QTest::newRow("5 read, another slave addressed") << QStringList{"--slave", "2"} << false << 1 << 20 << 5;
        QTest::newRow("5 write, another slave addressed") << QStringList{"--slave", "2"} << true << 1 << 27 << 5;
    }
    void results() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, write);
        QFETCH(int, slave);
        QFETCH(int, address);
        QFETCH(int, result);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY2(link.open(sim.device()), link.error.c_str());
        auto& master = link.master;
        master.RegValue.fill(0xBEEF);

        QElapsedTimer clock;
        clock.start();
        uint16_t got = write ? master.Modbus06Write(uint16_t(slave), uint16_t(address), 600)
                             : master.Modbus03Read(uint16_t(slave), uint16_t(address), 20);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(int(got), result);

        // TX always; RX whenever a byte came.
        const auto& lines = link.console.lines;
        QCOMPARE(lines.size(), std::size_t(result == MB_TIMEOUT ? 1 : 2));
        QVERIFY(lines[0].find("TX:") != std::string::npos);
        if (result != MB_TIMEOUT)
            QVERIFY(lines[1].find("RX:") != std::string::npos);
        // A short or missing reply is only known once the time-out ran out.
        if (result == MB_MISSING_DATA || result == MB_TIMEOUT)
            QVERIFY2(elapsed >= qint64(kTimeout * 1000) - 5, qPrintable(QString::number(elapsed)));

        if (!write && result == MB_SUCCESS) {
            QCOMPARE(master.RegValue[26], uint16_t(50));    // "Idle current"
            QCOMPARE(master.RegValue[27], uint16_t(500));   // "Idle time"
            QCOMPARE(master.RegValue[28], uint16_t(128));   // "Filter time"
            QCOMPARE(master.RegValue[19], uint16_t(0xBEEF)); // outside the read
        } else if (!write) {
            for (auto word : master.RegValue)
                QCOMPARE(word, uint16_t(0xBEEF));
        }
        if (write && result == MB_SUCCESS)
            QCOMPARE(sim.get(address), 600);
    }

    // A reply that comes after the time-out is read as the start of the next
    // transaction's reply, which then fails.
    void lateReplySpoilsTheNextTransaction() {
        SimProcess sim({"--fault", "late-reply", "--late-ms", "300"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_TIMEOUT));
        QCOMPARE(sim.command("fault none"), QString("ok"));
        link.master.port()->setTimeout(2.0);

        QCOMPARE(int(link.master.Modbus06Write(1, 27, 600)), int(MB_CRC_ERROR));
        QVERIFY2(link.console.newest().ends_with("RX:01 03 34 00 00 00 00 00 "), link.console.newest().c_str());
        // The write itself reached the drive, after the late reply.
        QCOMPARE(sim.get(27), 600);
        // The rest of the stale reply and the echo still wait: 49 + 8 bytes,
        // a reply from slave 0 as far as a one-register read can tell.
        QCOMPARE(int(link.master.Modbus03Read(1, 27, 1)), int(MB_INVALID_DEVICE));
    }

    // Garbage on the line costs one transaction; the silence of its time-out
    // resynchronises the drive.
    void garbageCostsOneTransaction() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        const uint8_t garbage[] = {0x01, 0x03, 0x00};
        QCOMPARE(link.master.port()->write(garbage, sizeof garbage), 3);
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_TIMEOUT));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_SUCCESS));
    }

    void switchesChangeAtRunTime() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        QCOMPARE(sim.command("fault bad-crc"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_CRC_ERROR));
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_TIMEOUT));
        QCOMPARE(sim.command("fault none"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_SUCCESS));
        QVERIFY(sim.command("fault sideways").startsWith("error"));
    }

    // The host closes and reopens the port (as the updater does to change its
    // settings); the drive still answers. A hang-up of the drive's side is a
    // port error for the host, never bytes.
    void portClosedReopenedAndHungUp() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (int round = 0; round < 3; ++round) {
            Link link;
            QVERIFY2(link.open(sim.device()), link.error.c_str());
            QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_SUCCESS));
            QCOMPARE(int(link.master.Modbus06Write(1, 27, uint16_t(700 + round))), int(MB_SUCCESS));
        }
        QCOMPARE(sim.get(27), 702);

        Link link;
        QVERIFY(link.open(sim.device()));
        link.master.port()->setTimeout(2.0);
        QCOMPARE(sim.command("hangup"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(MB_PORT_ERROR));
        for (const auto& line : link.console.lines)
            QVERIFY(line.find("RX:") == std::string::npos);
        QCOMPARE(sim.command("quit"), QString("ok"));
        QCOMPARE(sim.waitForExit(), 0);
    }
};

QTEST_GUILESS_MAIN(ModbusSim)
#include "test_modbus_sim.moc"
