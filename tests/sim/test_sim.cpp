// dravolt-sim as a drive: initial register values, living status, motion
// through register 18, EEPROM and defaults, exception replies, the boot
// request, the link and the control line.

#include "core/modbus/Modbus.h"
#include "core/params/ParamTable.h"
#include "platform/serial/LineClock.h"
#include "sim/TestLoader.h"
#include "tests/support/SimProcess.h"
#include "core/bsl/LoaderClient.h"
#include "tests/fakes/RecordingConsole.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;
using Bytes = std::vector<uint8_t>;

namespace {
// A simulator and a master on its pty.
struct Drive {
    explicit Drive(const QStringList& args = {}, const SerialSettings& line = {}) : sim(args) {
        if (!sim.isReady())
            return;
        auto port = openSerialPort(sim.device(), line, error);
        if (!port)
            return;
        port->setTimeout(1.0);
        master.onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image);
        master.openLink(std::move(port), 0);
        // The first read shows the link the adapter does not echo, so that a
        // write's reply is taken for what it is.
        master.Modbus03Read(1, 0, 1);
    }
    bool ok() const { return sim.isReady() && master.ComIsOpen(); }
    QString why() const { return sim.isReady() ? QString::fromStdString(error) : sim.errorText(); }

    // Register values read over Modbus.
    uint16_t at(int reg) {
        if (master.Modbus03Read(1, uint16_t(reg), 1) != ModbusResult::MB_SUCCESS)
            return 0xDEAD;
        return image.RegValue()[std::size_t(reg)];
    }
    int32_t at32(int low) {
        if (master.Modbus03Read(1, uint16_t(low), 2) != ModbusResult::MB_SUCCESS)
            return -99999;
        return ParamValue32(image.RegValue()[std::size_t(low)], image.RegValue()[std::size_t(low) + 1]);
    }
    bool put(int reg, uint16_t value) {
        return master.Modbus06Write(1, uint16_t(reg), value) == ModbusResult::MB_SUCCESS;
    }

    // Raw exchange: the request (CRC appended) and up to `count` reply bytes.
    Bytes raw(Bytes request, std::size_t count) {
        uint16_t crc = ModbusCRC16(request.data(), uint16_t(request.size()));
        request.push_back(crc & 0xFF);
        request.push_back(crc >> 8);
        master.port()->write(request.data(), request.size());
        Bytes reply(count);
        int n = master.port()->read(reply.data(), count);
        reply.resize(n > 0 ? std::size_t(n) : 0);
        return reply;
    }

    SimProcess sim;
    RecordingConsole console;
    SleepDelay delay;
    RegisterImage image;
    ModbusMaster master{console};
    std::string error;
};

Bytes withCrc(Bytes body) {
    uint16_t crc = ModbusCRC16(body.data(), uint16_t(body.size()));
    body.push_back(crc & 0xFF);
    body.push_back(crc >> 8);
    return body;
}

// Reads until `done` holds while the drive moves on; gives up only after a
// minute, as a guard against a drive that never gets there.
template <typename Condition> bool readUntil(Condition done) {
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < 60000)
        if (done())
            return true;
    return false;
}
}  // namespace

class SimTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheMapsInitialValues() {
        Drive drive({"--noise", "0"});
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 100)), 0);
        QCOMPARE(int(drive.master.Modbus03Read(1, 100, 100)), 0);
        const auto& map = ParamMap();
        for (int reg = 0; reg < 200; ++reg) {
            uint16_t expected = map[std::size_t(reg)].startValue;
            if (reg == 11)
                expected = 2400;  // 24 V
            if (reg == 93)
                expected = 1;
            if (reg == 94)
                expected = 104;
            QCOMPARE(drive.image.RegValue()[std::size_t(reg)], expected);
        }
    }

    void identityAndAddressFromOptions() {
        Drive drive({"--driver-id", "0x5D", "--driver-ver", "123"});
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.at(93), uint16_t(0x5D));
        QCOMPARE(drive.at(94), uint16_t(123));
        QVERIFY(drive.put(94, 0));  // read-only: echoed, not taken
        QCOMPARE(drive.at(94), uint16_t(123));
    }

    void busVoltageNearTwentyFourVolts() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QSet<int> seen;
        for (int i = 0; i < 50; ++i) {
            int v = drive.at(11);
            QVERIFY2(v >= 2390 && v <= 2410, qPrintable(QString::number(v)));
            seen.insert(v);
        }
        QVERIFY(seen.size() > 1);  // it lives
        QCOMPARE(drive.sim.command("noise 0"), QString("ok"));
        QCOMPARE(drive.at(11), uint16_t(2400));
    }

    void alarmSwitch() {
        Drive drive({"--alarm", "0x22"});
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.at(0), uint16_t(0x22));
        QCOMPARE(drive.sim.command("alarm 0x18"), QString("ok"));
        QCOMPARE(drive.at(0), uint16_t(0x18));
        QVERIFY(drive.put(0, 0));  // the host cannot clear it by writing
        QCOMPARE(drive.at(0), uint16_t(0x18));
    }

    // The alarm rises with the jog's start, not before: the station's motion
    // check sees it during the jog at an exact request.
    void alarmOnJog() {
        Drive drive({"--alarm-on-jog", "0x02"});
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.at(0), uint16_t(0));
        QVERIFY(drive.put(77, 100));
        QVERIFY(drive.put(18, 6));  // a stop starts nothing
        QCOMPARE(drive.at(0), uint16_t(0));
        QVERIFY(drive.put(18, 3));
        QCOMPARE(drive.at(0), uint16_t(0x02));
        QCOMPARE(drive.sim.command("alarm 0"), QString("ok"));
        QVERIFY(drive.put(18, 6));
        QVERIFY(drive.put(18, 3));  // once only
        QCOMPARE(drive.at(0), uint16_t(0));
        QVERIFY(drive.sim.command("alarm-on-jog x").startsWith("error"));
    }

    void setPinsAStatusRegister() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("set 10 0xFFF6"), QString("ok"));
        QCOMPARE(drive.sim.command("set 11 -1"), QString("ok"));
        QCOMPARE(ParamSigned16(drive.at(10)), -10);
        QCOMPARE(drive.at(11), uint16_t(65535));
        QCOMPARE(drive.sim.command("live"), QString("ok"));
        QVERIFY(drive.at(11) <= 2410);
        QVERIFY(drive.sim.command("set 200 1").startsWith("error"));
        QVERIFY(drive.sim.command("set 1 65536").startsWith("error"));
        QVERIFY(drive.sim.command("get").startsWith("error"));
        QVERIFY(drive.sim.command("frobnicate").startsWith("error"));
    }

    void jogRunsUntilStopped() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QVERIFY(drive.put(77, 300));  // JOG Speed
        QVERIFY(drive.put(18, 3));
        QCOMPARE(drive.at(10), uint16_t(300));
        QCOMPARE(drive.at(1) & 1, 1);
        int32_t first = drive.at32(8);
        QVERIFY(readUntil([&] { return drive.at32(8) > first + 100; }));
        QVERIFY(drive.at32(14) > 100);  // the external counter moves with it
        QVERIFY(drive.put(18, 6));
        QCOMPARE(drive.at(10), uint16_t(0));
        QCOMPARE(drive.at(1) & 1, 0);
        int32_t stopped = drive.at32(8);
        QCOMPARE(drive.at32(8), stopped);

        QVERIFY(drive.put(18, 4));  // the other way
        QCOMPARE(ParamSigned16(drive.at(10)), -300);
        QVERIFY(readUntil([&] { return drive.at32(8) < stopped - 100; }));
        QVERIFY(drive.put(18, 6));

        QVERIFY(drive.put(85, 1));  // clear the counters
        QCOMPARE(drive.at32(8), 0);
        QCOMPARE(drive.at32(14), 0);
        QCOMPARE(drive.at(85), uint16_t(0));
    }

    void moveStopsAtItsPulseCount_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("pulses");
        QTest::addColumn<int>("end");
        QTest::newRow("1 forward 70000") << 1 << 70000 << 70000;
        QTest::newRow("2 back 70000") << 2 << 70000 << -70000;
        QTest::newRow("1 negative count") << 1 << -70000 << -70000;
    }
    void moveStopsAtItsPulseCount() {
        QFETCH(int, command);
        QFETCH(int, pulses);
        QFETCH(int, end);
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        // PP Speed: 70000 pulses take 1.75 s, so the speed is still seen after a stall.
        QVERIFY(drive.put(72, 600));
        QVERIFY(drive.put(73, uint16_t(uint32_t(pulses) & 0xFFFF)));
        QVERIFY(drive.put(74, uint16_t(uint32_t(pulses) >> 16)));
        QVERIFY(drive.put(18, uint16_t(command)));
        QVERIFY(ParamSigned16(drive.at(10)) * end > 0);
        QVERIFY(readUntil([&] { return drive.at(10) == 0; }));
        QCOMPARE(drive.at32(8), end);
        QCOMPARE(drive.at32(14), end);
    }

    void saveRestoreAndRestart() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QVERIFY(drive.put(27, 777));
        QVERIFY(drive.put(90, 1));  // save to EEPROM
        QCOMPARE(drive.at(90), uint16_t(0));
        QCOMPARE(drive.sim.command("eeprom 27"), QString("777"));
        QVERIFY(drive.put(27, 888));
        QVERIFY(drive.put(91, 1));  // restore defaults
        QCOMPARE(drive.at(27), uint16_t(500));
        QCOMPARE(drive.at(24), uint16_t(4000));  // default, not the initial 0
        QCOMPARE(drive.at(17), uint16_t(1));
        QCOMPARE(drive.at(20), uint16_t(2));
        QCOMPARE(drive.at(60), uint16_t(32));
        QCOMPARE(drive.at(183), uint16_t(25000));
        QCOMPARE(drive.at(94), uint16_t(104));                     // identity stays
        QCOMPARE(drive.sim.command("eeprom 27"), QString("777"));  // the saved copy survives
        QCOMPARE(drive.sim.command("restart"), QString("ok"));
        QCOMPARE(drive.at(27), uint16_t(777));
    }

    // A download writes all 200 registers, read-only ones included.
    void everyRegisterTakesAWrite() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        for (int reg = 0; reg < 200; ++reg) {
            uint16_t value = (reg == 18 || reg == 85 || reg == 90 || reg == 91 || reg == 92) ? 0 : uint16_t(reg + 1000);
            QCOMPARE(int(drive.master.Modbus06Write(1, uint16_t(reg), value)), 0);
        }
        QCOMPARE(drive.sim.get(27), 1027);
        QCOMPARE(drive.sim.get(199), 1199);
        QCOMPARE(drive.sim.get(16), 1016);
    }

    void exceptionReplies_data() {
        QTest::addColumn<Bytes>("request");
        QTest::addColumn<Bytes>("reply");
        QTest::newRow("read past 199") << Bytes{1, 3, 0, 199, 0, 2} << withCrc({1, 0x83, 2});
        QTest::newRow("read from 200") << Bytes{1, 3, 0, 200, 0, 1} << withCrc({1, 0x83, 2});
        QTest::newRow("read 0 registers") << Bytes{1, 3, 0, 0, 0, 0} << withCrc({1, 0x83, 3});
        QTest::newRow("read 126 registers") << Bytes{1, 3, 0, 0, 0, 126} << withCrc({1, 0x83, 3});
        QTest::newRow("write 200") << Bytes{1, 6, 0, 200, 0, 1} << withCrc({1, 0x86, 2});
        QTest::newRow("write 0xFFFF") << Bytes{1, 6, 0xFF, 0xFF, 0, 1} << withCrc({1, 0x86, 2});
        QTest::newRow("function 4") << Bytes{1, 4, 0, 0, 0, 1} << withCrc({1, 0x84, 1});
        QTest::newRow("function 16") << Bytes{1, 0x10, 0, 27, 0, 1, 2, 0, 9} << withCrc({1, 0x90, 1});
        QTest::newRow("broadcast write: silence") << Bytes{0, 6, 0, 27, 0, 9} << Bytes{};
    }
    void exceptionReplies() {
        QFETCH(Bytes, request);
        QFETCH(Bytes, reply);
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        drive.master.port()->setTimeout(reply.empty() ? 0.2 : 1.0);
        QCOMPARE(drive.raw(request, reply.empty() ? 1 : reply.size()), reply);
        QCOMPARE(drive.at(0), uint16_t(0));  // still in step afterwards
    }

    void bootRequestHandsTheLineToTheLoader() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("mode"), QString("modbus"));
        const Bytes boot{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x18};
        drive.master.port()->write(boot.data(), boot.size());
        Bytes echo(8);
        QCOMPARE(drive.master.port()->read(echo.data(), 8), 8);
        QCOMPARE(echo, boot);
        QCOMPARE(drive.sim.command("mode"), QString("bootstrap"));
        // No loader behind this line: silence.
        drive.master.port()->setTimeout(0.2);
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_TIMEOUT));
        // A power cycle does not bring the firmware back: the chip starts in its
        // bootstrap loader again until a run ends with the closing command.
        QCOMPARE(drive.sim.command("restart"), QString("ok"));
        QCOMPARE(drive.sim.command("mode"), QString("bootstrap"));
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_TIMEOUT));
    }

    // --in-bootstrap starts the drive as a failed run leaves it; without a
    // boot request a power cycle starts the firmware.
    void startsInBootstrap_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("afterRestart");
        QTest::newRow("plain") << QStringList{} << "modbus";
        QTest::newRow("--in-bootstrap") << QStringList{"--in-bootstrap"} << "bootstrap";
    }
    void startsInBootstrap() {
        QFETCH(QStringList, args);
        QFETCH(QString, afterRestart);
        Drive drive(args);
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("mode"), afterRestart);
        QCOMPARE(drive.sim.command("restart"), QString("ok"));
        QCOMPARE(drive.sim.command("mode"), afterRestart);
    }

    // --wire: a reply comes no sooner than the request and the reply take on
    // a line of the baud rate and format the host set on the pty.
    void wireTakesTheHostsLineTime_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("9600 8N1") << 9600 << int(ParityNone) << 1;
        QTest::newRow("9600 8N2") << 9600 << int(ParityNone) << 2;
        QTest::newRow("19200 8O1") << 19200 << int(ParityOdd) << 1;
        QTest::newRow("57600 8N1") << 57600 << int(ParityNone) << 1;
    }
    void wireTakesTheHostsLineTime() {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        SerialSettings line;
        line.baud = baud;
        line.parity = parity;
        line.stopBits = stopBits;
        Drive drive({"--wire"}, line);
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 100)), int(ModbusResult::MB_SUCCESS));  // 8 bytes out, 205 back
        const qint64 wire = std::chrono::nanoseconds(wireTime(8 + 205, line)).count();
        QVERIFY2(clock.nsecsElapsed() >= wire, qPrintable(QString("%1 ns of %2").arg(clock.nsecsElapsed()).arg(wire)));
        QCOMPARE(drive.image.RegValue()[93], uint16_t(1));  // the reply came whole: Driver ID
    }

    // The chip's bootstrap loader on --wire: the 4096 loader bytes take their
    // 1.07 s at 38400 before the acknowledge can come.
    void wireTimesTheLoaderUpload() {
        Drive drive({"--wire"});
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(int(drive.master.Modbus06Write(1, 0x5C, 1)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(drive.sim.command("mode"), QString("bootstrap"));
        bsl::LoaderLink link{*drive.master.port(), drive.console, drive.delay, nullptr, {}};
        QCOMPARE(int(bsl::init_ASC_BSL(link)), 0);
        QCOMPARE(int(bsl::send_4_length(link, 4096)), 0);
        const auto image = sim::testLoaderImage(4096);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(bsl::send_ASCloader(link, image.data(), image.size())), 0);
        QVERIFY2(clock.nsecsElapsed() >= qint64(4097 * 10 / 38400.0 * 1e9),
                 qPrintable(QString::number(clock.elapsed())));
    }

    void linkAppearsAndGoes() {
        QTemporaryDir dir;
        const QString link = dir.filePath("drive");
        {
            SimProcess sim({"--link", link});
            QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
            QCOMPARE(QFileInfo(link).symLinkTarget(), sim.deviceName());
            std::string error;
            auto port = openSerialPort(link.toStdString(), SerialSettings{}, error);
            QVERIFY2(port, error.c_str());
            port.reset();
            QCOMPARE(sim.command("hangup"), QString("ok"));
            QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
            QVERIFY(!openSerialPort(link.toStdString(), SerialSettings{}, error));
        }
        {
            SimProcess sim({"--link", link});
            QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
            QVERIFY(QFileInfo(link).isSymLink());
        }  // ended by its pid: the link goes with it
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // The deferred switches: the first N requests are answered, the one
    // after them meets the fault (or the line hangs up on it), whatever mix
    // of reads and writes they are.
    void switchesAfterRequests_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("then");  // result of request answered + 1
        QTest::newRow("silent after 3") << "fault-after 3 no-reply" << 3 << int(ModbusResult::MB_TIMEOUT);
        QTest::newRow("bad CRC after 1") << "fault-after 1 bad-crc" << 1 << int(ModbusResult::MB_CRC_ERROR);
        QTest::newRow("silent at once") << "fault-after 0 no-reply" << 0 << int(ModbusResult::MB_TIMEOUT);
        QTest::newRow("hang up after 4") << "hangup-after 4" << 4 << int(ModbusResult::MB_PORT_ERROR);
        QTest::newRow("hang up at once") << "hangup-after 0" << 0 << int(ModbusResult::MB_PORT_ERROR);
    }
    void switchesAfterRequests() {
        QFETCH(QString, command);
        QFETCH(int, answered);
        QFETCH(int, then);
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command(command), QString("ok"));
        for (int i = 0; i < answered; ++i) {
            const ModbusResult rc = i % 2 ? drive.master.Modbus06Write(1, 27, uint16_t(600 + i))
                                          : drive.master.Modbus03Read(1, 0, 26);
            QCOMPARE(int(rc), int(ModbusResult::MB_SUCCESS));
        }
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 100)), then);
        // A fault stays on; a hung-up line stays gone.
        QCOMPARE(int(drive.master.Modbus06Write(1, 27, 700)), then);
        if (then == int(ModbusResult::MB_PORT_ERROR))
            QVERIFY(!QFileInfo::exists(drive.sim.deviceName()));
        QCOMPARE(drive.sim.command("fault-after 1 sideways"), QString("error unknown fault: sideways"));
        QCOMPARE(drive.sim.command("hangup-after x"), QString("error not a count: x"));
    }

    // A moment's silence: the next N requests go unanswered, the ones after
    // are answered again, reads and writes alike.
    void silentForRequests() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("silent-for 3"), QString("ok"));
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_TIMEOUT));
        QCOMPARE(int(drive.master.Modbus06Write(1, 27, 601)), int(ModbusResult::MB_TIMEOUT));
        QCOMPARE(int(drive.master.Modbus03Read(1, 94, 1)), int(ModbusResult::MB_TIMEOUT));
        QCOMPARE(int(drive.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(drive.master.Modbus06Write(1, 27, 602)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(drive.sim.get(27), 602);
        QCOMPARE(drive.sim.command("silent-for 0"), QString("error not a count: 0"));
    }

    // A save the drive answers but cannot carry out (register 90 stuck): the
    // EEPROM keeps its old content and the "EEPROM error" alarm rises, so that
    // a restart brings the old value back as the alarm foretold.
    void failedSaveRaisesTheEepromAlarm() {
        Drive drive;
        QVERIFY2(drive.ok(), qPrintable(drive.why()));
        const QString before = drive.sim.command("eeprom 27");
        QCOMPARE(drive.sim.command("stuck 90"), QString("ok"));
        QCOMPARE(int(drive.master.Modbus06Write(1, 27, before.toInt() + 1)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(drive.master.Modbus06Write(1, 90, 1)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(drive.sim.get(0) & 0x20, 0x20);
        QCOMPARE(drive.sim.command("eeprom 27"), before);
        QCOMPARE(drive.sim.command("restart"), QString("ok"));
        QCOMPARE(QString::number(drive.sim.get(27)), before);
    }

    void helpAndBadOptions() {
        const QString program = qEnvironmentVariable("DRAVOLT_SIM");
        QProcess help;
        help.start(program, {"--help"});
        QVERIFY(help.waitForFinished());
        QCOMPARE(help.exitCode(), 0);
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        for (const char* word : {"--link", "--slave", "--wire", "fault", "late-reply", "alarm", "set REG VALUE",
                                 "get REG", "hangup", "fault-after N FAULT", "hangup-after N", "silent-for N", "quit"})
            QVERIFY2(text.contains(word), word);
        QProcess bad;
        bad.start(program, {"--fault", "sideways"});
        QVERIFY(bad.waitForFinished());
        QCOMPARE(bad.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(SimTest)
#include "test_sim.moc"
