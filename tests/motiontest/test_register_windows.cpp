// The single-register test windows against dravolt-sim: exact frames, the
// slave address of the window, reads landing in the image, refused ranges.

#include "core/motion/RegisterTest.h"
#include "configurator/motiontest/RegisterTestWindows.h"
#include "tests/support/SimLink.h"

#include <QLabel>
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

private slots:
    void init() {
        const QString failed = startLinked({"--noise", "0"}, 0.1);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        writeWindow = std::make_unique<RegWriteTestWindow>(link->master);
        readWindow = std::make_unique<RegReadTestWindow>(link->master);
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

    void readFillsOnlyTheRequestedWords() {
        QCOMPARE(sim->command("set 11 2400"), QString("ok"));
        link->master.StoreRegValue(26, 0xBEEF);
        setFields(readWindow.get(), 1, 0, 26);
        send(readWindow.get());
        QVERIFY(QString::fromStdString(link->console.lines[0]).contains("TX:01 03 00 00 00 1A C4 01 "));
        QCOMPARE(link->master.RegValue()[11], 2400);
        QCOMPARE(link->master.RegValue()[26], 0xBEEF);
        QVERIFY(error(readWindow.get()).isEmpty());
    }

    void refusedReads_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("reason");
        QTest::newRow("past the image") << 450 << 60 << "registers 450 to 509 refused";
        QTest::newRow("one past the end") << 499 << 2 << "register image ends at register 499";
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
        QCOMPARE(count->maximum(), 197);
        QCOMPARE(first->maximum(), 499);
        // A read at the very end still goes out (the drive answers it with an exception).
        setFields(readWindow.get(), 1, 499, 1);
        send(readWindow.get());
        QCOMPARE(link->requests(), 1);
        QCOMPARE(error(readWindow.get()), "Modbus Missing data");
    }

    void refusalTexts() {
        QCOMPARE(ReadRequestError(0, 197), std::string());
        QCOMPARE(ReadRequestError(303, 197), std::string());
        QVERIFY(ReadRequestError(0, 198).find("at most 197 registers") != std::string::npos);
        QVERIFY(ReadRequestError(304, 197).find("refused") != std::string::npos);
    }

    void failureTextGoesToTheConsole() {
        QCOMPARE(sim->command("fault no-reply"), QString("ok"));
        setFields(writeWindow.get(), 1, 85, 1);
        send(writeWindow.get());
        QCOMPARE(link->console.newest(), std::string("Modbus timeout"));
        QCOMPARE(error(writeWindow.get()), "Modbus timeout");
        link->master.StoreRegValue(5, 77);
        setFields(readWindow.get(), 1, 0, 26);
        send(readWindow.get());
        QCOMPARE(link->console.newest(), std::string("Modbus timeout"));
        QCOMPARE(link->master.RegValue()[5], 77);
    }

    void bypassTheBusGuard() {
        link->master.TakeBus();
        setFields(writeWindow.get(), 1, 77, 5);
        send(writeWindow.get());
        QCOMPARE(sim->get(77), 5);
        QCOMPARE(link->master.BusBusy(), 1);
        QCOMPARE(link->delay.withEvents, 0);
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
