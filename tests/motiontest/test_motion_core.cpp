// The writes of the motion-test window against a fake drive: commands,
// pulse count and I/O words, the write guard.

#include "core/motion/MotionTest.h"
#include "tests/motiontest/FakeDrive.h"

#include <QtTest>

using namespace dravolt;
using Writes = std::vector<std::pair<int, int>>;
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(MotionButton)
Q_DECLARE_METATYPE(ButtonEvent)
Q_DECLARE_METATYPE(IoWord)

class MotionCore : public QObject, FakeDriveLink {
    Q_OBJECT
    std::unique_ptr<MotionTest> motion;

private slots:
    void init() {
        reset();
        motion = std::make_unique<MotionTest>(*link);
    }

    void pulseWords_data() {
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("70000") << 70000LL << 4464 << 1;
        QTest::newRow("-1") << -1LL << 0xFFFF << 0xFFFF;
        QTest::newRow("0") << 0LL << 0 << 0;
        QTest::newRow("65536") << 65536LL << 0 << 1;
        QTest::newRow("most negative") << -2147483648LL << 0 << 0x8000;
        QTest::newRow("-65536") << -65536LL << 0 << 0xFFFF;
    }
    void pulseWords() {
        QFETCH(qlonglong, count);
        QFETCH(int, low);
        QFETCH(int, high);
        const PulseWords w = SplitPulseCount(count);
        QCOMPARE(w.low, low);
        QCOMPARE(w.high, high);
        QCOMPARE(JoinPulseCount(w.low, w.high), static_cast<int32_t>(count));
        // And on the wire: low word to 73 first, then the high word to 74.
        QCOMPARE(motion->ModBusRegRW32Bit(count), MotionResult::Done);
        QCOMPARE(drive.writes, (Writes{{73, low}, {74, high}}));
        QCOMPARE(link->bus().BusBusy(), 0);
    }

    void pulseRefresh() {
        QCOMPARE(JoinPulseCount(0xFFFF, 0x0001), 131071);
        QCOMPARE(JoinPulseCount(0xFFFF, 0xFFFF), -1);
    }

    void pulseSecondWriteEvenIfFirstFails() {
        drive.silent = true;
        port->onWrite = [first = true](const std::vector<uint8_t>& frame, FakePort& p) mutable {
            if (!first)
                p.queue(frame);
            first = false;
        };
        QCOMPARE(motion->ModBusRegRW32Bit(70000), MotionResult::Done);
        QCOMPARE(port->writes.size(), size_t(2));
        QCOMPARE(port->writes[1][3], uint8_t(74));
        int timeouts = 0;
        for (const auto& l : console.lines)
            timeouts += l == "Modbus timeout";
        QCOMPARE(timeouts, 1);
        QCOMPARE(link->bus().BusBusy(), 0);
    }

    void ioWords_data() {
        QTest::addColumn<IoWord>("which");
        QTest::addColumn<int>("old");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("polarity");
        QTest::addColumn<int>("expected");
        QTest::newRow("IN1 0x00E3 function 5") << IoWord::In1 << 0x00E3 << 5 << 1 << 0x00E5;
        QTest::newRow("IN2 function modulo 32") << IoWord::In2 << 0x00E3 << 37 << 1 << 0x00E5;
        QTest::newRow("IN3 polarity lowest bit") << IoWord::In3 << 0x00E3 << 5 << 2 << 0x00C5;
        QTest::newRow("IN1 polarity 3 is 1") << IoWord::In1 << 0x0000 << 0 << 3 << 0x0020;
        QTest::newRow("IN1 upper bits kept") << IoWord::In1 << 0xFFC0 << 31 << 0 << 0xFFDF;
        QTest::newRow("OUT1 function modulo 16") << IoWord::Out1 << 0xFFFF << 20 << 0 << 0xFFE4;
        QTest::newRow("OUT1 bit 5 is not polarity") << IoWord::Out1 << 0x0000 << 15 << 1 << 0x001F;
    }
    void ioWords() {
        QFETCH(IoWord, which);
        QFETCH(int, old);
        QFETCH(int, function);
        QFETCH(int, polarity);
        QFETCH(int, expected);
        QCOMPARE(RebuildIoWord(which, static_cast<uint16_t>(old), function, polarity), expected);
        // Through the handler: refresh from the image, change, write.
        link->image().StoreRegValue(IoRegister(which), static_cast<uint16_t>(old));
        motion->loadIoWords();
        QCOMPARE(motion->ModBusIOCFG(which, function, polarity), MotionResult::Done);
        QCOMPARE(motion->ioWord(which), expected);
        QCOMPARE(link->image().RegValue()[IoRegister(which)], expected);
        QCOMPARE(drive.writes, (Writes{{IoRegister(which), expected}}));
    }

    void ioFieldsOfAWord() {
        QCOMPARE(IoFunction(IoWord::In1, 0x00E3), 3);
        QCOMPARE(IoPolarity(IoWord::In1, 0x00E3), 1);
        QCOMPARE(IoFunction(IoWord::Out1, 0x00E3), 3);
        QCOMPARE(IoPolarity(IoWord::Out1, 0x00E3), 0);
        QCOMPARE(IoPolarity(IoWord::Out1, 0x0010), 1);
    }

    void ioWordKeptInImageWhenWriteFails() {
        drive.silent = true;
        link->image().StoreRegValue(60, 0x00E3);
        motion->loadIoWords();
        QCOMPARE(motion->ModBusIOCFG(IoWord::In1, 5, 1), MotionResult::Done);
        QCOMPARE(link->image().RegValue()[60], 0x00E5);
        QCOMPARE(motion->GPINPUT1, 0x00E5);
        QCOMPARE(console.newest(), std::string("Modbus timeout"));
    }

    void commands_data() {
        QTest::addColumn<MotionButton>("button");
        QTest::addColumn<ButtonEvent>("event");
        QTest::addColumn<Writes>("writes");
        QTest::newRow("first positioning press") << MotionButton::Position1 << ButtonEvent::Press << Writes{{18, 2}};
        QTest::newRow("second positioning press") << MotionButton::Position2 << ButtonEvent::Press << Writes{{18, 1}};
        QTest::newRow("positioning release") << MotionButton::Position1 << ButtonEvent::Commit << Writes{};
        QTest::newRow("first jog press") << MotionButton::Jog1 << ButtonEvent::Press << Writes{{18, 4}};
        QTest::newRow("second jog press") << MotionButton::Jog2 << ButtonEvent::Press << Writes{{18, 3}};
        QTest::newRow("first jog release") << MotionButton::Jog1 << ButtonEvent::Commit << Writes{{18, 6}};
        QTest::newRow("second jog release") << MotionButton::Jog2 << ButtonEvent::Commit << Writes{{18, 6}};
    }
    void commands() {
        QFETCH(MotionButton, button);
        QFETCH(ButtonEvent, event);
        QFETCH(Writes, writes);
        QCOMPARE(motion->MotionTestCB(button, event), MotionResult::Done);
        QCOMPARE(drive.writes, writes);
        QCOMPARE(link->bus().BusBusy(), 0);
        QVERIFY(console.lines.size() == 2 * writes.size());  // TX and RX lines only
    }

    // A jog starts or stops again after a lost frame, as the retries allow:
    // twice does what once does, and a lost stop must not leave the motor
    // running. A positioning move is never sent twice.
    void repeatsWhereSafe_data() {
        QTest::addColumn<MotionButton>("button");
        QTest::addColumn<ButtonEvent>("event");
        QTest::addColumn<Writes>("writes");  // what reached the drive
        QTest::addColumn<int>("requests");   // frames on the line
        QTest::newRow("jog start") << MotionButton::Jog1 << ButtonEvent::Press << Writes{{18, 4}} << 2;
        QTest::newRow("jog stop") << MotionButton::Jog2 << ButtonEvent::Commit << Writes{{18, 6}} << 2;
        QTest::newRow("move") << MotionButton::Position2 << ButtonEvent::Press << Writes{} << 1;
    }
    void repeatsWhereSafe() {
        QFETCH(MotionButton, button);
        QFETCH(ButtonEvent, event);
        QFETCH(Writes, writes);
        QFETCH(int, requests);
        master->setRetries(2);
        // The first frame is lost on the line; later ones reach the drive.
        port->onWrite = [answer = port->onWrite, lost = true](const std::vector<uint8_t>& frame, FakePort& p) mutable {
            if (!std::exchange(lost, false))
                answer(frame, p);
        };
        QCOMPARE(motion->MotionTestCB(button, event), MotionResult::Done);
        QCOMPARE(drive.writes, writes);
        QCOMPARE(int(port->writes.size()), requests);
        QCOMPARE(console.newest() == "Modbus timeout", writes.empty());
    }

    void otherWrites() {
        QCOMPARE(motion->ModBusRegRW(kRegJogSpeed, 600), MotionResult::Done);
        QCOMPARE(motion->ModBusRegRW(kRegPpAcc, -1), MotionResult::Done);
        QCOMPARE(motion->MB_CLR(kRegClearPulse), MotionResult::Done);
        QCOMPARE(motion->MB_CLR(kRegClear16), MotionResult::Done);
        QCOMPARE(drive.writes, (Writes{{77, 600}, {70, 0xFFFF}, {85, 1}, {16, 1}}));
    }

    void linkClosedSendsNothing() {
        master->closeLink();
        port = nullptr;  // went with the link: the fake drive counts what reached it
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Press), MotionResult::LinkClosed);
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Commit), MotionResult::LinkClosed);
        QCOMPARE(motion->ModBusRegRW(kRegPpSpeed, 100), MotionResult::LinkClosed);
        QCOMPARE(motion->ModBusRegRW32Bit(70000), MotionResult::LinkClosed);
        QCOMPARE(motion->ModBusIOCFG(IoWord::In1, 5, 1), MotionResult::LinkClosed);
        QCOMPARE(motion->MB_CLR(kRegClearPulse), MotionResult::LinkClosed);
        QVERIFY(drive.writes.empty() && drive.reads == 0);
        QVERIFY(console.lines.empty());
        QCOMPARE(delay.withEvents, 0);
        QCOMPARE(link->image().RegValue()[60], 0);
    }

    void busHeldGivesUp() {
        link->bus().TakeBus();
        link->image().StoreRegValue(60, 0x00E3);
        motion->loadIoWords();
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Press), MotionResult::BusBusy);
        QCOMPARE(motion->ModBusIOCFG(IoWord::In1, 5, 1), MotionResult::BusBusy);
        QVERIFY(port->written.empty());
        QCOMPARE(console.lines, (std::vector<std::string>{"总线忙，等待超时", "总线忙，等待超时"}));
        QCOMPARE(delay.withEvents, 8);  // four waits of 0.1 s each
        QCOMPARE(delay.total, 0.8);
        QCOMPARE(link->bus().BusBusy(), 1);  // left as the other requester set it
        QCOMPARE(link->image().RegValue()[60], 0x00E3);
    }

    void busFreedDuringWait() {
        link->bus().TakeBus();
        delay.onEventPause = [this] {
            if (delay.withEvents == 2)
                link->bus().ReleaseBus();
        };
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog2, ButtonEvent::Press), MotionResult::Done);
        QCOMPARE(drive.writes, (Writes{{18, 3}}));
        QCOMPARE(link->bus().BusBusy(), 0);
    }

    // The jog button was let go while its press still waited for the bus:
    // the release stops the motor and the late press must not start it again.
    void releaseWhilePressWaits() {
        link->bus().TakeBus();
        delay.onEventPause = [this] {
            if (delay.withEvents == 1) {
                link->bus().ReleaseBus();  // the other requester finishes
                motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Commit);
            }
        };
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Press), MotionResult::Done);
        QCOMPARE(drive.writes, (Writes{{18, 6}}));
        QCOMPARE(link->bus().BusBusy(), 0);
        // The next press of that button runs normally.
        delay.onEventPause = nullptr;
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog1, ButtonEvent::Press), MotionResult::Done);
        QCOMPARE(drive.writes, (Writes{{18, 6}, {18, 4}}));
    }

    void writesUseSlaveAddrAsItStands() {
        link->setSlaveAddr(7);
        drive.silent = true;
        motion->MB_CLR(kRegClearPulse);
        QCOMPARE(port->writes.at(0).at(0), uint8_t(7));
    }

    void firmwareVersion_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<double>("version");
        QTest::newRow("0") << 0 << 0.0;
        QTest::newRow("123") << 123 << 1.23;
        QTest::newRow("65535") << 65535 << 655.35;
    }
    void firmwareVersion() {
        QFETCH(int, word);
        QFETCH(double, version);
        QCOMPARE(FirmwareVersion(static_cast<uint16_t>(word)), version);
    }
};

QTEST_APPLESS_MAIN(MotionCore)
#include "test_motion_core.moc"
