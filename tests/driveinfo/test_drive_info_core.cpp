// Decoding of registers 0..25 and the status poll with its bus guard.

#include "core/motion/DriveInfo.h"
#include "tests/motiontest/FakeDrive.h"

#include <QtTest>

using namespace dravolt;
using Words = QList<QPair<int, int>>;  // (register, word) set before decoding
using Lamps = QList<bool>;

// Checks DecodeDriveStatus on a plain array of 26 words, and PollDriveInfo over the link, port,
// console and delay that FakeDriveLink provides. The decoding rows set a few registers and compare
// the whole status, so a word that leaks into another field shows up. The poll tests look at the
// request bytes, the register image, the bus flag and the console lines, for a poll that succeeds
// and for the ways it can end early.
class DriveInfoCore : public QObject, FakeDriveLink {
    Q_OBJECT

private slots:
    // QtTest calls this before each test and each data row, so a held bus, a silent drive or a
    // closed link does not carry over to the next.
    void init() { reset(); }

    void decode_data() {
        QTest::addColumn<Words>("words");
        QTest::addColumn<double>("volts");
        QTest::addColumn<int>("speed");
        QTest::addColumn<qlonglong>("commandPulse");
        QTest::addColumn<qlonglong>("externalPulse");
        QTest::addColumn<Lamps>("alarms");
        QTest::addColumn<Lamps>("inputs");
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("status");

        const Lamps none{false, false, false, false, false};
        const Lamps noInputs{false, false, false};
        QTest::newRow("all zero") << Words{} << 0.0 << 0 << 0LL << 0LL << none << noInputs << false << false;
        // Register 11 counts hundredths of a volt: 2400 / 100 = 24.0.
        QTest::newRow("24 V") << Words{{11, 2400}} << 24.0 << 0 << 0LL << 0LL << none << noInputs << false << false;
        QTest::newRow("655.35 V") << Words{{11, 65535}} << 655.35 << 0 << 0LL << 0LL << none << noInputs << false
                                  << false;
        // The speed is a signed 16-bit word: 0xFFF6 is 65526, and 65526 - 65536 = -10.
        QTest::newRow("speed -10") << Words{{10, 0xFFF6}} << 0.0 << -10 << 0LL << 0LL << none << noInputs << false
                                   << false;
        QTest::newRow("speed 3000") << Words{{10, 3000}} << 0.0 << 3000 << 0LL << 0LL << none << noInputs << false
                                    << false;
        // The low word comes first: 1 + 2 * 65536 = 131073. Registers 14 and 15 form the external
        // pulse the same way, and all bits set give -1.
        QTest::newRow("pulses 131073") << Words{{8, 1}, {9, 2}, {14, 0xFFFF}, {15, 0xFFFF}} << 0.0 << 0 << 131073LL
                                       << -1LL << none << noInputs << false << false;
        // High word 0x8000 over low word 0 is 0x80000000, the smallest signed 32-bit value.
        QTest::newRow("pulses -1 and most negative")
            << Words{{8, 0xFFFF}, {9, 0xFFFF}, {14, 0}, {15, 0x8000}} << 0.0 << 0 << -1LL << -2147483648LL << none
            << noInputs << false << false;
        // 0x0022 has bits 1 and 5 set, and the lamps at index 1 and 3 light.
        QTest::newRow("alarms 0x0022") << Words{{0, 0x0022}} << 0.0 << 0 << 0LL << 0LL
                                       << Lamps{false, true, false, true, false} << noInputs << false << false;
        // Bits 3 and 4 belong to no lamp. A decoder that took the lamp's index for the bit number
        // would light two lamps here.
        QTest::newRow("alarms 0x0018 light none")
            << Words{{0, 0x0018}} << 0.0 << 0 << 0LL << 0LL << none << noInputs << false << false;
        QTest::newRow("alarms 0xFFFF") << Words{{0, 0xFFFF}} << 0.0 << 0 << 0LL << 0LL
                                       << Lamps{true, true, true, true, true} << noInputs << false << false;
        QTest::newRow("inputs 1 and 3") << Words{{2, 0x0005}} << 0.0 << 0 << 0LL << 0LL << none
                                        << Lamps{true, false, true} << false << false;
        // 0xFFF8 clears just the three input bits and 0xFFFE just bit 0, so any use of the upper
        // bits would light something.
        QTest::newRow("upper input bits ignored") << Words{{2, 0xFFF8}, {3, 0xFFFE}, {1, 0xFFFE}} << 0.0 << 0 << 0LL
                                                  << 0LL << none << noInputs << false << false;
        QTest::newRow("output and status")
            << Words{{3, 1}, {1, 1}} << 0.0 << 0 << 0LL << 0LL << none << noInputs << true << true;
    }
    void decode() {
        QFETCH(Words, words);
        QFETCH(double, volts);
        QFETCH(int, speed);
        QFETCH(qlonglong, commandPulse);
        QFETCH(qlonglong, externalPulse);
        QFETCH(Lamps, alarms);
        QFETCH(Lamps, inputs);
        QFETCH(bool, output);
        QFETCH(bool, status);
        // Zeroed, so that registers a row does not name read as 0.
        std::array<uint16_t, 26> regs{};
        for (const auto& [reg, word] : words)
            regs[reg] = static_cast<uint16_t>(word);
        const DriveStatus s = DecodeDriveStatus(regs.data());
        // QCOMPARE compares doubles by relative difference, which is of no use near 0, so both
        // sides are raised by 1.
        QCOMPARE(s.busVoltage + 1, volts + 1);
        QCOMPARE(s.commandSpeed, speed);
        QCOMPARE(s.commandPulse, commandPulse);
        QCOMPARE(s.externalPulse, externalPulse);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s.alarms[i], alarms[i]);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(s.inputs[i], inputs[i]);
        QCOMPARE(s.output1, output);
        QCOMPARE(s.driveStatus, status);
    }

    // Covers the last two registers of the block. 65535 stays positive here, unlike the speed in
    // register 10, which is read as signed.
    void microstepAndRegister25() {
        std::array<uint16_t, 26> regs{};
        regs[24] = 4000;
        regs[25] = 65535;
        const DriveStatus s = DecodeDriveStatus(regs.data());
        QCOMPARE(s.microstep, 4000);
        QCOMPARE(s.reg25, 65535);
    }

    void alarmNames() {
        QCOMPARE(QString(kAlarmBits[0].name), "Inner voltage error");
        QCOMPARE(QString(kAlarmBits[1].name), "Over current");
        QCOMPARE(QString(kAlarmBits[2].name), "Over voltage");
        QCOMPARE(QString(kAlarmBits[3].name), "EEPROM error");
        QCOMPARE(QString(kAlarmBits[4].name), "Motor phase error");
    }

    void pollReadsRegisters0To25() {
        drive.regs[11] = 2400;
        drive.regs[26] = 77;  // past the poll
        // Taken before the poll, since register 26 must keep whatever the image held; a poll one
        // register too long would bring in the drive's 77.
        const uint16_t past = link->image().RegValue()[26];
        QCOMPARE(PollDriveInfo(*link), PollOutcome::Ok);
        // Slave 1, function 3 (read holding registers), start 0x0000, count 0x001A = 26, then the
        // CRC with its low byte first.
        const std::vector<uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xC4, 0x01};
        QCOMPARE(port->writes.at(0), request);
        QCOMPARE(link->image().RegValue()[11], 2400);
        QCOMPARE(link->image().RegValue()[26], past);
        QCOMPARE(link->bus().BusBusy(), 0);
        QCOMPARE(console.lines.size(), size_t(2));  // TX and RX
    }

    void pollAsksTheLinkForTheSlave() {
        // The request is written even though no answer comes, and its first byte is all this test
        // needs, so the outcome is ignored.
        drive.silent = true;
        link->askSlaveOf([] { return 5; });
        PollDriveInfo(*link);
        QCOMPARE(link->SlaveAddr(), 5);
        QCOMPARE(port->writes.at(0).at(0), uint8_t(5));
    }

    void pollWithLinkClosedDoesNothing() {
        master->closeLink();
        port = nullptr;  // went with the link: the fake drive counts what reached it
        // With the bus held as well, the outcome LinkClosed shows that the link is checked before
        // the bus.
        link->bus().TakeBus();
        QCOMPARE(PollDriveInfo(*link), PollOutcome::LinkClosed);
        QVERIFY(drive.writes.empty() && drive.reads == 0);
        QVERIFY(console.lines.empty());
        QCOMPARE(delay.withEvents, 0);
    }

    void pollDuringHeldBus() {
        link->bus().TakeBus();
        link->image().StoreRegValue(11, 1234);
        QCOMPARE(PollDriveInfo(*link), PollOutcome::BusBusy);
        QVERIFY(port->written.empty());
        QCOMPARE(console.lines, std::vector<std::string>{"Bus busy"});
        // Four waits that add up to 0.2 s, and then the poll gives up without writing to the port.
        QCOMPARE(delay.withEvents, 4);
        QCOMPARE(delay.total + 1, 0.2 + 1);
        // The poll must not release a bus that someone else holds.
        QCOMPARE(link->bus().BusBusy(), 1);
        QCOMPARE(link->image().RegValue()[11], 1234);
    }

    void pollFailureLeavesImage() {
        link->image().StoreRegValue(11, 1234);
        drive.silent = true;
        // Starts as success, so that the timeout compared below can only have been stored by the
        // poll.
        ModbusResult code = ModbusResult::MB_SUCCESS;
        QCOMPARE(PollDriveInfo(*link, &code), PollOutcome::Failed);
        QCOMPARE(code, ModbusResult::MB_TIMEOUT);
        QCOMPARE(console.newest(), std::string("Modbus timeout"));
        QCOMPARE(link->image().RegValue()[11], 1234);
        // A failed poll still gives the bus back; otherwise the next one would find it busy.
        QCOMPARE(link->bus().BusBusy(), 0);
    }
};

QTEST_APPLESS_MAIN(DriveInfoCore)
#include "test_drive_info_core.moc"
