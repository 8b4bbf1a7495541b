// Frames, CRC, log format and result codes of the Modbus master, on a fake port.

#include "core/modbus/Modbus.h"
#include "platform/serial/FakePort.h"

#include <QRegularExpression>
#include <QtTest>

using namespace dravolt;
using Bytes = std::vector<uint8_t>;
Q_DECLARE_METATYPE(Bytes)

// Replies below carry CRCs computed outside this code base (a bitwise CRC-16/MODBUS
// in python, checked against "123456789" -> 0x4B37), so a fault in ModbusCRC16
// cannot hide by building both sides of a comparison.

class ModbusFrames : public QObject {
    Q_OBJECT
    FakePort* port = nullptr;
    RecordingConsole console;
    RecordingDelay delay;
    std::unique_ptr<ModbusMaster> master;

private slots:
    void init() {
        console.lines.clear();
        master = std::make_unique<ModbusMaster>(console, delay);
        auto fake = std::make_unique<FakePort>();
        port = fake.get();
        master->openLink(std::move(fake), 3);
    }

    void crc_data() {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("digits 1-9") << Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'} << 0x4B37;
        QTest::newRow("read 26 from 0") << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A} << 0x01C4;
        QTest::newRow("write 1 to 90") << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01} << 0x1968;
        QTest::newRow("empty") << Bytes{} << 0xFFFF;
    }
    void crc() {
        QFETCH(Bytes, bytes);
        QFETCH(int, crc);
        QCOMPARE(ModbusCRC16(bytes.data(), static_cast<uint16_t>(bytes.size())), crc);
    }

    void requestFrames_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<Bytes>("frame");
        QTest::newRow("read 26") << 1 << 3 << 0 << 26 << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xC4, 0x01};
        QTest::newRow("save eeprom") << 1 << 6 << 90 << 1 << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01, 0x68, 0x19};
        QTest::newRow("probe") << 1 << 3 << 0 << 1 << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
        QTest::newRow("boot request") << 1 << 6 << 0x5C << 1 << Bytes{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x18};
        QTest::newRow("slave 257 sends 1")
            << 257 << 6 << 90 << 1 << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01, 0x68, 0x19};
    }
    void requestFrames() {
        QFETCH(int, slave);
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(Bytes, frame);
        auto built = BuildRequest(static_cast<uint16_t>(slave), static_cast<uint8_t>(function),
                                  static_cast<uint16_t>(address), static_cast<uint16_t>(value));
        QCOMPARE(Bytes(built.begin(), built.end()), frame);
    }

    void logLineFormat() {
        Bytes frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xC4, 0x01};
        QCOMPARE(FormatFrameHex("TX:", frame.data(), frame.size()), std::string("TX:01 03 00 00 00 1A C4 01 "));
        QCOMPARE(FormatFrameHex("RX:", frame.data(), 0), std::string("RX:"));
        QRegularExpression stamp("^\\(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\) $");
        QVERIFY(stamp.match(QString::fromStdString(TrafficTimestamp())).hasMatch());
        QRegularExpression loose("^\\(\\d?\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\) $");
        QVERIFY(loose.match(QString::fromStdString(TrafficTimestamp(true))).hasMatch());
    }

    void errorStrings_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Success";
        QTest::newRow("1") << 1 << "Modbus send fail";
        QTest::newRow("2") << 2 << "Modbus invail device";
        QTest::newRow("3") << 3 << "Modbus CRC error";
        QTest::newRow("4") << 4 << "Modbus Missing data";
        QTest::newRow("5") << 5 << "Modbus timeout";
        QTest::newRow("7") << 7 << "Modbus unknow";
        QTest::newRow("65535") << 65535 << "Modbus unknow";
    }
    void errorStrings() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString(ModbusErrorString(static_cast<uint16_t>(code))), text);
    }

    // Read outcomes: the reply the fake port plays, the result, and what the log holds.
    void readResults_data() {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("rxLogged");
        Bytes good{0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35};
        Bytes otherSlave{0x02, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0x8C, 0x35};
        Bytes altered = good;
        altered[4] ^= 0x01;
        QTest::newRow("success") << good << 0 << true;
        QTest::newRow("other slave") << otherSlave << 2 << true;
        QTest::newRow("altered data byte") << altered << 3 << true;
        QTest::newRow("cut short") << Bytes(good.begin(), good.begin() + 5) << 4 << true;
        QTest::newRow("no reply") << Bytes{} << 5 << false;
        QTest::newRow("exception reply") << Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1} << 4 << true;
    }
    void readResults() {
        QFETCH(Bytes, reply);
        QFETCH(int, result);
        QFETCH(bool, rxLogged);
        master->RegValue[10] = 7;
        master->RegValue[11] = 8;
        port->queue(reply);
        QCOMPARE(int(master->Modbus03Read(1, 10, 2)), result);
        QCOMPARE(port->written, (Bytes{0x01, 0x03, 0x00, 0x0A, 0x00, 0x02, 0xE4, 0x09}));
        QCOMPARE(console.lines.size(), std::size_t(rxLogged ? 2 : 1));
        QVERIFY(QString::fromStdString(console.lines[0]).endsWith("TX:01 03 00 0A 00 02 E4 09 "));
        if (rxLogged) {
            std::size_t n = std::min(reply.size(), std::size_t(9));
            QVERIFY(console.lines[1].ends_with(FormatFrameHex("RX:", reply.data(), n)));
        }
        if (result == 0) {
            QCOMPARE(master->RegValue[10], uint16_t(0x1234));
            QCOMPARE(master->RegValue[11], uint16_t(0xFFFF));
        } else {
            QCOMPARE(master->RegValue[10], uint16_t(7));
            QCOMPARE(master->RegValue[11], uint16_t(8));
        }
    }

    void readOfZeroRegisters() {
        port->queue({0x01, 0x03, 0x00, 0x20, 0xF0});
        auto before = master->RegValue;
        QCOMPARE(int(master->Modbus03Read(1, 0, 0)), 0);
        QVERIFY(master->RegValue == before);
    }

    void readRefusedBeforeSending_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::newRow("198 registers") << 0 << 198 << int(MB_OUT_OF_RANGE);
        QTest::newRow("past the image") << 400 << 101 << int(MB_OUT_OF_RANGE);
        QTest::newRow("last 100 fits") << 400 << 100 << int(MB_TIMEOUT);
        QTest::newRow("197 fits") << 0 << 197 << int(MB_TIMEOUT);
    }
    void readRefusedBeforeSending() {
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, result);
        QCOMPARE(int(master->Modbus03Read(1, uint16_t(start), uint16_t(count))), result);
        QCOMPARE(port->written.empty(), result == MB_OUT_OF_RANGE);
        QCOMPARE(console.lines.empty(), result == MB_OUT_OF_RANGE);
    }

    void portErrorIsNotAByteCount() {
        port->broken = true;
        QCOMPARE(int(master->Modbus03Read(1, 0, 26)), int(MB_PORT_ERROR));
        QCOMPARE(int(master->Modbus06Write(1, 90, 1)), int(MB_PORT_ERROR));
        for (const auto& line : console.lines)
            QVERIFY(line.find("RX:") == std::string::npos);
    }

    void writeResults_data() {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("result");
        Bytes echo{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01, 0x68, 0x19};
        QTest::newRow("echo") << echo << 0;
        QTest::newRow("other value") << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x02, 0x28, 0x18} << 3;
        QTest::newRow("short") << Bytes(echo.begin(), echo.begin() + 7) << 4;
        QTest::newRow("none") << Bytes{} << 5;
    }
    void writeResults() {
        QFETCH(Bytes, reply);
        QFETCH(int, result);
        auto before = master->RegValue;
        port->queue(reply);
        QCOMPARE(int(master->Modbus06Write(1, 90, 1)), result);
        QVERIFY(master->RegValue == before);
    }

    void busGuardGivesUpAfterFourLooks() {
        master->BusBusy = 1;
        QVERIFY(!master->AcquireBus(0.1, "Bus busy"));
        QCOMPARE(delay.withEvents, 4);
        QCOMPARE(console.newest(), std::string("Bus busy"));
        QVERIFY(port->written.empty());
    }

    void busGuardTakesFreedBus() {
        RecordingDelay freeing;
        ModbusMaster other(console, freeing);
        other.BusBusy = 1;
        freeing.onEventPause = [&] { if (freeing.withEvents == 3) other.BusBusy = 0; };
        QVERIFY(other.AcquireBus(0.05, "Bus busy"));
        QCOMPARE(other.BusBusy, 1);
        QCOMPARE(freeing.withEvents, 3);
    }
};

QTEST_GUILESS_MAIN(ModbusFrames)
#include "test_modbus_frames.moc"
