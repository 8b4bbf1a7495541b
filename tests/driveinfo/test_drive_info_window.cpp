// The drive-information window against dravolt-sim: indicators from a poll,
// counters and speed moving while the motion-test window jogs the motor, the
// poll stopping itself on a failure or a held bus, a closed link.

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/motiontest/MotionTestWindow.h"
#include "tests/support/SimLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace dravolt;

// Only against a hang: a test that works never waits this long.
constexpr int kHangGuardMs = 60000;

class DriveInfoWindowTest : public QObject, SimOnLink {
    Q_OBJECT
    std::unique_ptr<DriveInfoWindow> w;
    QTimer* timer = nullptr;

    QString text(const char* name) { return w->findChild<QLineEdit*>(name)->text(); }
    bool lit(const char* name) { return DriveInfoWindow::isLit(w->findChild<QLabel*>(name)); }
    void startSim(const QStringList& args) {
        const QString failed = startLinked(args);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        w = std::make_unique<DriveInfoWindow>(link->drive);
        // The tests run each poll themselves: the timer's own ticks stay far off.
        w->setPollInterval(3600 * 1000);
        w->startPolling();
        timer = w->pollTimer();
        w->show();
    }

private slots:
    void init() { startSim({"--noise", "0"}); }
    void cleanup() {
        timer = nullptr;
        w.reset();
        stopLinked();
    }

    void pollShowsEveryIndicator() {
        for (const char* line : {"set 11 2400", "set 10 0xFFF6", "set 8 1", "set 9 2", "set 14 0xFFFF", "set 15 0xFFFF",
                                 "alarm 0x0022", "set 2 5", "set 3 1", "set 1 1", "set 24 4000", "set 25 7"})
            QCOMPARE(sim->command(line), QString("ok"));
        w->GetDrvInfo();
        QCOMPARE(text("busVoltage").toDouble(), 24.0);
        QCOMPARE(text("commandSpeed"), "-10");
        QCOMPARE(text("commandPulse"), "131073");
        QCOMPARE(text("externalPulse"), "-1");
        QCOMPARE(text("microstep"), "4000");
        QCOMPARE(text("reg25"), "7");
        QVERIFY(!lit("DrvAlarm1"));
        QVERIFY(lit("DrvAlarm2"));
        QVERIFY(!lit("DrvAlarm3"));
        QVERIFY(lit("DrvAlarm4"));
        QVERIFY(!lit("DrvAlarm5"));
        QVERIFY(lit("input1"));
        QVERIFY(!lit("input2"));
        QVERIFY(lit("input3"));
        QVERIFY(lit("output1"));
        QVERIFY(lit("drvStatus"));
        QCOMPARE(link->requests(), 1);
        QVERIFY(timer->isActive());

        QCOMPARE(sim->command("alarm 0x0018"), QString("ok"));
        w->GetDrvInfo();
        for (const char* lamp : {"DrvAlarm1", "DrvAlarm2", "DrvAlarm3", "DrvAlarm4", "DrvAlarm5"})
            QVERIFY2(!lit(lamp), lamp);
    }

    void alarmTooltips() {
        const QStringList names{"Inner voltage error", "Over current", "Over voltage", "EEPROM error",
                                "Motor phase error"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->findChild<QLabel*>(QString("DrvAlarm%1").arg(i + 1))->toolTip(), names[i]);
    }

    void slaveAddressComesFromTheField() {
        cleanup();
        startSim({"--slave", "3"});
        link->drive.askSlaveOf([] { return 3; });
        w->GetDrvInfo();
        QCOMPARE(link->drive.SlaveAddr(), 3);
        QVERIFY(timer->isActive());
        QVERIFY(!text("busVoltage").isEmpty());
    }

    // What the user does: jog from the motion-test window and watch the
    // counters and the speed move here.
    void jogMovesCountersAndSpeed() {
        MotionTestWindow motion(link->drive, [] { return TransferResult::Done; });
        motion.show();
        auto* jogSpeed = motion.findChild<QSpinBox*>("jogSpeed");
        jogSpeed->setValue(300);  // written to register 77
        QCOMPARE(sim->get(77), 300);

        w->GetDrvInfo();
        QCOMPARE(text("commandSpeed"), "0");
        const qlonglong start = text("commandPulse").toLongLong();

        auto* jog = motion.findChild<QPushButton*>("jogButton2");
        QTest::mousePress(jog, Qt::LeftButton);
        w->GetDrvInfo();
        QCOMPARE(text("commandSpeed"), "300");
        QVERIFY(lit("drvStatus"));
        qlonglong now = start;
        for (int poll = 0; poll < 200 && now <= start; ++poll) {
            QTest::qWait(20);  // the motor runs meanwhile
            w->GetDrvInfo();
            now = text("commandPulse").toLongLong();
        }
        QVERIFY2(now > start, qPrintable(QString("%1 -> %2").arg(start).arg(now)));

        QTest::mouseRelease(jog, Qt::LeftButton);
        w->GetDrvInfo();
        QCOMPARE(text("commandSpeed"), "0");
        QVERIFY(!lit("drvStatus"));
        const qlonglong stopped = text("commandPulse").toLongLong();
        QTest::qWait(50);
        w->GetDrvInfo();
        QCOMPARE(text("commandPulse").toLongLong(), stopped);
        QVERIFY(timer->isActive());
    }

    void failureStopsThePollAndKeepsIndicators() {
        QCOMPARE(sim->command("set 11 2400"), QString("ok"));
        w->GetDrvInfo();
        QCOMPARE(sim->command("fault no-reply"), QString("ok"));
        QCOMPARE(sim->command("set 11 1200"), QString("ok"));
        w->GetDrvInfo();
        QCOMPARE(link->console.newest(), std::string("Modbus timeout"));
        QVERIFY(!timer->isActive());
        QCOMPARE(text("busVoltage").toDouble(), 24.0);
    }

    void pollDuringHeldBus() {
        link->drive.bus().TakeBus();
        w->GetDrvInfo();
        QCOMPARE(link->console.lines, std::vector<std::string>{"Bus busy"});
        QVERIFY(!timer->isActive());
        QCOMPARE(link->drive.bus().BusBusy(), 1);
        QCOMPARE(link->delay.withEvents, 4);
    }

    void linkClosedSendsNothing() {
        link->master.closeLink();
        for (int tick = 0; tick < 3; ++tick)
            w->GetDrvInfo();
        QVERIFY(link->console.lines.empty());
        QVERIFY(timer->isActive());  // closing the link does not stop the poll
    }

    // A link that closes (the port gone under a poll, or closed while the
    // poll ticks) leaves the indicators at the last good poll, dimmed, until
    // the next good poll; a drive that is merely silent leaves them bright.
    void staleValuesDimmed_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("port gone during a poll") << "hangup-after 0" << true;
        QTest::newRow("link closed") << "close" << true;
        QTest::newRow("drive silent") << "fault no-reply" << false;
    }
    void staleValuesDimmed() {
        QFETCH(QString, how);
        QFETCH(bool, dimmed);
        QCOMPARE(sim->command("set 11 2400"), QString("ok"));
        QCOMPARE(sim->command("alarm 0x0002"), QString("ok"));
        w->GetDrvInfo();
        QVERIFY(!w->isStale());
        if (how == "close")
            link->master.closeLink();
        else
            QCOMPARE(sim->command(how), QString("ok"));
        w->GetDrvInfo();

        QCOMPARE(w->isStale(), dimmed);
        for (const char* name : {"busVoltage", "commandSpeed", "commandPulse", "externalPulse", "microstep", "reg25",
                                 "DrvAlarm1", "DrvAlarm2", "input1", "input2", "input3", "output1", "drvStatus"})
            QVERIFY2(w->findChild<QWidget*>(name)->isEnabled() == !dimmed, name);
        QCOMPARE(text("busVoltage").toDouble(), 24.0);  // the last poll's values, kept
        QVERIFY(lit("DrvAlarm2"));
        // The main window's link timer leaves a dimmed window dimmed and a
        // bright one bright while the link stays as it is.
        w->showLinkState();
        QCOMPARE(w->isStale(), dimmed);

        // Connected again (a drive plugged in anew where the port went): the
        // next good poll shows the drive bright.
        if (how.startsWith("hangup")) {
            sim = std::make_unique<SimProcess>(QStringList{"--noise", "0"});
            QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        }
        QCOMPARE(sim->command("fault none"), QString("ok"));
        QCOMPARE(sim->command("set 11 2510"), QString("ok"));
        if (link->master.ComIsOpen() != 1)
            QVERIFY2(link->open(*sim), link->error.c_str());
        w->showLinkState();
        QCOMPARE(w->isStale(), dimmed);  // open, but not read yet
        w->GetDrvInfo();
        QVERIFY(!w->isStale());
        QVERIFY(w->findChild<QLineEdit*>("busVoltage")->isEnabled());
        QVERIFY(w->findChild<QLabel*>("DrvAlarm2")->isEnabled());
        QCOMPARE(text("busVoltage").toDouble(), 25.1);
    }

    // The window's own timer runs the poll: each tick reads the drive.
    void pollRunsOnItsOwnTicks() {
        QCOMPARE(sim->command("set 11 2400"), QString("ok"));
        QSignalSpy polls(w.get(), &DriveInfoWindow::statusRead);
        w->setPollInterval(10);
        w->startPolling();
        QVERIFY(polls.wait(kHangGuardMs));
        QVERIFY(link->requests() >= 1);
        QCOMPARE(text("busVoltage").toDouble(), 24.0);
    }

    void closeStopsThePoll() {
        w->findChild<QPushButton*>("closeButton")->click();
        QVERIFY(!timer->isActive());
        QVERIFY(!w->isVisible());
        timer->start();
        w->show();
        w->close();
        QVERIFY(!timer->isActive());
    }
};

QTEST_MAIN(DriveInfoWindowTest)
#include "test_drive_info_window.moc"
