// The termios serial port on a pty pair, and the port-number mapping.

#include "platform/serial/LineClock.h"
#include "platform/serial/PortHolders.h"
#include "platform/serial/PortName.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/PtyMaster.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace dravolt;

namespace {
// Line settings from a name such as "38400 8E1".
SerialSettings lineSettings(const QString& text) {
    const QStringList parts = text.split(' ');
    const QString format = parts.value(1, "8N1");
    SerialSettings settings;
    settings.baud = parts[0].toInt();
    settings.dataBits = format[0].digitValue();
    settings.parity = QString("NOEMS").indexOf(format[1]);
    settings.stopBits = format[2].digitValue();
    return settings;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::chrono::steady_clock::duration after(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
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

    void wireTimeOfCharacters_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("seconds");
        QTest::newRow("loader at 38400 8N1") << "38400 8N1" << 10 << 4096 << 4096 * 10 / 38400.0;  // 1.0667 s
        QTest::newRow("loader at 19200 8N1") << "19200 8N1" << 10 << 4096 << 4096 * 10 / 19200.0;  // 2.1333 s
        QTest::newRow("8E1 adds the parity bit") << "38400 8E1" << 11 << 4096 << 4096 * 11 / 38400.0;
        QTest::newRow("8N2 adds a stop bit") << "38400 8N2" << 11 << 4096 << 4096 * 11 / 38400.0;
        QTest::newRow("8O2") << "9600 8O2" << 12 << 100 << 100 * 12 / 9600.0;
        QTest::newRow("mark and space are parity bits too") << "9600 8M1" << 11 << 8 << 8 * 11 / 9600.0;
        QTest::newRow("7S1") << "9600 7S1" << 10 << 8 << 8 * 10 / 9600.0;
        QTest::newRow("one byte at 115200") << "115200 8N1" << 10 << 1 << 10 / 115200.0;
        QTest::newRow("data block at 115200") << "115200 8N1" << 10 << 264 << 264 * 10 / 115200.0;
        QTest::newRow("nothing") << "9600 8N1" << 10 << 0 << 0.0;
    }
    void wireTimeOfCharacters() {
        QFETCH(QString, line);
        QFETCH(int, bits);
        QFETCH(int, count);
        QFETCH(double, seconds);
        const SerialSettings settings = lineSettings(line);
        QCOMPARE(bitsPerCharacter(settings), bits);
        const double wire = ::seconds(wireTime(std::size_t(count), settings));
        QVERIFY2(wire >= seconds && wire < seconds + 1e-8, qPrintable(QString::number(wire, 'f', 9)));
    }

    // A read's deadline: the request has left the wire (behind what was
    // written before it), the awaited bytes take their wire time, then the
    // time-out runs: the drive's silence, not the line's length.
    void readDeadline_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("writes");  // byte counts, written at 0 s one after another
        QTest::addColumn<double>("readAt");      // seconds after the first write
        QTest::addColumn<int>("awaited");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<double>("deadline");  // seconds after the first write
        QTest::newRow("loader at 38400: acknowledge after 1.0667 s + 1 byte + 1.0 s")
            << "38400 8N1" << QList<int>{4096} << 0.0 << 1 << 1.0 << (4097 * 10 / 38400.0 + 1.0);
        QTest::newRow("loader at 19200 8E1")
            << "19200 8E1" << QList<int>{4096} << 0.0 << 1 << 1.0 << (4097 * 11 / 19200.0 + 1.0);
        QTest::newRow("read called while the request is still going out")
            << "9600 8N1" << QList<int>{264} << 0.2 << 1 << 1.0 << (265 * 10 / 9600.0 + 1.0);
        QTest::newRow("after a pause longer than the request: from the read on")
            << "38400 8N1" << QList<int>{8} << 0.2 << 7 << 0.3 << (0.2 + 7 * 10 / 38400.0 + 0.3);
        QTest::newRow("100 registers at 9600: the reply's own wire time")
            << "9600 8N1" << QList<int>{8} << 0.0 << 205 << 0.05 << (213 * 10 / 9600.0 + 0.05);
        QTest::newRow("writes queue behind each other")
            << "115200 8N2" << QList<int>{16, 264, 16} << 0.0 << 1 << 1.0 << (297 * 11 / 115200.0 + 1.0);
        QTest::newRow("nothing written") << "9600 8N1" << QList<int>{} << 0.0 << 0 << 0.1 << 0.1;
    }
    void readDeadline() {
        QFETCH(QString, line);
        QFETCH(QList<int>, writes);
        QFETCH(double, readAt);
        QFETCH(int, awaited);
        QFETCH(double, timeout);
        QFETCH(double, deadline);
        LineClock clock(lineSettings(line));
        const auto start = std::chrono::steady_clock::now();
        for (int count : writes)
            clock.send(start, std::size_t(count));
        const double got = seconds(clock.deadline(start + after(readAt), std::size_t(awaited), after(timeout)) - start);
        QVERIFY2(got >= deadline - 1e-8 && got < deadline + 1e-6, qPrintable(QString::number(got, 'f', 9)));
    }

    // On a port the kernel takes a large write at once; the read after it
    // still waits for the write's wire time before its time-out starts, and a
    // reply that comes while the request is still on the wire is read.
    void readAfterALargeWriteWaitsForTheWire() {
        std::string device, error;
        int master = openPtyMaster(device);
        SerialSettings settings;
        settings.baud = 9600;
        auto port = openSerialPort(device, settings, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(0.1);
        const std::vector<uint8_t> request(1920, 0x55);  // 2.0 s at 9600 8N1
        const double wire = 1921 * 10 / 9600.0;

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port->write(request.data(), request.size()), 1920);
        uint8_t answer = 0;
        QCOMPARE(port->read(&answer, 1), 0);  // nothing comes: the whole wire time, then the time-out
        QVERIFY2(clock.nsecsElapsed() >= qint64((wire + 0.1) * 1e9), qPrintable(QString::number(clock.elapsed())));

        // A drive that answers 1 s after the write, long before the bytes
        // could have reached it on a real line, is heard.
        std::vector<char> drained(4096);
        QVERIFY(::read(master, drained.data(), drained.size()) > 0);
        std::thread drive([master] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            [[maybe_unused]] auto n = ::write(master, "\x01", 1);
        });
        QCOMPARE(port->write(request.data(), request.size()), 1920);
        QCOMPARE(port->read(&answer, 1), 1);
        QCOMPARE(answer, uint8_t(0x01));
        drive.join();
        ::close(master);
    }

    // Closing waits until the port's account of the wire says the last byte
    // has left: the closing command of a programming run reaches the drive.
    void closeWaitsForTheWire_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::newRow("16 bytes at 1200 8N1") << "1200 8N1" << 16;  // the closing command's block
        QTest::newRow("30 bytes at 1200 8E2") << "1200 8E2" << 30;
        QTest::newRow("100 bytes at 9600 8O1") << "9600 8O1" << 100;
    }
    void closeWaitsForTheWire() {
        QFETCH(QString, line);
        QFETCH(int, count);
        std::string device, error;
        int master = openPtyMaster(device);
        const SerialSettings settings = lineSettings(line);
        auto port = openSerialPort(device, settings, error);
        QVERIFY2(port, error.c_str());
        const std::vector<uint8_t> bytes(std::size_t(count), 0x38);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port->write(bytes.data(), bytes.size()), count);
        port.reset();
        const double wire = seconds(wireTime(std::size_t(count), settings));
        QVERIFY2(clock.nsecsElapsed() >= qint64(wire * 1e9), qPrintable(QString::number(clock.elapsed())));
        ::close(master);
    }

    // Who holds a busy port, from a /proc tree whose entries are of every
    // kind a listing can meet: never an exception.
    void holdersFromAProcTree_data() {
        QTest::addColumn<QStringList>("entries");  // "PID:fd" links to the port, "PID:other", "PID:file" (fd is a file)
        QTest::addColumn<QList<long>>("holders");
        QTest::newRow("one holder") << QStringList{"12:fd", "13:other"} << QList<long>{12};
        QTest::newRow("self is not listed") << QStringList{"77:fd", "40:fd"} << QList<long>{40};
        QTest::newRow("a pid beyond long") << QStringList{"99999999999999999999999:fd", "5:fd"} << QList<long>{5};
        QTest::newRow("not numbers") << QStringList{"self:fd", "12a:fd", "-3:fd"} << QList<long>{};
        QTest::newRow("fd is no folder") << QStringList{"8:file", "9:fd"} << QList<long>{9};
        QTest::newRow("a process without fd") << QStringList{"6:none", "7:fd"} << QList<long>{7};
    }
    void holdersFromAProcTree() {
        QFETCH(QStringList, entries);
        QFETCH(QList<long>, holders);
        QTemporaryDir proc;
        const std::filesystem::path root = proc.path().toStdString();
        const std::filesystem::path target = root / "ttyUSB0";
        std::ofstream(target.string()) << "";
        for (const QString& entry : entries) {
            const std::filesystem::path process = root / entry.section(':', 0, 0).toStdString();
            const QString kind = entry.section(':', 1);
            std::filesystem::create_directories(process);
            if (kind == "file") {
                std::ofstream((process / "fd").string()) << "";
            } else if (kind != "none") {
                std::filesystem::create_directories(process / "fd");
                std::filesystem::create_symlink(kind == "fd" ? target : root / "other", process / "fd" / "3");
            }
        }
        std::set<long> found = processesWithOpen(root, target, 77);
        QCOMPARE(QList<long>(found.begin(), found.end()), holders);
        QVERIFY(processesWithOpen(root / "gone", target, 77).empty());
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
        // Parity never reaches a pty: it keeps the odd and mark/space flags only.
        static constexpr tcflag_t kKept[] = {0, PARODD, 0, CMSPAR | PARODD, CMSPAR};
        QCOMPARE(line.c_cflag & (PARENB | PARODD | CMSPAR), kKept[parity]);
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
        // By whom: the holder of the port's lock, this test.
        QVERIFY2(error.find("(pid " + std::to_string(::getpid()) + ")") != std::string::npos, error.c_str());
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
