// The single-register test windows against dravolt-sim: exact frames, the
// slave address of the window, reads kept out of the image, refused
// counts and addresses, the bus guard.

#include "core/motion/MotionTest.h"
#include "core/motion/RegisterTest.h"
#include "configurator/motiontest/RegisterTestWindows.h"
#include "tests/support/SimLink.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace dravolt;

class RegisterWindowsTest : public QObject, SimOnLink {
    Q_OBJECT
    std::unique_ptr<RegWriteTestWindow> writeWindow;
    std::unique_ptr<RegReadTestWindow> readWindow;

    void setFields(QWidget* w, int a, int b, int c) {
        w->findChild<QSpinBox*>("slaveAddress")->setValue(a);
        const char* second = qobject_cast<RegWriteTestWindow*>(w) ? "regAddress" : "firstRegister";
        const char* third = qobject_cast<RegWriteTestWindow*>(w) ? "value" : "count";
        w->findChild<QSpinBox*>(second)->setValue(b);
        w->findChild<QSpinBox*>(third)->setValue(c);
    }
    void send(QWidget* w) { w->findChild<QPushButton*>("sendButton")->click(); }
    QString error(QWidget* w) { return w->findChild<QLabel*>("errorLabel")->text(); }
    QString valuesShown() { return readWindow->findChild<QPlainTextEdit*>("valuesRead")->toPlainText(); }

private slots:
    void init() {
        const QString failed = startLinked({"--noise", "0"}, 0.1);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        writeWindow = std::make_unique<RegWriteTestWindow>(link->drive);
        readWindow = std::make_unique<RegReadTestWindow>(link->drive);
    }
    void cleanup() {
        writeWindow.reset();
        readWindow.reset();
        stopLinked();
    }

    void writeSendsTheExactFrame() {
        setFields(writeWindow.get(), 1, 85, 1);
        send(writeWindow.get());
        QCOMPARE(link->console.lines.size(), size_t(2));
        const std::array<uint8_t, 8> frame = BuildRequest(1, 6, 85, 1);
        QCOMPARE(QString::fromStdString(link->console.lines[0]).section(' ', 1),
                 QString::fromStdString(FormatFrameHex("TX:", frame.data(), frame.size())));
        QVERIFY(QString::fromStdString(link->console.lines[0]).contains("TX:01 06 00 55 00 01 "));
        QVERIFY(error(writeWindow.get()).isEmpty());
    }

    void slaveAddressAbove255SendsLowByte() {
        setFields(writeWindow.get(), 257, 77, 321);
        send(writeWindow.get());
        QVERIFY(QString::fromStdString(link->console.lines[0]).contains("TX:01 06 00 4D 01 41 "));
        QCOMPARE(sim->get(77), 321);
        QVERIFY(error(writeWindow.get()).isEmpty());
    }

    // The registers read go to the window's caller, never into the image:
    // they may be another slave's, and the image is what a download sends to
    // the drive.
    void readLeavesTheImage() {
        QCOMPARE(sim->command("set 11 2400"), QString("ok"));
        link->drive.image().StoreRegValue(11, 0xBEEF);
        setFields(readWindow.get(), 1, 0, 26);
        send(readWindow.get());
        QVERIFY(QString::fromStdString(link->console.lines[0]).contains("TX:01 03 00 00 00 1A C4 01 "));
        QVERIFY(QString::fromStdString(link->console.lines[1]).contains("RX:01 03 34 "));
        QCOMPARE(link->drive.image().RegValue()[11], 0xBEEF);
        QVERIFY(error(readWindow.get()).isEmpty());
        std::vector<uint16_t> words;
        QCOMPARE(int(Modbus03TestSend(link->drive, 1, 11, 2, words)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(words.size(), std::size_t(2));
        QCOMPARE(int(words[0]), 2400);
        QCOMPARE(link->drive.image().RegValue()[11], 0xBEEF);
    }

    // Like every requester, the windows wait for the bus and send nothing
    // when it stays busy.
    void takeTheBusGuard() {
        const int before = sim->get(77);
        link->drive.bus().TakeBus();
        setFields(writeWindow.get(), 1, 77, 5);
        send(writeWindow.get());
        setFields(readWindow.get(), 1, 0, 26);
        send(readWindow.get());
        QCOMPARE(link->requests(), 0);
        QCOMPARE(sim->get(77), before);
        QCOMPARE(link->drive.bus().BusBusy(), 1);
        QCOMPARE(link->delay.withEvents, 8);
        QCOMPARE(link->console.newest(), std::string("总线忙，等待超时"));
        QCOMPARE(error(writeWindow.get()), "Modbus send fail");
        QCOMPARE(error(readWindow.get()), "Modbus send fail");
        link->drive.bus().ReleaseBus();
        send(writeWindow.get());
        QCOMPARE(sim->get(77), 5);
        QCOMPARE(link->drive.bus().BusBusy(), 0);
    }

    // Slave 0 reaches every drive: a write goes out unanswered, a read is
    // refused, as are 248-255.
    void slaveAddresses_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("shown");
        const QString refused = ModbusErrorString(ModbusResult::MB_BAD_SLAVE);
        QTest::newRow("broadcast write") << true << 0 << 1 << QString();
        QTest::newRow("broadcast read") << false << 0 << 0 << refused;
        QTest::newRow("write to 248") << true << 248 << 0 << refused;
        QTest::newRow("read from 255") << false << 255 << 0 << refused;
    }
    void slaveAddresses() {
        QFETCH(bool, write);
        QFETCH(int, slave);
        QFETCH(int, requests);
        QFETCH(QString, shown);
        QWidget* window = write ? static_cast<QWidget*>(writeWindow.get()) : readWindow.get();
        const int before = sim->get(77);
        setFields(window, slave, 77, write ? 9 : 1);
        send(window);
        QCOMPARE(link->requests(), requests);
        QCOMPARE(error(window), shown);
        QCOMPARE(QString::fromStdString(link->console.newest()),
                 shown.isEmpty() ? "sent to every drive; a broadcast has no reply" : shown);
        QCOMPARE(sim->get(77), requests == 1 ? 9 : before);
    }

    void refusedReads_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no registers") << 0 << 0 << "Read of 0 registers refused, nothing sent";
        QTest::newRow("none at the end") << 65535 << 0 << "one read asks for 1 to 125 registers";
    }
    void refusedReads() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, reason);
        setFields(readWindow.get(), 1, first, count);
        send(readWindow.get());
        QCOMPARE(link->requests(), 0);
        QVERIFY2(error(readWindow.get()).contains(reason), qPrintable(error(readWindow.get())));
        QCOMPARE(QString::fromStdString(link->console.newest()), error(readWindow.get()));
    }

    void fieldLimits() {
        auto* count = readWindow->findChild<QSpinBox*>("count");
        auto* first = readWindow->findChild<QSpinBox*>("firstRegister");
        QCOMPARE(count->maximum(), 125);
        QCOMPARE(first->maximum(), 65535);
        // A read past the drive's registers still goes out (the drive answers it with an exception).
        setFields(readWindow.get(), 1, 499, 1);
        send(readWindow.get());
        QCOMPARE(link->requests(), 1);
        QCOMPARE(error(readWindow.get()), "Modbus exception 2 (illegal data address)");
        QCOMPARE(valuesShown(), QString());
    }

    // The read window shows each value read: its register, the register's
    // name when the map gives it one, the value in decimal (a signed
    // register's signed) and the word in hex.
    void readShowsTheValues_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("words");  // set in the drive from `first` on
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << 96 << 1 << QList<int>{4000}
                               << QStringLiteral("寄存器 96（Microstep）：4000（0x0FA0）");
        QTest::newRow("reserved") << 90 << 1 << QList<int>{7} << QStringLiteral("寄存器 90：7（0x0007）");
        QTest::newRow("signed") << 83 << 1 << QList<int>{65535}
                                << QStringLiteral("寄存器 83（Home offset）：-1（0xFFFF）");
        QTest::newRow("the last two") << 198 << 2 << QList<int>{43981, 1}
                                      << QStringLiteral("寄存器 198：43981（0xABCD）\n寄存器 199：1（0x0001）");
    }
    void readShowsTheValues() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QList<int>, words);
        QFETCH(QString, shown);
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(sim->command(QStringLiteral("set %1 %2").arg(first + i).arg(words[i])), QString("ok"));
        setFields(readWindow.get(), 1, first, count);
        send(readWindow.get());
        QCOMPARE(error(readWindow.get()), QString());
        QCOMPARE(valuesShown(), shown);
        // A failed read shows no values, only its error.
        QCOMPARE(sim->command("fault no-reply"), QString("ok"));
        send(readWindow.get());
        QCOMPARE(error(readWindow.get()), "Modbus timeout");
        QCOMPARE(valuesShown(), QString());
    }

    void refusalTexts() {
        QCOMPARE(ReadRequestError(125), std::string());
        QCOMPARE(ReadRequestError(1), std::string());
        QCOMPARE(ReadRequestError(126),
                 std::string("Read of 126 registers refused, nothing sent: one read asks for 1 to 125 registers"));
        QVERIFY(ReadRequestError(0).find("refused") != std::string::npos);
        std::vector<uint16_t> words;
        QCOMPARE(int(Modbus03TestSend(link->drive, 1, 0, 126, words)), int(ModbusResult::MB_OUT_OF_RANGE));
        QCOMPARE(link->requests(), 0);
        QCOMPARE(link->console.newest(), ReadRequestError(126));
    }

    void failureTextGoesToTheConsole() {
        QCOMPARE(sim->command("fault no-reply"), QString("ok"));
        setFields(writeWindow.get(), 1, 85, 1);
        send(writeWindow.get());
        QCOMPARE(link->console.newest(), std::string("Modbus timeout"));
        QCOMPARE(error(writeWindow.get()), "Modbus timeout");
        link->drive.image().StoreRegValue(5, 77);
        setFields(readWindow.get(), 1, 0, 26);
        send(readWindow.get());
        QCOMPARE(link->console.newest(), std::string("Modbus timeout"));
        QCOMPARE(link->drive.image().RegValue()[5], 77);
    }

    void linkClosedSendsNothing() {
        link->master.closeLink();
        setFields(writeWindow.get(), 1, 85, 1);
        send(writeWindow.get());
        setFields(readWindow.get(), 1, 450, 60);
        send(readWindow.get());
        QVERIFY(link->console.lines.empty());
        QVERIFY(error(readWindow.get()).isEmpty());
    }

    void closeHides() {
        for (QWidget* w : {static_cast<QWidget*>(writeWindow.get()), static_cast<QWidget*>(readWindow.get())}) {
            w->show();
            w->findChild<QPushButton*>("closeButton")->click();
            QVERIFY(!w->isVisible());
            w->show();
            w->close();
            QVERIFY(!w->isVisible());
        }
    }
};

QTEST_MAIN(RegisterWindowsTest)
#include "test_register_windows.moc"
