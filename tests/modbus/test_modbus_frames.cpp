// Frames, CRC, log format and result codes of the Modbus master, on a fake port.

#include "core/modbus/BusGuard.h"
#include "core/modbus/Modbus.h"
#include "platform/serial/EchoPort.h"
#include "tests/fakes/FakePort.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QRegularExpression>
#include <QtTest>

#include <type_traits>
#include <utility>
#include <vector>

using namespace dravolt;
using Bytes = std::vector<uint8_t>;
// Lets QTest keep a whole frame as one cell of a data table, which the Bytes columns and
// QFETCH(Bytes, ...) below rely on.
Q_DECLARE_METATYPE(Bytes)

// Replies below carry CRCs computed outside this code base (a bitwise CRC-16/MODBUS
// in python, checked against "123456789" -> 0x4B37), so a fault in ModbusCRC16
// cannot hide by building both sides of a comparison.

class ModbusFrames : public QObject {
    Q_OBJECT
    FakePort* port = nullptr;
    // QTest uses one object for all the tests, so these members outlive a single test. init() puts
    // them back to a known state.
    RecordingConsole console;
    RecordingDelay delay;
    RegisterImage image;
    // Owns the port once openLink has taken it. The plain pointer `port` only looks into it, and
    // is of no use after a test opens another link.
    std::unique_ptr<ModbusMaster> master;

    // The drive answers each request with `reply` (bytes queued before a
    // request belong to no request and are emptied away).
    void replyWith(const Bytes& reply) {
        // The reply is queued from inside the write, so it arrives after the request has gone out.
        // An empty reply queues nothing, and the master runs into its time-out.
        port->onWrite = [reply](const Bytes&, FakePort& fake) { fake.queue(reply); };
    }
    // Replies in turn, one per request.
    void repliesInTurn(const std::vector<Bytes>& replies) {
        // The counter is shared because the callback may be copied: the copies then advance
        // through the same list. Once the replies are used up, further requests meet silence.
        auto next = std::make_shared<std::size_t>(0);
        port->onWrite = [replies, next](const Bytes&, FakePort& fake) {
            if (*next < replies.size())
                fake.queue(replies[(*next)++]);
        };
    }
    // Compares whole lines, so it finds only messages logged without a time stamp in front.
    static bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

private slots:
    // QTest calls this before each test and again before each data row, so no row sees the frames,
    // log lines or register values of the one before.
    void init() {
        console.lines.clear();
        image = RegisterImage();
        // A new master also forgets the retry setting, the count of repeats and what was learned
        // about the echo.
        master = std::make_unique<ModbusMaster>(console);
        // The callback holds the image's address. Resetting the image by assignment, as above,
        // keeps that address valid.
        master->onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image);
        // This text turns up in brackets in the notices that readResults and adapterEcho expect,
        // so it has to change together with them.
        master->setEchoHint("--echo, or the check box in the communication setup");
        auto fake = std::make_unique<FakePort>();
        // The pointer has to be taken before the move, which leaves `fake` empty.
        port = fake.get();
        master->openLink(std::move(fake), 3);
        // A read answered without a copy of itself shows an adapter that does
        // not echo, as a configurator's first status read does: from then on
        // a write's reply is taken for what it is.
        replyWith({0x01, 0x03, 0x02, 0x00, 0x00, 0xB8, 0x44});
        QCOMPARE(int(master->Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
        // Three states: false for an adapter known not to echo, true for one that does, and empty
        // while nothing has been learned.
        QCOMPARE(master->echoLearned(), std::optional<bool>(false));
        // From here on the line is silent unless a test sets a reply, which is why accepted
        // requests in readRefusedBeforeSending end in a time-out. The records are emptied too, so
        // the tests count only their own traffic and can take lines[0] as their own TX line.
        port->onWrite = nullptr;
        port->written.clear();
        port->writes.clear();
        port->inputFlushes = 0;
        console.lines.clear();
    }

    void crc_data() {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("digits 1-9") << Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'} << 0x4B37;
        // The CRC is compared as a number here. On the wire its low byte goes first, so 0x01C4
        // appears as C4 01 in the same request under requestFrames.
        QTest::newRow("read 26 from 0") << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A} << 0x01C4;
        QTest::newRow("write 1 to 90") << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01} << 0x1968;
        // With no bytes to work on, the CRC keeps its starting value, 0xFFFF.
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
        // The layout is slave, function, register address high and low, value high and low, then
        // the CRC low and high. For a read the value is the register count: 26 is 0x001A.
        QTest::newRow("read 26") << 1 << 3 << 0 << 26 << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xC4, 0x01};
        QTest::newRow("save eeprom") << 1 << 6 << 90 << 1 << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01, 0x68, 0x19};
        QTest::newRow("probe") << 1 << 3 << 0 << 1 << Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
        QTest::newRow("boot request") << 1 << 6 << 0x5C << 1 << Bytes{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x18};
        // Only the low byte of the slave number fits in the frame: 257 is 0x0101 and goes out as
        // 0x01, which gives the same bytes as the row for slave 1.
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

    // A request longer than the fixed form gets its CRC after all its bytes.
    void requestFrameOfAnyLength() {
        // Function 0x10 with 2 registers from 0x005A, a byte count of 4, and the values 0x1234 and
        // 0x0001. That makes 11 bytes, and 13 with the CRC.
        const Bytes body{0x01, 0x10, 0x00, 0x5A, 0x00, 0x02, 0x04, 0x12, 0x34, 0x00, 0x01};
        Bytes whole = body;
        whole.insert(whole.end(), {0xF3, 0x9A});
        QCOMPARE(RequestFrame(body), whole);
        const auto fixed = BuildRequest(1, kFnReadHolding, 0, 1);
        // For the six bytes of a plain read, both ways of building a frame must agree.
        QCOMPARE(RequestFrame({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), Bytes(fixed.begin(), fixed.end()));
    }

    void logLineFormat() {
        Bytes frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x1A, 0xC4, 0x01};
        // Each byte is followed by a blank, the last one too. The other tests here that compare TX
        // text count on that trailing blank.
        QCOMPARE(FormatFrameHex("TX:", frame.data(), frame.size()), std::string("TX:01 03 00 00 00 1A C4 01 "));
        QCOMPARE(FormatFrameHex("RX:", frame.data(), 0), std::string("RX:"));
        QRegularExpression stamp("^\\(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\) $");
        QVERIFY(stamp.match(QString::fromStdString(TrafficTimestamp())).hasMatch());
        // The pattern above comes to 15 characters: 12 for the time, two brackets and the blank.
        // The constant has to match, or code that cuts the stamp off by length would cut in the
        // wrong place.
        QCOMPARE(TrafficTimestamp().size(), kTrafficTimestampLength);
    }

    // One form of the time of day: the hour with its leading zero.
    void timestampRecognised_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("traffic line") << "(09:11:39.451) TX:01 03 " << true;
        QTest::newRow("bare stamp") << "(23:59:59.999) " << true;
        QTest::newRow("hour without its zero") << "(3:11:39.451) Modbus timeout" << false;
        QTest::newRow("no blank after it") << "(03:11:39.451)Modbus timeout" << false;
        QTest::newRow("no milliseconds") << "(03:11:39) Modbus timeout" << false;
        QTest::newRow("a message") << "ModBus/RTU Acitve" << false;
        QTest::newRow("empty") << "" << false;
    }
    void timestampRecognised() {
        QFETCH(QString, text);
        QFETCH(bool, stamped);
        QCOMPARE(StartsWithTrafficTimestamp(text.toStdString()), stamped);
        // Only the start of a line counts: with a real stamp in front, every text in the table is
        // recognised, the empty one included.
        QVERIFY(StartsWithTrafficTimestamp(TrafficTimestamp() + text.toStdString()));
    }

    // The texts are compared letter for letter, so a reworded message needs its row changed as
    // well. Codes 7 and 65535 share the text for an unknown result.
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
        QTest::newRow("16") << 16 << "Modbus request out of range (1 to 125 registers, ending at register 499)";
        QTest::newRow("18") << 18
                            << "Modbus slave address refused, nothing sent: a drive answers at 1 to 247; 0 (every "
                               "drive) takes writes only";
        QTest::newRow("65535") << 65535 << "Modbus unknow";
    }
    void errorStrings() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString(ModbusErrorString(static_cast<ModbusResult>(code))), text);
    }

    // A result is its own type: it cannot pass for a register value or a
    // count, yet keeps the numbers the console and the logs show.
    void resultsAreTheirOwnType() {
        // These checks run at compile time. If the enum became a plain one, or a method went back
        // to returning uint16_t, the test program would no longer build.
        static_assert(!std::is_convertible_v<ModbusResult, uint16_t>);
        static_assert(!std::is_convertible_v<uint16_t, ModbusResult>);
        static_assert(std::is_same_v<decltype(std::declval<ModbusMaster&>().Modbus03Read(1, 0, 1)), ModbusResult>);
        static_assert(std::is_same_v<decltype(std::declval<ModbusMaster&>().Modbus06Write(1, 0, 1)), ModbusResult>);
        // The numbers are written out rather than taken from the enum, so inserting or reordering
        // an enumerator fails here instead of quietly changing what the logs show.
        const std::vector<std::pair<ModbusResult, int>> numbers{{ModbusResult::MB_SUCCESS, 0},
                                                                {ModbusResult::MB_SEND_FAIL, 1},
                                                                {ModbusResult::MB_INVALID_DEVICE, 2},
                                                                {ModbusResult::MB_CRC_ERROR, 3},
                                                                {ModbusResult::MB_MISSING_DATA, 4},
                                                                {ModbusResult::MB_TIMEOUT, 5},
                                                                {ModbusResult::MB_OUT_OF_RANGE, 16},
                                                                {ModbusResult::MB_PORT_ERROR, 17},
                                                                {ModbusResult::MB_BAD_SLAVE, 18}};
        for (const auto& [result, number] : numbers)
            QCOMPARE(int(result), number);
    }

    // Read outcomes: the reply the fake port plays, the result, and what the log holds.
    void readResults_data() {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("rxLogged");
        QTest::addColumn<QString>("notice");  // the line that says what did not match
        // A reply to a read of two registers: slave, function, byte count 4, 0x1234, 0xFFFF and
        // the CRC, 3 + 4 + 2 = 9 bytes. Most other rows depart from it in one respect.
        Bytes good{0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35};
        Bytes otherSlave{0x02, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0x8C, 0x35};
        Bytes altered = good;
        // Byte 4 is the low half of the first register. It turns from 0x34 to 0x35 while the CRC
        // stays as it was, so the check must fail.
        altered[4] ^= 0x01;
        const QString none;
        QTest::newRow("success") << good << 0 << true << none;
        QTest::newRow("other slave") << otherSlave << 2 << true << "Reply from slave address 2, not 1: not taken";
        QTest::newRow("altered data byte") << altered << 3 << true << none;
        QTest::newRow("cut short") << Bytes(good.begin(), good.begin() + 5) << 4 << true << none;
        QTest::newRow("no reply") << Bytes{} << 5 << false << none;
        // A complete exception reply is shorter than the 9 bytes awaited and gives the same result
        // as a reply cut short. The notice is what tells the two apart.
        QTest::newRow("exception reply") << Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1} << 4 << true
                                         << "Modbus exception 2 (illegal data address)";
        // Right CRC and length, wrong function.
        QTest::newRow("function code") << Bytes{0x01, 0x06, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x60} << 3 << true
                                       << "Reply with function code 0x06, not 0x03: not taken";
        // Right CRC, wrong length field: three registers' worth in 9 bytes (a reply to another read).
        QTest::newRow("byte count") << Bytes{0x01, 0x03, 0x06, 0x12, 0x34, 0xFF, 0xFF, 0xC6, 0xF5} << 3 << true
                                    << "Reply with byte count 6, not 4: not taken";
        // The 8 bytes of the request and one more make up the 9 bytes a proper reply would have.
        // The master thus has a full-length frame to judge, and must name the echo rather than
        // report a bare CRC error.
        QTest::newRow("the adapter's echo")
            << Bytes{0x01, 0x03, 0x00, 0x0A, 0x00, 0x02, 0xE4, 0x09, 0x01} << 3 << true
            << "The adapter echoes what it sends: turn on echo (--echo, or the check box in the communication setup)";
    }
    void readResults() {
        QFETCH(Bytes, reply);
        QFETCH(int, result);
        QFETCH(bool, rxLogged);
        QFETCH(QString, notice);
        // Known values in the two registers show whether a failed read left the image alone.
        image.StoreRegValue(10, 7);
        image.StoreRegValue(11, 8);
        replyWith(reply);
        QCOMPARE(int(master->Modbus03Read(1, 10, 2)), result);
        QCOMPARE(port->written, (Bytes{0x01, 0x03, 0x00, 0x0A, 0x00, 0x02, 0xE4, 0x09}));
        // One TX line, an RX line if anything came back, and the notice if there is one. The
        // exception row gives 1 + 1 + 1 = 3 lines, silence just 1.
        QCOMPARE(console.lines.size(), std::size_t((rxLogged ? 2 : 1) + (notice.isEmpty() ? 0 : 1)));
        if (!notice.isEmpty())
            QCOMPARE(QString::fromStdString(console.lines.back()), notice);
        QVERIFY(QString::fromStdString(console.lines[0]).endsWith("TX:01 03 00 0A 00 02 E4 09 "));
        if (rxLogged) {
            // The RX line holds no more than the 9 bytes awaited, and fewer when the reply is
            // shorter, such as the 5 of an exception.
            std::size_t n = std::min(reply.size(), std::size_t(9));
            QVERIFY(console.lines[1].ends_with(FormatFrameHex("RX:", reply.data(), n)));
        }
        if (result == 0) {
            QCOMPARE(image.RegValue()[10], uint16_t(0x1234));
            QCOMPARE(image.RegValue()[11], uint16_t(0xFFFF));
        } else {
            QCOMPARE(image.RegValue()[10], uint16_t(7));
            QCOMPARE(image.RegValue()[11], uint16_t(8));
        }
    }

    // A read asks for 1 to 125 registers of one drive (1-247); anything else
    // is refused before a byte goes out, in the image and out of it.
    void readRefusedBeforeSending_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::newRow("no registers") << 1 << 0 << 0 << int(ModbusResult::MB_OUT_OF_RANGE);
        QTest::newRow("126 registers") << 1 << 0 << 126 << int(ModbusResult::MB_OUT_OF_RANGE);
        // Registers 400 to 500 would be needed and the image ends at 499. Starting at 400, 100
        // registers just fit, as the next row shows.
        QTest::newRow("past the image") << 1 << 400 << 101 << int(ModbusResult::MB_OUT_OF_RANGE);
        QTest::newRow("last 100 fits") << 1 << 400 << 100 << int(ModbusResult::MB_TIMEOUT);
        QTest::newRow("125 fit") << 1 << 0 << 125 << int(ModbusResult::MB_TIMEOUT);
        QTest::newRow("broadcast") << 0 << 0 << 1 << int(ModbusResult::MB_BAD_SLAVE);
        QTest::newRow("slave 248") << 248 << 0 << 1 << int(ModbusResult::MB_BAD_SLAVE);
        QTest::newRow("slave 255") << 255 << 0 << 1 << int(ModbusResult::MB_BAD_SLAVE);
        // The low byte of 256 is 0, the broadcast address. The check therefore has to look at the
        // byte that goes out, not at the number passed in.
        QTest::newRow("slave 256 travels as 0") << 256 << 0 << 1 << int(ModbusResult::MB_BAD_SLAVE);
        QTest::newRow("slave 247 fits") << 247 << 0 << 1 << int(ModbusResult::MB_TIMEOUT);
    }
    void readRefusedBeforeSending() {
        QFETCH(int, slave);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, result);
        // A time-out is the mark of a request that was let through, since nobody answers here. The
        // other results mean it was refused, with nothing written and nothing logged.
        const bool refused = result != int(ModbusResult::MB_TIMEOUT);
        QCOMPARE(int(master->Modbus03Read(uint16_t(slave), uint16_t(start), uint16_t(count))), result);
        QCOMPARE(port->written.empty(), refused);
        QCOMPARE(console.lines.empty(), refused);
        std::vector<uint16_t> words;
        // The end of the image limits Modbus03Read, which stores there. ReadRegisters hands the
        // words to its caller, so the row with 400 + 101 = 501 does not apply to it.
        if (start + count <= int(kRegisterImageSize))
            QCOMPARE(int(master->ReadRegisters(uint16_t(slave), uint16_t(start), uint16_t(count), words)), result);
        QVERIFY(words.empty());
    }

    // A read for the caller leaves the register image as it was.
    void readRegistersLeavesTheImage() {
        replyWith({0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35});
        // Register 10 is given a value and 11 is left at the 0 from init(), so a stray store into
        // either would show.
        image.StoreRegValue(10, 7);
        std::vector<uint16_t> words;
        QCOMPARE(int(master->ReadRegisters(1, 10, 2, words)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(words, (std::vector<uint16_t>{0x1234, 0xFFFF}));
        QCOMPARE(image.RegValue()[10], uint16_t(7));
        QCOMPARE(image.RegValue()[11], uint16_t(0));
    }

    // Slave 0 is every drive: a write goes out and is not awaited; 248-255
    // are no drive's.
    void writeSlaveAddresses_data() {
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("notice");
        // Success here means only that the request was sent; no drive confirms a broadcast.
        QTest::newRow("broadcast") << 0 << int(ModbusResult::MB_SUCCESS)
                                   << "sent to every drive; a broadcast has no reply";
        QTest::newRow("256 travels as broadcast")
            << 256 << int(ModbusResult::MB_SUCCESS) << "sent to every drive; a broadcast has no reply";
        QTest::newRow("248") << 248 << int(ModbusResult::MB_BAD_SLAVE) << QString();
        QTest::newRow("255") << 255 << int(ModbusResult::MB_BAD_SLAVE) << QString();
    }
    void writeSlaveAddresses() {
        QFETCH(int, slave);
        QFETCH(int, result);
        QFETCH(QString, notice);
        QCOMPARE(int(master->Modbus06Write(uint16_t(slave), 27, 640)), result);
        QCOMPARE(port->writes.size(), std::size_t(result == int(ModbusResult::MB_SUCCESS) ? 1 : 0));
        if (result == int(ModbusResult::MB_SUCCESS)) {
            // The TX line and the notice make two. An RX line would mean that the master had
            // waited for a reply.
            QCOMPARE(console.lines.size(), std::size_t(2));
            // Register 27 is 0x001B and the value 640 is 0x0280. Slave 0 and slave 256 both put 00
            // in the first byte, so one expected line serves both rows.
            QVERIFY(console.lines[0].ends_with("TX:00 06 00 1B 02 80 F8 DC "));
            QCOMPARE(QString::fromStdString(console.lines[1]), notice);
        } else {
            QVERIFY(console.lines.empty());
        }
    }

    // Before the first write the link reads one register to learn whether
    // the adapter echoes. When that read is not answered, a write whose only
    // answer is one copy of itself cannot be told from an echo: not done.
    void writeWhenTheEchoProbeIsUnanswered() {
        auto fake = std::make_unique<FakePort>();
        FakePort* fresh = fake.get();
        // Opening a link starts the learning afresh: what init() taught the master about the first
        // port must not carry over to this one.
        master->openLink(std::move(fake), 3);
        // Byte 1 of a request is its function code. Only the write is answered, with its own
        // bytes, while the probing read before it meets silence.
        fresh->onWrite = [](const Bytes& sent, FakePort& line) {
            if (sent[1] == kFnWriteSingle)
                line.queue(sent);
        };
        QCOMPARE(int(master->Modbus06Write(1, 27, 612)), int(ModbusResult::MB_TIMEOUT));
        // The probe, a read of one register from 0, and then the write itself: the write is still
        // sent although the probe got no answer.
        QCOMPARE(fresh->writes.size(), std::size_t(2));
        QCOMPARE(fresh->writes[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
        QCOMPARE(fresh->writes[1][1], kFnWriteSingle);
        // Still empty: the lone copy must not settle the question either way, or the next write
        // would be judged on a guess.
        QVERIFY(!master->echoLearned());
        QVERIFY(std::any_of(console.lines.begin(), console.lines.end(), [](const std::string& line) {
            return line.starts_with("Only one copy of the request came back");
        }));
    }

    // A port that takes part of a frame has failed: no TX line claims a
    // request went out.
    void shortWriteIsAPortError() {
        // The port takes 5 of the 8 bytes of a request, for the read as well as for the write.
        port->acceptAtMost = 5;
        QCOMPARE(int(master->Modbus06Write(1, 90, 1)), int(ModbusResult::MB_PORT_ERROR));
        QCOMPARE(int(master->Modbus03Read(1, 0, 1)), int(ModbusResult::MB_PORT_ERROR));
        for (const auto& line : console.lines)
            QVERIFY2(line.find("TX:") == std::string::npos, line.c_str());
        QVERIFY(hasLine(console.lines, "The port took 5 of the 8 bytes of the request: it was not sent"));
    }

    // A port that fails must come out as MB_PORT_ERROR. Were its error value used as a number of
    // bytes received, an RX line would appear in the log.
    void portErrorIsNotAByteCount() {
        port->broken = true;
        QCOMPARE(int(master->Modbus03Read(1, 0, 26)), int(ModbusResult::MB_PORT_ERROR));
        QCOMPARE(int(master->Modbus06Write(1, 90, 1)), int(ModbusResult::MB_PORT_ERROR));
        for (const auto& line : console.lines)
            QVERIFY(line.find("RX:") == std::string::npos);
    }

    void writeResults_data() {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("result");
        Bytes echo{0x01, 0x06, 0x00, 0x5A, 0x00, 0x01, 0x68, 0x19};
        // The normal reply to function 6 is a copy of the request. It passes for a reply because
        // init() has shown that this adapter does not echo.
        QTest::newRow("echo") << echo << 0;
        // An intact reply that reports 2 where 1 was written is not a confirmation, and counts as
        // corrupt (3).
        QTest::newRow("other value") << Bytes{0x01, 0x06, 0x00, 0x5A, 0x00, 0x02, 0x28, 0x18} << 3;
        QTest::newRow("short") << Bytes(echo.begin(), echo.begin() + 7) << 4;
        QTest::newRow("none") << Bytes{} << 5;
    }
    void writeResults() {
        QFETCH(Bytes, reply);
        QFETCH(int, result);
        // A write leaves the image alone even when it succeeds; a new value gets there through a
        // later read.
        auto before = image.RegValue();
        replyWith(reply);
        QCOMPARE(int(master->Modbus06Write(1, 90, 1)), result);
        QVERIFY(image.RegValue() == before);
    }

    // Bytes waiting before a request (a late reply to an earlier one) are
    // emptied away, never taken for its reply.
    void bytesWaitingBeforeTheRequestAreNoReply() {
        // Slave, function and byte count all fit the read that follows, so nothing in the frame
        // itself would give it away. Only emptying the input before sending keeps 1 and 2 out of
        // registers 10 and 11.
        port->queue({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x2A, 0x32});  // a good reply, registers 1 and 2
        QCOMPARE(int(master->Modbus03Read(1, 10, 2)), int(ModbusResult::MB_TIMEOUT));
        QVERIFY(port->inputFlushes >= 1);
        QCOMPARE(image.RegValue()[10], uint16_t(0));
    }

    // With retries, a read or a parameter write is sent again after a
    // time-out, a corrupt or a mismatched reply, each repeat in the log; an
    // exception, a drive command (a write that does not allow it) and a port
    // error are never repeated.
    void retries_data() {
        QTest::addColumn<int>("kind");  // 0 read, 1 parameter write, 2 command write
        QTest::addColumn<Bytes>("first");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("requests");
        const Bytes readOk{0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35};
        Bytes readBad = readOk;
        readBad[4] ^= 1;
        const Bytes writeOk{0x01, 0x06, 0x00, 0x0A, 0x00, 0x02, 0x28, 0x09};
        const Bytes readException{0x01, 0x83, 0x02, 0xC0, 0xF1};
        QTest::newRow("read after time-out") << 0 << Bytes{} << 0 << 2;
        QTest::newRow("read after CRC") << 0 << readBad << 0 << 2;
        QTest::newRow("read after another slave")
            << 0 << Bytes{0x02, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0x8C, 0x35} << 0 << 2;
        // The result is 4, as for a reply cut short, but the drive has answered and refused, so
        // asking again is no use.
        QTest::newRow("read after exception: never") << 0 << readException << 4 << 1;
        QTest::newRow("parameter write after time-out") << 1 << Bytes{} << 0 << 2;
        // After a time-out the drive may have carried out the command and only its reply been
        // lost; sending it again could carry it out twice.
        QTest::newRow("command write after time-out: never") << 2 << Bytes{} << 5 << 1;
        QTest::newRow("read after success: no repeat") << 0 << readOk << 0 << 1;
    }
    void retries() {
        QFETCH(int, kind);
        QFETCH(Bytes, first);
        QFETCH(int, result);
        QFETCH(int, requests);
        // One repeat, so two requests at most.
        master->setRetries(1);
        const Bytes good = kind == 0 ? Bytes{0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35}
                                     : Bytes{0x01, 0x06, 0x00, 0x0A, 0x00, 0x02, 0x28, 0x09};
        // The good reply comes second. Where no repeat is allowed it stays unused, so a repeat
        // sent by mistake would turn the expected time-out or exception into a success.
        repliesInTurn({first, good});
        // The write without a last argument is the command: repeating has to be asked for with
        // Repeat::Allowed.
        const ModbusResult got = kind == 0   ? master->Modbus03Read(1, 10, 2)
                                 : kind == 1 ? master->Modbus06Write(1, 10, 2, ModbusMaster::Repeat::Allowed)
                                             : master->Modbus06Write(1, 10, 2);
        QCOMPARE(int(got), result);
        QCOMPARE(int(port->writes.size()), requests);
        const bool repeatLogged = std::any_of(console.lines.begin(), console.lines.end(), [](const std::string& line) {
            return line.find("Repeat 1 of 1 after ") != std::string::npos;
        });
        // The log must mention a repeat exactly when a second request went out.
        QCOMPARE(repeatLogged, requests == 2);
        QCOMPARE(master->repeatsSent(), requests - 1);
        if (kind == 0 && result == 0)
            QCOMPARE(image.RegValue()[10], uint16_t(0x1234));
    }

    // An echoing adapter's port reads its echo back before the reply; an
    // echo that differs is a collision, one that does not come a hint.
    void adapterEcho_data() {
        QTest::addColumn<bool>("echoCorrupt");
        QTest::addColumn<bool>("echoMissing");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("notice");
        QTest::newRow("echo read back") << false << false << 0 << QString();
        QTest::newRow("collision") << true << false << 3
                                   << "Collision on the line: the adapter's echo differs from the request sent";
        QTest::newRow("no echo") << false << true << 5
                                 << "The adapter's echo of the request did not come back: turn echo off if the "
                                    "adapter does not echo (--echo, or the check box in the communication setup)";
    }
    void adapterEcho() {
        QFETCH(bool, echoCorrupt);
        QFETCH(bool, echoMissing);
        QFETCH(int, result);
        QFETCH(QString, notice);
        auto fake = std::make_unique<FakePort>();
        // The first read, answered cleanly, teaches the link the echo.
        fake->onWrite = [=, first = true](const Bytes& sent, FakePort& p) mutable {
            Bytes echo = sent;
            // The flag belongs to the callback and is changed inside it, hence the mutable lambda.
            // The first request gets its echo and a reply with the value 5; the faults begin with
            // the second.
            if (first) {
                first = false;
                p.queue(echo);
                p.queue({0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47});
                return;
            }
            // Byte 3 is the low half of the register address: 0x0A comes back as 0x1A, as if
            // another sender had disturbed the line.
            if (echoCorrupt)
                echo[3] ^= 0x10;
            if (echoMissing)
                return;  // nothing on the line at all: a reply would be taken for the echo
            p.queue(echo);
            p.queue({0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF, 0xBF, 0x35});
        };
        SerialSettings settings;
        // The wrapper takes the echo off before the master sees the reply. The fake underneath
        // plays the bare line, echo included.
        settings.adapterEcho = true;
        master->openLink(withAdapterEcho(std::move(fake), settings), 3);
        QCOMPARE(int(master->Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(master->echoLearned(), std::optional<bool>(true));
        // The 5 comes from the reply behind the echo, which shows that the 8 echoed bytes were not
        // taken for data.
        QCOMPARE(image.RegValue()[0], uint16_t(5));
        QCOMPARE(int(master->Modbus03Read(1, 10, 2)), result);
        if (result == 0)
            QCOMPARE(image.RegValue()[11], uint16_t(0xFFFF));
        else
            QVERIFY2(hasLine(console.lines, notice.toStdString()), console.lines.back().c_str());
    }

    void exceptionNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "Modbus exception 1 (illegal function)";
        QTest::newRow("2") << 2 << "Modbus exception 2 (illegal data address)";
        QTest::newRow("3") << 3 << "Modbus exception 3 (illegal data value)";
        QTest::newRow("4") << 4 << "Modbus exception 4 (server device failure)";
        // Codes 5 and 11 have no name in the list and are shown by number alone.
        QTest::newRow("5") << 5 << "Modbus exception 5";
        QTest::newRow("6") << 6 << "Modbus exception 6 (server device busy)";
        QTest::newRow("11") << 11 << "Modbus exception 11";
    }
    void exceptionNames() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ModbusExceptionText(uint8_t(code))), text);
    }

    void busGuardGivesUpAfterFourLooks() {
        BusGuard guard(console, delay);
        // Marks the bus as taken and never releases it, so AcquireBus has to wait in vain.
        guard.TakeBus();
        QVERIFY(!guard.AcquireBus(0.1, "Bus busy"));
        // The fake delay counts the pauses, so the limit is checked as a number of pauses and not
        // by the clock. The message then has to be the newest line in the log.
        QCOMPARE(delay.withEvents, 4);
        QCOMPARE(console.newest(), std::string("Bus busy"));
        QVERIFY(port->written.empty());
    }

    void busGuardTakesFreedBus() {
        // A delay of its own keeps the hook set below out of the shared one, which init() does not
        // reset.
        RecordingDelay freeing;
        BusGuard other(console, freeing);
        other.TakeBus();
        // The bus is released in the middle of the third pause, as happens when its holder
        // finishes while the waiting side lets events run.
        freeing.onEventPause = [&] {
            if (freeing.withEvents == 3)
                other.ReleaseBus();
        };
        QVERIFY(other.AcquireBus(0.05, "Bus busy"));
        // Acquiring takes the bus again for the new holder, so it reads busy although it has just
        // been released.
        QCOMPARE(other.BusBusy(), 1);
        // Three pauses and no fourth: the wait ends at the first look that finds the bus free.
        QCOMPARE(freeing.withEvents, 3);
    }
};

QTEST_GUILESS_MAIN(ModbusFrames)
#include "test_modbus_frames.moc"
