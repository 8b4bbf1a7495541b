// Firmware files: digits, AES blocks, record checks and parsing, the HEX and
// EHEX readers, whole files only, the loader image by address, sector
// tables, the key.

#include "sim/TestLoader.h"
#include "tests/bsl/HexText.h"
#include "core/bsl/FirmwareFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace dravolt::bsl;
using Bytes = std::vector<uint8_t>;
// Runs firmware text through the reading code step by step, from single digits and AES blocks up
// to page plans and loader images, and compares the results with values worked out by hand. A slot
// with a matching `_data` function runs once for each row that function adds. Most content is
// built in memory from `hextext` records, encrypted with one shared key where EHEX is wanted, then
// given to the record reader, `planFirmware` or `imageLoader`. Refusals are compared by problem
// and line, or as the finished message. The tests share just the key and a temporary directory, so
// their order does not matter.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(dravolt::bsl::FileProblem)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(hextext::Memory)

namespace {

// The fixed ciphertexts in the AES test and in `ehexFromAnotherWriter`, and the accepted texts in
// the key tests, all belong to these sixteen bytes, so changing one means working those out again.
const std::array<uint8_t, 16> kTestKey{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                       0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// Gives back the full path, ready for the functions that take a file name. Binary mode keeps CRs,
// line feeds and zero bytes exactly as given on every platform.
std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& content) {
    std::string path = dir.filePath(name).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller opens the path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Stops the whole program on failure: `QVERIFY` returns without a value and cannot be used in a
// function that returns a string, and the `_data` functions need the ciphertext while they build
// their rows.
std::string encrypt(const std::string& hex, const EhexKey& key) {
    std::istringstream in(hex);
    std::ostringstream out;
    std::string error;
    if (encryptHexToEhex(in, out, key, error) != EhexWriteResult::Written)
        qFatal("encrypt: %s", error.c_str());
    return out.str();
}

// Collects what the reader reports, including the End or Malformed that finishes the list. A
// reader that never finishes is cut off after 1001 entries, so it shows up as a failed comparison
// and not as a hanging test.
std::vector<RecordReader::Status> statuses(const std::string& content, FirmwareKind kind, const EhexKey* key) {
    std::istringstream in(content);
    RecordReader reader(in, kind, key);
    std::vector<RecordReader::Status> list;
    RecordText text;
    for (;;) {
        auto status = reader.next(text);
        list.push_back(status);
        if (status == RecordReader::Status::End || status == RecordReader::Status::Malformed || list.size() > 1000)
            return list;
    }
}

}  // namespace

class BslFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Handed on by address, because the reading functions take a pointer and a null pointer stands
    // for no key.
    EhexKey key{kTestKey};

private slots:
    // The same number may come as text digits of either case or as bytes that already hold 0 to
    // 15: "1a" and the two bytes 1 and 10 both give 1 * 16 + 10 = 26.
    void charToInt_data() {
        QTest::addColumn<QByteArray>("chars");
        QTest::addColumn<uint>("value");
        QTest::newRow("lower case") << QByteArray("1a") << 26u;
        QTest::newRow("upper case") << QByteArray("1A") << 26u;
        QTest::newRow("four digits") << QByteArray("1000") << 0x1000u;
        QTest::newRow("FFFF") << QByteArray("FfFf") << 0xFFFFu;
        QTest::newRow("nibbles") << QByteArray("\x01\x0A", 2) << 26u;
        QTest::newRow("nibble F") << QByteArray("\x0F\x0F", 2) << 0xFFu;
    }
    void charToInt() {
        QFETCH(QByteArray, chars);
        QFETCH(uint, value);
        // No row expects 0xDEAD, so a conversion that leaves its output untouched cannot pass.
        uint32_t out = 0xDEAD;
        QCOMPARE(dravolt::bsl::charToInt(out, chars.constData(), int(chars.size())), int(chars.size()));
        QCOMPARE(out, value);
    }

    // The conversion works in place and keeps the length. Upper-case digits turn into their
    // values, while the colon and the lower-case 'a' stay as they are.
    void asciiToHex() {
        char text[] = ":10aB9F";
        QCOMPARE(ASCIItoHEX(text, 7), 7);
        // The literal is split after `\x00` because a hex escape takes in every hex digit that
        // follows: joined up, `\x00a` would be the single byte 0x0A.
        QCOMPARE(QByteArray(text, 7), QByteArray(":\x01\x00"
                                                 "a\x0B\x09\x0F",
                                                 7));
    }

    void aesFips197Vector() {
        // FIPS-197 appendix C.1.
        Bytes block{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
        // Kept as a copy because the cipher overwrites the block it is given.
        const Bytes plain = block;
        const Bytes cipher{0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                           0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
        // Last argument 0 encrypts and 1 decrypts. The second call works on the output of the
        // first, so the pair also proves that decryption undoes encryption.
        QCOMPARE(aes_enc_dec(block.data(), kTestKey.data(), 0), CipherResult::Done);
        QCOMPARE(block, cipher);
        QCOMPARE(aes_enc_dec(block.data(), kTestKey.data(), 1), CipherResult::Done);
        QCOMPARE(block, plain);
    }

    // Whether a line is a record, and if not the first fault, as the file checks name it.
    void recordFault_data() {
        // Where a line has several faults, the row fixes which one is named. The other rows spoil
        // one property and keep the rest right, so that a single check has to catch it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<FileProblem>("fault");
        using P = FileProblem;
        // 16 data bytes make 11 + 2 * 16 = 43 characters.
        const std::string good = hextext::record(0, 0x1000, Bytes(16, 0xA5));
        QTest::newRow("data record") << QString::fromStdString(good) << P::None;
        QTest::newRow("lower-case digits") << QString::fromStdString(good).toLower() << P::None;
        QTest::newRow("end of file") << ":00000001FF" << P::None;
        QTest::newRow("extended address") << QString::fromStdString(hextext::extended(0x1000)) << P::None;
        // A record has 11 + 2n characters, which is always odd, so 79 and 81 are the nearest
        // lengths on either side of the limit.
        QTest::newRow("34 bytes, 79 characters")
            << QString::fromStdString(hextext::record(0, 0, Bytes(34, 1))) << P::None;
        QTest::newRow("35 bytes, 81 characters")
            << QString::fromStdString(hextext::record(0, 0, Bytes(35, 1))) << P::Length;
        // The right checksum is 90: 0x10 + 0x10 + 16 * 0xA5 = 0xA70, and 0x70 + 0x90 ends in 00.
        // The digits put in its place are valid, so the sum alone is wrong.
        QTest::newRow("bad checksum") << QString::fromStdString(good.substr(0, good.size() - 2) + "00") << P::Checksum;
        QTest::newRow("no colon") << QString::fromStdString(";" + good.substr(1)) << P::Character;
        // The count promises two data bytes and one is there. The bytes present still add up (02 +
        // 01 + FD = 0x100), so the checksum cannot be what gives it away.
        QTest::newRow("count too big") << ":0200000001FD" << P::Length;
        QTest::newRow("one digit missing") << QString::fromStdString(good.substr(0, good.size() - 1)) << P::Length;
        QTest::newRow("not a digit") << ":0G000001FF" << P::Character;
        // The blank also makes the line one character too long, yet the bad character is what gets
        // named.
        QTest::newRow("trailing blank") << QString::fromStdString(good + " ") << P::Character;
        QTest::newRow("type 06") << QString::fromStdString(hextext::record(6, 0, {})) << P::RecordType;
        // The checksum and the count agree here. The record is refused because an extended address
        // carries exactly two bytes.
        QTest::newRow("type 04 with 4 bytes")
            << QString::fromStdString(hextext::record(4, 0, {0, 1, 2, 3})) << P::RecordType;
        QTest::newRow("empty") << "" << P::Character;
    }
    void recordFault() {
        QFETCH(QString, text);
        QFETCH(FileProblem, fault);
        QCOMPARE(dravolt::bsl::recordFault(text.toStdString()), fault);
        // The yes-or-no check has to agree with the detailed one on every row.
        QCOMPARE(dravolt::bsl::recordWellFormed(text.toStdString()), fault == FileProblem::None);
    }

    void parseRecordByPosition() {
        // 43 characters: 16 data bytes at 0x1000; the parser ignores the checksum digits.
        std::string line = ":10100000000102030405060708090A0B0C0D0E0F99";
        QCOMPARE(line.size(), std::size_t(43));
        RecordText text{};
        // The text was zeroed first, so the positions behind the 43 characters hold zeros, as the
        // padding of a decrypted record does.
        std::copy(line.begin(), line.end(), text.begin());
        HexRecord record = parseRecord(text);
        QCOMPARE(int(record.count), 16);
        QCOMPARE(int(record.address), 0x1000);
        QCOMPARE(int(record.type), 0);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(int(record.data[i]), i);

        // The same record as nibble text parses the same.
        ASCIItoHEX(text.data(), 48);
        // 48 characters are three AES blocks, the space a record of 43 characters takes in an EHEX
        // file. The parser therefore has to accept digits both as text and as values.
        HexRecord nibble = parseRecord(text);
        QCOMPARE(nibble.address, record.address);
        QVERIFY(nibble.data == record.data);

        std::string ext = ":020000041000EA";
        RecordText extText{};
        std::copy(ext.begin(), ext.end(), extText.begin());
        HexRecord extended = parseRecord(extText);
        QCOMPARE(int(extended.type), 4);
        // The two data bytes 10 00 are the upper half of the addresses that follow: with 0x1000
        // here, a record at 0x1000 means 0x10001000.
        QCOMPARE(int(extended.upper), 0x1000);
    }

    // Blank lines and CRs are skipped, the end-of-file record does not stop
    // reading, and anything that is not a record stops it as malformed.
    void hexReader_data() {
        using S = RecordReader::Status;
        QTest::addColumn<QByteArray>("content");
        // Statuses are kept as `int`, so the list can be stored in a row without registering the
        // enum with Qt.
        QTest::addColumn<QList<int>>("expected");
        const std::string a = hextext::record(0, 0x1000, Bytes(4, 1));
        const std::string b = hextext::record(0, 0x1004, Bytes(4, 2));
        auto list = [](std::initializer_list<S> s) {
            QList<int> l;
            for (S x : s)
                l << int(x);
            return l;
        };
        // After the first record's CR LF come a line with just a CR and an empty line, which makes
        // two blanks before the second record.
        QTest::newRow("CR LF and blank lines") << QByteArray::fromStdString(a + "\r\n\r\n\n" + b + "\r\n")
                                               << list({S::Record, S::Blank, S::Blank, S::Record, S::End});
        QTest::newRow("no final line end")
            << QByteArray::fromStdString(a + "\n" + b) << list({S::Record, S::Record, S::End});
        QTest::newRow("data after end of file") << QByteArray::fromStdString(a + "\n:00000001FF\n" + b + "\n")
                                                << list({S::Record, S::Record, S::Record, S::End});
        // The long line is a correct record apart from its length. No End follows, because reading
        // stops at the first malformed line.
        QTest::newRow("line of 81 characters")
            << QByteArray::fromStdString(a + "\n" + hextext::record(0, 0, Bytes(35, 3)) + "\n")
            << list({S::Record, S::Malformed});
        // A line far longer than the record text has to count as one malformed line, not be cut
        // into several pieces.
        QTest::newRow("very long line") << QByteArray::fromStdString(a + "\n" + std::string(5000, 'A') + "\n")
                                        << list({S::Record, S::Malformed});
        QTest::newRow("text") << QByteArray("hello\n") << list({S::Malformed});
        // The reader sees nothing wrong with an empty file. Refusing it is left to `planFirmware`,
        // which misses the end record.
        QTest::newRow("empty file") << QByteArray() << list({S::End});
    }
    void hexReader() {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, expected);
        QList<int> got;
        for (auto s : statuses(content.toStdString(), FirmwareKind::Hex, nullptr))
            got << int(s);
        QCOMPARE(got, expected);
    }

    // The check counts every line, blank ones included, and names the first bad one.
    void checkCountsLines() {
        hextext::Memory memory;
        // With -1 no extended address is in force yet, so the run begins with a record that sets
        // one. That is the extra line in front of the 95 data records.
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 95 * 16, memory, upper);  // 1 + 95 lines
        lines.insert(lines.begin() + 10, "");
        lines.insert(lines.begin() + 20, "");
        lines.insert(lines.begin() + 30, "\r");
        lines.push_back(hextext::endOfFile());
        QCOMPARE(lines.size(), std::size_t(100));
        PagePlan plan;
        FirmwareCheck check = planFirmware(hextext::join(lines), FirmwareKind::Hex, nullptr, plan);
        QVERIFY(check.ok());
        QCOMPARE(check.records, 100u);
        // 95 * 16 = 1520 bytes from a page boundary fill five pages of 256 and part of a sixth.
        QCOMPARE(plan.pageCount(), std::size_t(6));

        lines[50][5] = lines[50][5] == '0' ? '1' : '0';  // spoil one record's checksum
        check = planFirmware(hextext::join(lines), FirmwareKind::Hex, nullptr, plan);
        QCOMPARE(check.problem, FileProblem::Checksum);
        QCOMPARE(check.line, 51u);
        // The plan still held six pages from the accepted file, so a refusal has to empty it.
        QVERIFY(plan.regions.empty());
    }

    // A file cut short at a line end keeps every record whole: only the
    // missing end record shows it. It is refused on the line after the last
    // one read, blank lines counted; HEX and EHEX alike.
    void wholeFilesOnly_data() {
        // The number is cast to `FirmwareKind`: 0 is HEX and 1 is EHEX.
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::string>("content");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        hextext::Memory memory;
        long upper = -1;
        // 160 bytes make ten records of 16, behind one extended address.
        const std::string data = hextext::join(hextext::dataRun(0x10001000, 160, memory, upper));  // 11 lines
        const std::string end = hextext::endOfFile() + "\n";
        const QString cut = "the file ends without an end record: it may be cut short";
        QTest::newRow("whole") << 0 << data + end << "";
        QTest::newRow("end record, then blank lines") << 0 << data + end + "\n\r\n"
                                                      << "";
        QTest::newRow("cut at a line end") << 0 << data << "line 12: " + cut;
        QTest::newRow("cut before the last line end") << 0 << data.substr(0, data.size() - 1) << "line 12: " + cut;
        QTest::newRow("cut, then blank lines") << 0 << data + "\n\n"
                                               << "line 14: " + cut;
        QTest::newRow("records after the end record") << 0 << end + data << "line 13: " + cut;
        QTest::newRow("empty file") << 0 << std::string() << "line 1: " + cut;
        QTest::newRow("ehex whole") << 1 << encrypt(data + end, key) << "";
        QTest::newRow("ehex cut at a record") << 1 << encrypt(data, key) << "record 12: " + cut;
        // The last record has 43 characters and takes three blocks. Taking 16 bytes away leaves
        // two of them, so record 11 has begun but cannot be completed.
        QTest::newRow("ehex cut inside a record") << 1 << encrypt(data, key).substr(0, encrypt(data, key).size() - 16)
                                                  << "record 11: the file ends inside this record";
    }
    void wholeFilesOnly() {
        QFETCH(int, kind);
        QFETCH(std::string, content);
        QFETCH(QString, refusal);
        PagePlan plan;
        const FirmwareCheck check = planFirmware(content, FirmwareKind(kind), &key, plan);
        QCOMPARE(QString::fromStdString(fileProblemLine(check, FirmwareKind(kind))), refusal);
        // 160 bytes from a page boundary fit in one page. A refused file must leave no page to
        // program.
        QCOMPARE(plan.pageCount(), std::size_t(check.ok() ? 1 : 0));
    }

    // A record of n data bytes takes ceil((2n + 11) / 16) blocks.
    void ehexBlocks_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("blocks");
        // (2 * 16 + 11) / 16 = 43 / 16, rounded up to 3. The row with n=2 stays just inside one
        // block with 15 characters, and n=3 just needs a second with 17.
        QTest::newRow("n=16, 43 characters") << 16 << 3;
        QTest::newRow("n=34, 79 characters") << 34 << 5;
        QTest::newRow("n=2, 15 characters") << 2 << 1;
        QTest::newRow("n=0, 11 characters") << 0 << 1;
        QTest::newRow("n=3, 17 characters") << 3 << 2;
    }
    void ehexBlocks() {
        QFETCH(int, n);
        QFETCH(int, blocks);
        Bytes data(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            data[i] = uint8_t(0xC0 + i);
        const std::string line = hextext::record(0, 0x2340, data);
        const std::string ehex = encrypt(line + "\n" + line + "\n", key);
        // Two records of equal size, with no line ends between them, since each record starts on a
        // block of its own.
        QCOMPARE(int(ehex.size()), 2 * blocks * 16);

        std::istringstream in(ehex);
        RecordReader reader(in, FirmwareKind::Ehex, &key);
        RecordText text;
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(reader.next(text), RecordReader::Status::Record);
            QCOMPARE(text[0], ':');
            // The reader hands out digit values, not characters: with n = 34 = 0x22 the first
            // count digit is the byte 2, not the character '2'.
            QCOMPARE(int(text[1]), (n >> 4) & 0xF);  // nibble text
            HexRecord record = parseRecord(text);
            QCOMPARE(int(record.count), n);
            QCOMPARE(int(record.address), 0x2340);
            QVERIFY(std::equal(data.begin(), data.end(), record.data.begin()));
        }
        QCOMPARE(reader.next(text), RecordReader::Status::End);

        // The check counts the records: after an extended address into the
        // erased area and one of the records, the missing end record is the third.
        PagePlan plan;
        // Each block is encrypted by itself, so pieces encrypted separately can be joined and read
        // like one file.
        const std::string upper = encrypt(hextext::extended(0x1000) + "\n", key);
        // Half of the ciphertext is exactly one of the two identical records, so the cut falls
        // between records and not inside one.
        const FirmwareCheck check = planFirmware(upper + ehex.substr(0, ehex.size() / 2), FirmwareKind::Ehex, &key,
                                                 plan);
        QCOMPARE(check.problem, FileProblem::NoEndRecord);
        QCOMPARE(check.line, 3u);
    }

    // An EHEX file written by another tool: the two records ":020000041000EA"
    // and ":0810100010111213141516173C", each padded with 0x00 to whole blocks
    // and encrypted with
    //   openssl enc -aes-128-ecb -nopad -K 000102030405060708090a0b0c0d0e0f
    // Our reader must read it and our encryptor must write the same bytes.
    void ehexFromAnotherWriter() {
        // The first record has 15 characters and takes one block, the second has 27 and takes two:
        // three blocks, 48 bytes.
        const Bytes ehex{0x81, 0x37, 0x44, 0x95, 0xfe, 0xbb, 0x9e, 0x7e, 0xd4, 0x62, 0x3b, 0xdc,
                         0x9f, 0x55, 0xf2, 0xf0, 0x48, 0xc8, 0x7c, 0x3a, 0x22, 0x83, 0xb7, 0x1f,
                         0x26, 0x22, 0x6d, 0x7f, 0xaa, 0x54, 0xd2, 0xf9, 0x2f, 0x7f, 0xc8, 0x3a,
                         0x69, 0x01, 0x7c, 0xa9, 0xaf, 0x04, 0x14, 0x09, 0x2c, 0x63, 0xc6, 0x5f};
        const std::string file(ehex.begin(), ehex.end());
        std::istringstream in(file);
        RecordReader reader(in, FirmwareKind::Ehex, &key);
        RecordText text;
        QCOMPARE(reader.next(text), RecordReader::Status::Record);
        HexRecord upper = parseRecord(text);
        QCOMPARE(int(upper.type), 4);
        QCOMPARE(int(upper.upper), 0x1000);
        QCOMPARE(reader.next(text), RecordReader::Status::Record);
        HexRecord data = parseRecord(text);
        QCOMPARE(int(data.type), 0);
        QCOMPARE(int(data.address), 0x1010);
        QCOMPARE(Bytes(data.data.begin(), data.data.begin() + data.count),
                 (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
        QCOMPARE(reader.next(text), RecordReader::Status::End);

        // The line feeds end the records in the input but are not encrypted; with them in the text
        // the bytes would differ.
        QCOMPARE(encrypt(":020000041000EA\n:0810100010111213141516173C\n", key), file);
    }

    // Files that must be refused before anything is sent.
    void refusedFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("ok");
        hextext::Memory memory;
        long upper = -1;
        // 200 bytes make twelve records of 16 and a last one of 8.
        const std::string hex = hextext::join(hextext::dataRun(0x10001000, 200, memory, upper)) + ":00000001FF\n";
        const std::string ehex = encrypt(hex, key);
        // AES decrypts under any key without complaint, so a wrong key shows only in that the
        // resulting bytes are not records.
        const std::string otherKey = encrypt(hex, EhexKey(std::array<uint8_t, 16>{1}));
        QTest::newRow("hex") << 0 << QByteArray::fromStdString(hex) << false << true;
        QTest::newRow("ehex") << 1 << QByteArray::fromStdString(ehex) << true << true;
        QTest::newRow("ehex, other key") << 1 << QByteArray::fromStdString(otherKey) << true << false;
        QTest::newRow("ehex without a key") << 1 << QByteArray::fromStdString(ehex) << false << false;
        // The end record takes one block. The last data record, with 8 bytes and 27 characters,
        // takes two, so 32 bytes less leave it with its first block alone.
        QTest::newRow("ehex cut inside a record") << 1 << QByteArray::fromStdString(ehex.substr(0, ehex.size() - 32))
                                                  << true << false;  // EOF record and the last block of a data record
        // The size is no longer a multiple of 16, so the last block cannot be decrypted.
        QTest::newRow("ehex cut inside a block")
            << 1 << QByteArray::fromStdString(ehex.substr(0, ehex.size() - 5)) << true << false;
        QTest::newRow("hex read as ehex") << 1 << QByteArray::fromStdString(hex) << true << false;
        QTest::newRow("ehex read as hex") << 0 << QByteArray::fromStdString(ehex) << false << false;
        // The added line promises 16 data bytes and has none, which spoils a file that was
        // complete before it.
        QTest::newRow("hex with a bad line") << 0 << QByteArray::fromStdString(hex + ":10000000\n") << false << false;
        QTest::newRow("empty hex") << 0 << QByteArray() << false << false;
    }
    void refusedFiles() {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, withKey);
        QFETCH(bool, ok);
        PagePlan plan;
        QCOMPARE(planFirmware(content.toStdString(), FirmwareKind(kind), withKey ? &key : nullptr, plan).ok(), ok);
    }

    // The whole file is read at once, or not at all.
    void fileBytes() {
        // Filled beforehand to show that a failed read also clears the caller's string.
        std::string bytes = "left over";
        QVERIFY(!readFileBytes(dir.filePath("nothing.hex").toStdString(), bytes));
        QVERIFY(bytes.empty());
        // On some systems a directory can be opened like a file and fails only when it is read, so
        // it is tried apart from the missing file.
        QVERIFY(!readFileBytes(dir.path().toStdString(), bytes));
        std::string content(100000, '\0');
        // The pattern holds zeros, CRs and line feeds, which a text-mode read could change. The i
        // / 251 term shifts it as it goes, so a lost or swapped chunk would not match.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + i / 251);
        QVERIFY(readFileBytes(writeFile(dir, "binary.ehex", content), bytes));
        QVERIFY(bytes == content);
        QCOMPARE(QString(fileCheckLine(FirmwareKind::Hex)), QString("hex 文件校验错误!"));
        QCOMPARE(QString(fileCheckLine(FirmwareKind::Ehex)), QString("Ehex 文件校验错误!"));
    }

    // The loader image by address: whatever the file order, the extended-
    // address records, repeats, blank lines or other record types, each byte
    // lands at its distance from the lowest address; or the file is refused
    // with its line.
    void loaderImage_data() {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::addColumn<uint>("base");
        // Addresses missing from the map are expected to read 0x00 in the image, so a row lists
        // just the bytes its records give.
        QTest::addColumn<hextext::Memory>("memory");  // the bytes the image holds from `base`
        using hextext::record;
        const std::string end = hextext::endOfFile();
        auto text = [](std::initializer_list<std::string> lines) { return hextext::join(lines); };

        hextext::Memory memory;
        long upper = -1;
        auto run3000 = hextext::dataRun(0x20000200, 3000, memory, upper);
        QTest::newRow("3000 bytes after extended 0x2000") << hextext::join(run3000) + end + "\n"
                                                          << "" << 0x20000200u << memory;
        auto reversed = run3000;
        // The extended address stays in front, because the records after it take their upper half
        // from it. Only the data records are turned round.
        std::reverse(reversed.begin() + 1, reversed.end());
        QTest::newRow("records in reverse order") << hextext::join(reversed) + end + "\n"
                                                  << "" << 0x20000200u << memory;

        const hextext::Memory two{{0x20000200, 0xAA}, {0x20000201, 0xBB}, {0x20000208, 0xCC}};
        const std::string ext = hextext::extended(0x2000);
        const std::string ab = record(0, 0x0200, {0xAA, 0xBB});
        const std::string c = record(0, 0x0208, {0xCC});
        QTest::newRow("gap filled with 0x00") << text({ext, ab, c, end}) << "" << 0x20000200u << two;
        QTest::newRow("out of order") << text({ext, c, ab, end}) << "" << 0x20000200u << two;
        QTest::newRow("extended address given again") << text({ext, ab, ext, c, end}) << "" << 0x20000200u << two;
        // 0x1FFFFFFF is the lowest address, so the byte for 0x20000200 lands at offset 0x201.
        // Offsets have to come from the full 32-bit addresses, not from the lower halves.
        QTest::newRow("a lower half through another extended address")
            << text({hextext::extended(0x1FFF), record(0, 0xFFFF, {0x11}), ext, ab, end}) << "" << 0x1FFFFFFFu
            << hextext::Memory{{0x1FFFFFFF, 0x11}, {0x20000200, 0xAA}, {0x20000201, 0xBB}};
        QTest::newRow("repeated record") << text({ext, ab, c, ab, end}) << "" << 0x20000200u << two;
        QTest::newRow("blank lines") << text({"", ext, "", ab, "\r", c, end, ""}) << "" << 0x20000200u << two;
        // The four bytes of a type 05 record are no memory contents: they must neither appear in
        // the image nor move its base.
        QTest::newRow("start-address record")
            << text({ext, record(5, 0, {0x20, 0x00, 0x02, 0x01}), ab, c, end}) << "" << 0x20000200u << two;
        // This record names address 0 but holds no byte. If it counted as the lowest address, the
        // data at 0x20000200 would lie far beyond 4096 bytes.
        QTest::newRow("empty data record") << text({record(0, 0, {}), ext, ab, c, end}) << "" << 0x20000200u << two;
        QTest::newRow("no extended address: the lowest address leads")
            << text({record(0, 0x0004, {0xAA, 0xBB}), record(0, 0x0008, {0xCC}), end}) << "" << 4u
            << hextext::Memory{{4, 0xAA}, {5, 0xBB}, {8, 0xCC}};
        // 0x11FF - 0x0200 + 1 = 4096, so the last byte takes the last place in the image.
        QTest::newRow("exactly 4096 bytes")
            << text({ext, record(0, 0x0200, {0x01}), record(0, 0x11FF, {0x02}), end}) << "" << 0x20000200u
            << hextext::Memory{{0x20000200, 0x01}, {0x200011FF, 0x02}};

        // Repeating equal bytes is accepted, as in the "repeated record" row. Here 0x20000201 held
        // 0xBB and is now given 0xBC, so the fourth line is refused.
        QTest::newRow("a repeat with other bytes")
            << text({ext, ab, c, record(0, 0x0201, {0xBC}), end})
            << "line 4: gives a flash address that an earlier record gave" << 0u << hextext::Memory{};
        QTest::newRow("4097 bytes") << text({ext, record(0, 0x1200, {0x02}), record(0, 0x0200, {0x01}), end})
                                    << "line 3: more data than the loader's 4096 bytes" << 0u << hextext::Memory{};
        hextext::Memory big;
        upper = -1;
        QTest::newRow("5000 bytes") << hextext::join(hextext::dataRun(0x20000000, 5000, big, upper)) + end
                                    << "line 258: more data than the loader's 4096 bytes" << 0u << hextext::Memory{};
        QTest::newRow("no data") << text({ext, end}) << "the file holds no data records" << 0u << hextext::Memory{};
        QTest::newRow("cut short") << text({ext, ab, c})
                                   << "line 4: the file ends without an end record: it may be cut short" << 0u
                                   << hextext::Memory{};
    }
    void loaderImage() {
        QFETCH(std::string, content);
        QFETCH(QString, refusal);
        QFETCH(uint, base);
        QFETCH(hextext::Memory, memory);
        // One stray byte beforehand, so that the empty image demanded after a refusal has to come
        // from the call.
        std::vector<uint8_t> image(1, 0xEE);
        uint32_t outBase = 0xFFFFFFFF;
        const FirmwareCheck check = imageLoader(content, image, outBase);
        QCOMPARE(QString::fromStdString(fileProblemLine(check, FirmwareKind::Hex)), refusal);
        if (!check.ok()) {
            QVERIFY(image.empty());
            return;
        }
        QCOMPARE(outBase, base);
        QCOMPARE(image.size(), std::size_t(4096));
        // Goes over the whole image, not just the bytes in the map, so gaps and the space behind
        // the last byte are checked for 0x00 too.
        for (uint32_t i = 0; i < 4096; ++i) {
            auto it = memory.find(base + i);
            QCOMPARE(image[i], it == memory.end() ? uint8_t(0) : it->second);
        }
    }

    // Ties the simulator's HEX text to its raw image. The simulated chip refuses a loader with a
    // single changed byte, so what is imaged from the text has to match exactly.
    void generatedTestLoaderImagesAsTheSimulatorExpects() {
        std::vector<uint8_t> image;
        uint32_t base = 0;
        QVERIFY(imageLoader(dravolt::sim::testLoaderHex(), image, base).ok());
        QCOMPARE(base, dravolt::sim::kTestLoaderBase);
        QVERIFY(image == dravolt::sim::testLoaderImage(4096));
    }

    void sectorTables() {
        // Each table ends with an entry of zeros, hence one entry more than there are sectors.
        // With 50 sectors the last starts at 0x10001000 + 49 * 0x1000 = 0x10032000. A failed
        // comparison leaves just this lambda, so the other tables are still checked.
        auto check = [](const auto& table, std::size_t sectors, uint32_t last) {
            QCOMPARE(table.size(), sectors + 1);
            QCOMPARE(table.front().start, 0x10001000u);
            QCOMPARE(table[sectors - 1].start, last);
            QCOMPARE(table[sectors].start, 0u);
            QCOMPARE(table[sectors].size, 0u);
            for (std::size_t i = 0; i < sectors; ++i)
                QCOMPARE(table[i].size, 0x1000u);
        };
        check(XMC1000_8_FLASH_SectorTable, 2, 0x10002000);
        check(XMC1000_16_FLASH_SectorTable, 4, 0x10004000);
        check(XMC1000_32_FLASH_SectorTable, 8, 0x10008000);
        check(XMC1000_64_FLASH_SectorTable, 16, 0x10010000);
        check(XMC1000_128_FLASH_SectorTable, 32, 0x10020000);
        check(XMC1000_200_FLASH_SectorTable, 50, 0x10032000);
    }

    void keyText_data() {
        // One line end behind the 32 digits is accepted, as a text editor leaves it. A blank
        // between the digits is not, although the digits themselves are complete.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("32 digits") << QByteArray("000102030405060708090a0b0c0d0e0f") << true;
        QTest::newRow("with line end") << QByteArray("000102030405060708090A0B0C0D0E0F\r\n") << true;
        QTest::newRow("31 digits") << QByteArray("000102030405060708090a0b0c0d0e0") << false;
        QTest::newRow("33 digits") << QByteArray("000102030405060708090a0b0c0d0e0f0") << false;
        QTest::newRow("not hex") << QByteArray("000102030405060708090a0b0c0d0e0g") << false;
        QTest::newRow("blank inside") << QByteArray("00010203040506070809 0a0b0c0d0e0f") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void keyText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        EhexKey parsed;
        QCOMPARE(parseEhexKey(text.toStdString(), parsed), ok);
        if (ok)
            QVERIFY(std::equal(kTestKey.begin(), kTestKey.end(), parsed.data()));
    }

    // An error text may end up on a screen or in a log, so it may quote the path but no part of
    // the key.
    void keyFileErrorsNameTheFileNotTheKey() {
        const std::string secret = "00112233445566778899aabbccddeeff11";  // 34 digits: malformed
        std::string path = writeFile(dir, "bad.key", secret);
        EhexKey parsed;
        std::string error;
        QVERIFY(!loadEhexKey(path, parsed, error));
        QVERIFY(error.find(path) != std::string::npos);
        // Looks for the first ten digits, so a message that quotes just the beginning of the key
        // fails as well.
        QVERIFY(error.find("0011223344") == std::string::npos);
        QVERIFY(!loadEhexKey(dir.filePath("absent.key").toStdString(), parsed, error));
        QVERIFY(error.find("absent.key") != std::string::npos);

        // Reuses the key and error objects of the two failed loads, so nothing left over from them
        // may disturb a good one.
        std::string good = writeFile(dir, "good.key", "000102030405060708090a0b0c0d0e0f\n");
        QVERIFY(loadEhexKey(good, parsed, error));
        QVERIFY(std::equal(kTestKey.begin(), kTestKey.end(), parsed.data()));
    }

    void keyFileLookup() {
        // A variable set on the machine that runs the tests would win over the directory and spoil
        // the first comparison.
        qunsetenv(kEhexKeyEnvironment);
        QCOMPARE(ehexKeyFilePath("", "/opt/dravolt"), std::string("/opt/dravolt/ehex.key"));
        qputenv(kEhexKeyEnvironment, "/etc/dravolt/ehex.key");
        QCOMPARE(ehexKeyFilePath("", "/opt/dravolt"), std::string("/etc/dravolt/ehex.key"));
        // The variable is still set here, which shows the order: the path given, then the
        // environment, then `ehex.key` in the directory. The file names are only put together, so
        // none of these files has to exist.
        QCOMPARE(ehexKeyFilePath("my.key", "/opt/dravolt"), std::string("my.key"));
        qunsetenv(kEhexKeyEnvironment);
    }
};

// Runs the slots without a GUI application, so no display is needed. The `.moc` file has to be
// included below because the `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BslFiles)
#include "test_bsl_files.moc"
