// The termios serial port on a pty pair, and the port-number mapping.

#include "platform/serial/PortName.h"
#include "platform/serial/SerialPort.h"

#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace dravolt;

namespace {
// The master side of a fresh pty; its slave device path in `device`.
int openPtyMaster(std::string& device) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    device = ptsname(master);
    return master;
}
}  // namespace

class Serial : public QObject {
    Q_OBJECT
private slots:
    void readWaitsForAllBytesOrTimeout() {
        std::string device, error;
        int master = openPtyMaster(device);
        auto port = openSerialPort(device, SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(0.2);

        QCOMPARE(::write(master, "abc", 3), ssize_t(3));
        uint8_t buffer[8] = {};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port->read(buffer, 5), 3);  // short: only after the time-out
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 3), QByteArray("abc"));

        QCOMPARE(::write(master, "12345", 5), ssize_t(5));
        QCOMPARE(port->read(buffer, 5), 5);
        QCOMPARE(port->read(buffer, 1), 0);

        QCOMPARE(port->write(reinterpret_cast<const uint8_t*>("xyz"), 3), 3);
        char echo[3];
        QCOMPARE(::read(master, echo, 3), ssize_t(3));
        QCOMPARE(QByteArray(echo, 3), QByteArray("xyz"));
        ::close(master);
    }

    // A time-out that is no whole number of milliseconds is still waited out in full.
    void readNeverEndsBeforeAFractionalTimeout() {
        std::string device, error;
        int master = openPtyMaster(device);
        auto port = openSerialPort(device, SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(0.0109);
        uint8_t buffer[1];
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(port->read(buffer, 1), 0);
            QVERIFY2(clock.nsecsElapsed() >= 10900000, qPrintable(QString::number(clock.nsecsElapsed())));
        }
        ::close(master);
    }

    void closedPeerIsAPortError() {
        std::string device, error;
        int master = openPtyMaster(device);
        auto port = openSerialPort(device, SerialSettings{}, error);
        QVERIFY(port);
        port->setTimeout(1.0);
        ::close(master);
        uint8_t buffer[4];
        QVERIFY(port->read(buffer, 4) < 0);
    }

    // Every parity and stop-bit setting opens on a pty, and the line keeps
    // what a pty can keep: 8 data bits and the stop bits asked for. A pty
    // has no parity, so there (only there) it is set to none; a real port
    // that does not keep a setting fails the open.
    void lineSettingsOnAPty_data() {
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        for (int p = 0; p <= 4; ++p)
            for (int stop : {1, 2})
                QTest::addRow("parity %d, %d stop bits", p, stop) << p << stop;
    }
    void lineSettingsOnAPty() {
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        std::string device, error;
        int master = openPtyMaster(device);
        SerialSettings settings;
        settings.parity = parity;
        settings.stopBits = stopBits;
        auto port = openSerialPort(device, settings, error);
        QVERIFY2(port, error.c_str());
        termios line{};
        QCOMPARE(::tcgetattr(master, &line), 0);  // the master reads the pty's line settings
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & CSTOPB, stopBits == 2 ? tcflag_t(CSTOPB) : tcflag_t(0));
        QCOMPARE(line.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(0));
        ::close(master);
    }

    void openErrorsTellWhatToDo() {
        std::string error;
        QVERIFY(!openSerialPort(std::string("/dev/ttyUSB31-missing"), SerialSettings{}, error));
        QVERIFY2(error.find("does not exist") != std::string::npos, error.c_str());
        QVERIFY(error.find("Ports found") != std::string::npos);

        std::string device;
        int master = openPtyMaster(device);
        auto first = openSerialPort(device, SerialSettings{}, error);
        QVERIFY(first);
        QVERIFY(!openSerialPort(device, SerialSettings{}, error));
        QVERIFY2(error.find("busy") != std::string::npos, error.c_str());
        first.reset();
        QVERIFY(openSerialPort(device, SerialSettings{}, error));  // released on close
        ::close(master);

        SerialSettings odd;
        odd.baud = 12345;
        QVERIFY(!openSerialPort(device, odd, error));
        QVERIFY(error.find("12345") != std::string::npos);
    }

    void portNumbers_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        QTest::newRow("1") << 1 << "/dev/ttyS0";
        QTest::newRow("32") << 32 << "/dev/ttyS31";
        QTest::newRow("33") << 33 << "/dev/ttyUSB0";
        QTest::newRow("65") << 65 << "/dev/ttyACM0";
        QTest::newRow("96") << 96 << "/dev/ttyACM31";
        QTest::newRow("97") << 97 << "";
        QTest::newRow("0") << 0 << "";
    }
    void portNumbers() {
        QFETCH(int, number);
        QFETCH(QString, device);
        QCOMPARE(QString::fromStdString(devicePathForPort(number)), device);
    }

    void environmentMapsAPort() {
        std::string device;
        int master = openPtyMaster(device);
        qputenv("DRAVOLT_COM7", device.c_str());
        QCOMPARE(devicePathForPort(7), device);
        bool listed = false;
        for (const auto& port : listSerialPorts())
            listed = listed || (port.number == 7 && port.device == device);
        QVERIFY(listed);
        std::string error;
        QVERIFY2(openSerialPort(7, SerialSettings{}, error), error.c_str());
        qunsetenv("DRAVOLT_COM7");
        ::close(master);
    }
};

QTEST_GUILESS_MAIN(Serial)
#include "test_serial.moc"
