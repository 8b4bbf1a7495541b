// The names of serial ports beyond their /dev node (stable links, USB
// identity, latency timer) and ports chosen by serial number, against a
// fixture tree standing in for /sys and /dev.

#include "core/link/PortChoice.h"
#include "platform/serial/DeviceTree.h"
#include "platform/serial/PortName.h"
#include "tests/support/DeviceTreeFixture.h"

#include <QtTest>

using namespace dravolt;

class DeviceTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv("DRAVOLT_DEVICE_ROOT", tree_.root().toUtf8()); }
    void cleanup() { qunsetenv("DRAVOLT_DEVICE_ROOT"); }

    void listsPortsWithTheirNames() {
        const std::vector<PortInfo> ports = listSerialPorts();
        QCOMPARE(ports.size(), std::size_t(3));
        const PortInfo& ftdi = ports[0];
        QCOMPARE(ftdi.number, kFirstUsbPort);
        QCOMPARE(ftdi.device, std::string("/dev/ttyUSB0"));
        QCOMPARE(ftdi.byId, std::string(DeviceTreeFixture::kFtdiById));
        QCOMPARE(ftdi.byPath, std::string(DeviceTreeFixture::kFtdiByPath));
        QCOMPARE(ftdi.vendorId + ":" + ftdi.productId, std::string("0403:6001"));
        QCOMPARE(ftdi.manufacturer + "|" + ftdi.product + "|" + ftdi.serial,
                 std::string("FTDI|FT232R USB UART|A10K3XYZ"));
        // udev made no links for the second adapter, and it names no maker.
        QCOMPARE(ports[1].device, std::string("/dev/ttyUSB1"));
        QVERIFY(ports[1].byId.empty() && ports[1].manufacturer.empty());
        QCOMPARE(ports[1].serial, std::string("A10K9ABC"));
        // A CDC-ACM tty's sysfs device is the USB interface itself.
        QCOMPARE(ports[2].number, kFirstAcmPort);
        QCOMPARE(ports[2].serial, std::string("E66138935F2B"));
    }

    void labels_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("maker, product, serial") << 0 << "33: /dev/ttyUSB0 (FTDI FT232R USB UART, serial A10K3XYZ)";
        QTest::newRow("no maker") << 1 << "34: /dev/ttyUSB1 (USB Serial, serial A10K9ABC)";
    }
    void labels() {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(QString::fromStdString(portLabel(listSerialPorts()[static_cast<std::size_t>(index)])), label);
        // The windows' port field still reads the number from the label.
        QCOMPARE(parsePortChoice(label.toStdString()).number, index + kFirstUsbPort);
    }

    void bySerial_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("device");  // Found: the device; else: in the error text
        QTest::newRow("one adapter") << "serial:3XYZ" << int(SerialMatch::Found) << "/dev/ttyUSB0";
        QTest::newRow("CDC-ACM") << " serial:E661 " << int(SerialMatch::Found) << "/dev/ttyACM0";
        QTest::newRow("two adapters") << "serial:A10K" << int(SerialMatch::Ambiguous)
                                      << "/dev/ttyUSB1 (serial A10K9ABC)";
        QTest::newRow("none") << "serial:ZZZ" << int(SerialMatch::None) << "/dev/ttyUSB0 A10K3XYZ";
        QTest::newRow("a device path is no serial")
            << "/dev/serial/by-id/x" << int(SerialMatch::Found) << "/dev/serial/by-id/x";
    }
    void bySerial() {
        QFETCH(QString, named);
        QFETCH(int, match);
        QFETCH(QString, device);
        PortChoice port = parsePortChoice(named.toStdString());
        std::string error;
        QCOMPARE(int(resolvePortSerial(port, error)), match);
        if (match == int(SerialMatch::Found))
            QCOMPARE(QString::fromStdString(port.device), device);
        else
            QVERIFY2(QString::fromStdString(error).contains(device), error.c_str());
    }

    void stableNameLeadsToTheTty() {
        QCOMPARE(ttyNameOf(DeviceTreeFixture::kFtdiById), std::string("ttyUSB0"));
        QCOMPARE(ttyNameOf("/dev/ttyACM0"), std::string("ttyACM0"));
    }

    void latencyAdvice_data() {
        QTest::addColumn<QString>("tty");
        QTest::addColumn<int>("timer");
        QTest::addColumn<bool>("advised");
        QTest::newRow("FTDI at 16 ms") << "ttyUSB0" << 16 << true;
        QTest::newRow("already 1 ms") << "ttyUSB1" << 1 << false;
        QTest::newRow("no timer (CDC-ACM)") << "ttyACM0" << -1 << false;
        QTest::newRow("no sysfs entry (pty)") << "pts7" << -1 << false;
    }
    void latencyAdvice() {
        QFETCH(QString, tty);
        QFETCH(int, timer);
        QFETCH(bool, advised);
        QCOMPARE(latencyTimerOf(tty.toStdString()), timer);
        const QString advice = QString::fromStdString(dravolt::latencyAdvice(tty.toStdString(), timer));
        QCOMPARE(!advice.isEmpty(), advised);
        if (advised)
            QVERIFY2(advice.contains("/sys/bus/usb-serial/devices/ttyUSB0/latency_timer") && advice.contains("16 ms"),
                     qPrintable(advice));
    }

private:
    DeviceTreeFixture tree_;
};

QTEST_GUILESS_MAIN(DeviceTreeTest)
#include "test_device_tree.moc"
