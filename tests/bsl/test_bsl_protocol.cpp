// Bootstrap entry and loader blocks on a fake port: the bytes sent, the
// answers accepted, the pauses, the console lines and the result texts.

#include "tests/fakes/FakePort.h"
#include "core/bsl/LoaderClient.h"
#include "core/modbus/Modbus.h"
#include "tests/fakes/RecordingConsole.h"

#include <QtTest>

using namespace dravolt;
using namespace dravolt::bsl;
using Bytes = std::vector<uint8_t>;
// Qt Test carries data columns inside QVariant, so this vector type has to be registered before
// addColumn<Bytes> and QFETCH can use it.
Q_DECLARE_METATYPE(Bytes)

namespace {

// Keeps each pause, in order.
class PauseList final : public Delay {
public:
    // Both kinds of pause return at once and go into one list, so a test can check length and
    // order but not which of the two calls was made.
    void pause(double seconds) override { pauses.push_back(seconds); }
    void pauseWithEvents(double seconds) override { pauses.push_back(seconds); }
    std::vector<double> pauses;
};

// QByteArray::fromHex skips characters that are not hex digits, so a mistyped literal gives
// different or fewer bytes instead of an error. Its chars become uint8_t on the copy, so F8
// arrives as 248 even where char is signed.
Bytes bytesOf(const QByteArray& hex) {
    QByteArray raw = QByteArray::fromHex(hex);
    return Bytes(raw.begin(), raw.end());
}

}  // namespace

class BslProtocol : public QObject {
    Q_OBJECT
    FakePort port;
    RecordingConsole console;
    PauseList delay;
    // Text sent through the link's standardOutput lands here, apart from the lines in console, so
    // tests can tell the two outputs apart.
    std::vector<std::string> printed;
    std::unique_ptr<LoaderLink> link;

private slots:
    // Qt Test calls this before each test function and again before each data row. Assigning a
    // fresh FakePort drops queued bytes and recorded writes, and also the onWrite handler, whose
    // lambda may refer to locals of a test that has already returned.
    void init() {
        port = FakePort();
        console.lines.clear();
        delay.pauses.clear();
        printed.clear();
        link = std::make_unique<LoaderLink>(LoaderLink{port, console, delay, nullptr, {}});
        link->standardOutput = [this](const std::string& text) { printed.push_back(text); };
    }

    void blockBytes_data() {
        QTest::addColumn<Bytes>("block");
        QTest::addColumn<Bytes>("expected");
        auto header = [](uint8_t mode, uint32_t address, uint32_t length) {
            auto b = buildHeaderBlock(mode, address, length);
            return Bytes(b.begin(), b.end());
        };
        // A header is 16 bytes: type 00, mode, four address bytes and four length bytes with the
        // high byte first, five zeros, then a checksum. The checksum is the XOR of bytes 1 to 14,
        // here 03^10^10^10 = 13 in hex.
        QTest::newRow("erase sector 0") << header(3, 0x10001000, 0x1000) << bytesOf("00031000100000001000000000000013");
        // XOR by hand: 01^F8^C1 = 38 in hex.
        QTest::newRow("closing command") << header(1, 0xF8C1, 0) << bytesOf("00010000F8C100000000000000000038");
        // The two 10 bytes of the address cancel out, so a checksum of 00 is right here.
        QTest::newRow("program 0x10001000") << header(0, 0x10001000, 0) << bytesOf("00001000100000000000000000000000");
        QTest::newRow("read 0x10001234") << header(4, 0x10001234, 0) << bytesOf("00041000123400000000000000000032");
        auto eot = buildEotBlock();
        // The checksum stays 00 although byte 0 is 02, which shows that the type byte is not part
        // of the XOR.
        QTest::newRow("end of transfer") << Bytes(eot.begin(), eot.end())
                                         << bytesOf("02000000000000000000000000000000");
    }
    void blockBytes() {
        QFETCH(Bytes, block);
        QFETCH(Bytes, expected);
        QCOMPARE(block, expected);
    }

    void dataBlockLayout() {
        uint8_t page[256];
        // Because 7 is odd, the 256 values all differ modulo 256, so a shifted, swapped or
        // repeated byte in the copied page would be noticed.
        for (int i = 0; i < 256; ++i)
            page[i] = uint8_t(i * 7 + 3);
        // The block is written before an answer is looked for, so its bytes can be checked even
        // though the call itself fails.
        QCOMPARE(bl_send_data(*link, page, 0x01), LoaderResult::UnknownError);  // nothing answered
        QCOMPARE(port.writes.size(), std::size_t(1));
        const Bytes& block = port.writes[0];
        // 264 bytes are the type, the byte passed as third argument, 256 bytes of page, five zeros
        // and the checksum.
        QCOMPARE(block.size(), std::size_t(264));
        QCOMPARE(int(block[0]), 1);
        QCOMPARE(int(block[1]), 1);
        QVERIFY(std::equal(page, page + 256, block.begin() + 2));
        QVERIFY(std::all_of(block.begin() + 258, block.begin() + 263, [](uint8_t b) { return b == 0; }));
        // As in the header, the XOR starts after the type byte and stops before the checksum, so
        // it covers bytes 1 to 262.
        uint8_t sum = 0;
        for (int i = 1; i < 263; ++i)
            sum ^= block[i];
        QCOMPARE(block[263], sum);
        QCOMPARE(delay.pauses, std::vector<double>{0.05});  // the pause comes before the read
    }

    // Every byte against the acknowledge tables, and silence.
    void acknowledgeTables_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Bytes>("accepted");
        QTest::addColumn<Bytes>("passedOn");
        // Bytes in the passedOn column come back as the result with the same number. F9 is absent
        // for a header, so it must turn into UnknownError.
        QTest::newRow("header") << int(BlockKind::Header) << Bytes{0x55, 0x50}
                                << Bytes{0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
        // The data table differs from the header's: 50 is no acknowledge here, F9 is passed on,
        // and F8, FB and FE become UnknownError.
        QTest::newRow("data") << int(BlockKind::Data) << Bytes{0x55} << Bytes{0xF9, 0xFA, 0xFC, 0xFD, 0xFF};
        QTest::newRow("end of transfer") << int(BlockKind::Eot) << Bytes{0x55}
                                         << Bytes{0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    }
    void acknowledgeTables() {
        QFETCH(int, kind);
        QFETCH(Bytes, accepted);
        QFETCH(Bytes, passedOn);
        for (int byte = 0; byte < 256; ++byte) {
            LoaderResult expected = LoaderResult::UnknownError;
            // The loop variable is an int so that it can reach 256 and end the loop; as a uint8_t
            // it would wrap to 0 and never stop.
            if (std::count(accepted.begin(), accepted.end(), byte))
                expected = LoaderResult::NoError;
            else if (std::count(passedOn.begin(), passedOn.end(), byte))
                expected = LoaderResult(byte);
            QCOMPARE(acknowledgeResult(BlockKind(kind), uint8_t(byte)), expected);
        }
        // 0x55 is accepted for all three kinds, so only the false flag, meaning that no byte
        // arrived, can cause this failure.
        QCOMPARE(acknowledgeResult(BlockKind(kind), 0x55, false), LoaderResult::UnknownError);
    }

    // The same rules through the real calls on the port.
    void answersThroughTheCalls() {
        uint8_t page[256] = {};
        // Each call has to consume its own answer, or the leftover byte would be taken as the
        // reply to the next call. The empty queue checked at the end confirms it.
        port.queue({0x50});
        QCOMPARE(bl_send_header(*link, 0, 0x10001000, 0), LoaderResult::NoError);
        port.queue({0x50});
        QCOMPARE(bl_send_data(*link, page, 1), LoaderResult::UnknownError);
        port.queue({0xFB});
        QCOMPARE(bl_send_data(*link, page, 1), LoaderResult::UnknownError);
        port.queue({0xFB});
        QCOMPARE(bl_send_header(*link, 3, 0x10001000, 0x1000), LoaderResult::EraseError);
        port.queue({0xF9});
        QCOMPARE(bl_send_data(*link, page, 1), LoaderResult::VerificationError);
        port.queue({0xF9});
        QCOMPARE(bl_send_header(*link, 0, 0x10001000, 0), LoaderResult::UnknownError);
        port.queue({0xFD});
        QCOMPARE(bl_send_EOT(*link), LoaderResult::ChecksumError);
        QCOMPARE(bl_send_EOT(*link), LoaderResult::UnknownError);  // silence
        QVERIFY(port.incoming.empty());
    }

    void closingCommandReadsNothing() {
        // Read as a header answer, FF would give a block type error, so NoError together with the
        // byte still waiting shows that the closing command does not look for a reply.
        port.queue({0xFF});
        QCOMPARE(bl_send_header(*link, kModeClose, kCloseAddress, 0), LoaderResult::NoError);
        QCOMPARE(port.incoming.size(), std::size_t(1));  // left unread
        QCOMPARE(port.writes.back(), bytesOf("00010000F8C100000000000000000038"));
    }

    void eraseWholeFlash() {
        // Answering from the write handler gives one acknowledge per header, however many headers
        // are sent.
        port.onWrite = [](const Bytes&, FakePort& p) { p.queue({0x55}); };
        QCOMPARE(bl_erase_Wholepflash(*link), LoaderResult::NoError);
        QCOMPARE(port.writes.size(), std::size_t(8));
        for (int i = 0; i < 8; ++i) {
            // The eight sectors are 0x1000 bytes each and run upwards from 0x10001000, so sector 7
            // starts at 0x10008000.
            auto header = buildHeaderBlock(3, 0x10001000 + i * 0x1000, 0x1000);
            QCOMPARE(port.writes[i], Bytes(header.begin(), header.end()));
        }
        // Each sector that succeeds prints two lines, the announcement and "Done!", so sector 7 is
        // announced at index 14.
        QCOMPARE(console.lines.size(), std::size_t(16));
        QCOMPARE(console.lines[0], std::string("Erasing sector 0, This may take a few seconds..."));
        QCOMPARE(console.lines[1], std::string("Done!"));
        QCOMPARE(console.lines[14], std::string("Erasing sector 7, This may take a few seconds..."));
        // The round brackets build eight copies of 0.2; curly braces would make a list of the two
        // values 8 and 0.2.
        QCOMPARE(delay.pauses, std::vector<double>(8, 0.2));
    }

    void eraseStopsAtTheFailingSector_data() {
        QTest::addColumn<int>("failing");
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("sector 3 erase error") << 3 << Bytes{0xFB} << int(LoaderResult::EraseError);
        QTest::newRow("sector 0 silent") << 0 << Bytes{} << int(LoaderResult::UnknownError);
        QTest::newRow("sector 7 protected") << 7 << Bytes{0xF8} << int(LoaderResult::ProtectionError);
    }
    void eraseStopsAtTheFailingSector() {
        QFETCH(int, failing);
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        port.onWrite = [&](const Bytes&, FakePort& p) {
            // The port has already recorded the write when the handler runs, so the size less one
            // is the index of the current sector.
            p.queue(int(p.writes.size()) - 1 == failing ? answer : Bytes{0x55});
        };
        QCOMPARE(int(bl_erase_Wholepflash(*link)), result);
        QCOMPARE(int(port.writes.size()), failing + 1);
        // The failing sector prints its announcement but no "Done!". With sector 3 failing, that
        // is 2 * 3 + 1 = 7 lines.
        QCOMPARE(int(console.lines.size()), 2 * failing + 1);
        QCOMPARE(console.newest(), "Erasing sector " + std::to_string(failing) + ", This may take a few seconds...");
    }

    void readFlash_data() {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        // The ten bytes are 01, the mode 04, the address 10001234 and the word 12345678, both with
        // the high byte first.
        QTest::newRow("word") << bytesOf("01041000123412345678") << 0;
        QTest::newRow("invalid address") << Bytes{0xFC} << int(LoaderResult::InvalidAddress);
        // 55 acknowledges a header elsewhere, but a read must bring the word itself, so a lone
        // acknowledge counts as a failure.
        QTest::newRow("acknowledge is no word") << Bytes{0x55} << int(LoaderResult::UnknownError);
        QTest::newRow("header error F9 is unknown") << Bytes{0xF9} << int(LoaderResult::UnknownError);
        QTest::newRow("silence") << Bytes{} << int(LoaderResult::UnknownError);
    }
    void readFlash() {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        port.queue(answer);
        uint32_t word = 0;
        QCOMPARE(int(bl_read_flash(*link, 0x10001234, &word)), result);
        QCOMPARE(port.writes.back(), bytesOf("00041000123400000000000000000032"));
        QCOMPARE(printed.front(), std::string("\nRead from Address 0x10001234 (This may take a few seconds)... "));
        QCOMPARE(delay.pauses, std::vector<double>{0.02});
        if (result == 0) {
            QCOMPARE(word, 0x12345678u);
            QCOMPARE(printed.back(), std::string("\nWord data read from location: 0x10001234 is 0x12345678\n"));
            QCOMPARE(console.lines, std::vector<std::string>{"Done!"});
        } else {
            // On failure the opening text is the only output: neither the line with the word nor
            // "Done!" may follow.
            QCOMPARE(printed.size(), std::size_t(1));
            QVERIFY(console.lines.empty());
        }
    }

    void errorMessages_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("00") << 0x00 << "No error";
        QTest::newRow("E9") << 0xE9 << "CAN Bus error";
        QTest::newRow("F0") << 0xF0 << "Unknown error";
        QTest::newRow("F1") << 0xF1 << "Invalid hexfile";
        QTest::newRow("F2") << 0xF2 << "BSL-Init error";
        QTest::newRow("F3") << 0xF3 << "COM-Init error";
        QTest::newRow("F4") << 0xF4 << "Unknown error";
        QTest::newRow("F5") << 0xF5 << "Unknown error";
        QTest::newRow("F6") << 0xF6 << "hexfile download error";
        QTest::newRow("F7") << 0xF7 << "Bootcode error";
        QTest::newRow("F8") << 0xF8 << "Protection error";
        QTest::newRow("F9") << 0xF9 << "Verification error";
        QTest::newRow("FA") << 0xFA << "Program error";
        QTest::newRow("FB") << 0xFB << "Erase error";
        QTest::newRow("FC") << 0xFC << "Invalid address";
        QTest::newRow("FD") << 0xFD << "Checksum error";
        QTest::newRow("FE") << 0xFE << "Invalid mode";
        QTest::newRow("FF") << 0xFF << "Block type error";
        // Codes with no text of their own, inside the F0 to FF range (F4, F5) or outside it, fall
        // back to "Unknown error".
        QTest::newRow("01") << 0x01 << "Unknown error";
    }
    void errorMessages() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString(error_message(LoaderResult(code))), text);
    }

    // The probe and the boot request go through the master's transaction
    // path on the drive's port: a reply is checked whole.
    void probe_data() {
        QTest::addColumn<Bytes>("firstReply");
        QTest::addColumn<Bytes>("secondReply");
        QTest::addColumn<int>("result");
        const Bytes reply = bytesOf("01030200017984");
        QTest::newRow("drive answers") << reply << reply << 0;
        QTest::newRow("no drive") << Bytes{} << Bytes{} << int(LoaderResult::BslInitError);
        QTest::newRow("exception reply") << bytesOf("018302C0F1") << bytesOf("018302C0F1")
                                         << int(LoaderResult::BslInitError);
        QTest::newRow("first silent, second answers") << Bytes{} << reply << 0;
        QTest::newRow("first answers, second silent") << reply << Bytes{} << int(LoaderResult::BslInitError);
        // A late reply to an earlier program's read ahead of the drive's own:
        // the first probe's answer is not used, so it is not sent again.
        Bytes twice = reply;
        twice.insert(twice.end(), reply.begin(), reply.end());
        QTest::newRow("first answered twice") << twice << reply << 0;
        QTest::newRow("seven bytes that are no reply") << reply << Bytes(7, 0xEE) << int(LoaderResult::BslInitError);
        QTest::newRow("reply of another slave")
            << reply << bytesOf("02030200013D84") << int(LoaderResult::BslInitError);
    }
    void probe() {
        QFETCH(Bytes, firstReply);
        QFETCH(Bytes, secondReply);
        QFETCH(int, result);
        auto owned = std::make_unique<FakePort>();
        FakePort& line = *owned;
        line.onWrite = [&](const Bytes&, FakePort& p) { p.queue(p.writes.size() == 1 ? firstReply : secondReply); };
        ModbusMaster master(console);
        master.openLink(std::move(owned), 1);
        QCOMPARE(int(PingToDrv(master, delay)), result);
        QCOMPARE(line.writes, (std::vector<Bytes>{bytesOf("010300000001840A"), bytesOf("010300000001840A")}));
        QCOMPARE(delay.pauses, (std::vector<double>{0.2, 0.5, 0.2}));
    }

    // The drive may restart into its loader before it answers the boot
    // request: no answer is no failure; a wrong or exception answer is.
    void bootRequest_data() {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("said");
        QTest::newRow("no answer") << Bytes{} << int(ModbusResult::MB_SUCCESS) << QString();
        QTest::newRow("answered") << bytesOf("0106005C00018818") << int(ModbusResult::MB_SUCCESS) << QString();
        QTest::newRow("exception") << bytesOf("018602C3A1") << int(ModbusResult::MB_MISSING_DATA)
                                   << QString("Modbus exception 2 (illegal data address)");
        QTest::newRow("spoilt answer") << bytesOf("0106005C00018819") << int(ModbusResult::MB_CRC_ERROR) << QString();
        QTest::newRow("cut short") << bytesOf("0106005C") << int(ModbusResult::MB_MISSING_DATA) << QString();
    }
    void bootRequest() {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        QFETCH(QString, said);
        auto owned = std::make_unique<FakePort>();
        FakePort& line = *owned;
        const Bytes probe = bytesOf("010300000001840A");
        line.onWrite = [&](const Bytes& b, FakePort& p) { p.queue(b == probe ? bytesOf("01030200017984") : answer); };
        RecordingConsole notices;
        ModbusMaster master(console);
        master.setNoticeConsole(&notices);
        master.openLink(std::move(owned), 1);
        QCOMPARE(int(PingToDrv(master, delay)), 0);
        delay.pauses.clear();
        QCOMPARE(int(ResetBMI(master)), result);
        QCOMPARE(line.writes.size(), std::size_t(3));
        QCOMPARE(line.writes.back(), bytesOf("0106005C00018818"));
        QVERIFY(delay.pauses.empty());
        QCOMPARE(QString::fromStdString(notices.newest()), said);
    }

    void handshake_data() {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("5D") << Bytes{0x5D} << 0;
        QTest::newRow("5C") << Bytes{0x5C} << int(LoaderResult::BslInitError);
        QTest::newRow("silence") << Bytes{} << int(LoaderResult::BslInitError);
    }
    void handshake() {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        // Only 6C is answered. The 00 sent before it gets no reply, and the handshake must carry
        // on regardless.
        port.onWrite = [&](const Bytes& b, FakePort& p) {
            if (b == Bytes{0x6C})
                p.queue(answer);
        };
        QCOMPARE(int(init_ASC_BSL(*link)), result);
        QCOMPARE(port.writes, (std::vector<Bytes>{{0x00}, {0x6C}}));
        QCOMPARE(delay.pauses, (std::vector<double>{0.2, 0.2}));
    }

    void length_data() {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("acknowledged") << Bytes{0x01} << 0;
        QTest::newRow("answered 02") << Bytes{0x02} << int(LoaderResult::BslInitError);
        QTest::newRow("silence") << Bytes{} << int(LoaderResult::BslInitError);
    }
    void length() {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        port.queue(answer);
        QCOMPARE(int(send_4_length(*link, 4096)), result);
        // 4096 is 0x1000 and travels with the low byte first as 00 10 00 00, unlike the address
        // and length in a header block.
        QCOMPARE(port.writes, std::vector<Bytes>{bytesOf("00100000")});
        QCOMPARE(delay.pauses, std::vector<double>{0.1});
    }

    void loaderTransfer_data() {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("acknowledged") << Bytes{0x01} << 0;
        // 55 acknowledges blocks, but this transfer is confirmed by 01 alone, so 55 is an error
        // here.
        QTest::newRow("answered 55") << Bytes{0x55} << int(LoaderResult::BootcodeError);
        QTest::newRow("silence") << Bytes{} << int(LoaderResult::BootcodeError);
    }
    void loaderTransfer() {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        Bytes image(4096);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 13);
        port.onWrite = [&](const Bytes&, FakePort& p) { p.queue(answer); };
        QCOMPARE(int(send_ASCloader(*link, image.data(), image.size())), result);
        // The image goes out raw, without type byte, padding or checksum around it.
        QCOMPARE(port.writes, std::vector<Bytes>{image});  // one write of 4096 bytes
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(BslProtocol)
#include "test_bsl_protocol.moc"
