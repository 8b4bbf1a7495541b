// The programming sequence as block sequences on a scripted chip: regions,
// pages, gap filling, empty records, errors, refused files, progress; then
// whole runs with their console lines, pauses, port handling, the stage
// reached and the way back for a drive left in its bootstrap loader.

#include "sim/TestLoader.h"
#include "tests/bsl/HexText.h"
#include "tests/bsl/LoaderResponder.h"
#include "core/bsl/ProgrammingRun.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace dravolt;
using namespace dravolt::bsl;
using hextext::Memory;
// Drives the firmware programming code against a simulated chip and compares what the chip
// received with what the firmware text says. Tests of the block sequence plan the file's pages
// first and hand the plan to bl_download_pflash over a link that starts past the handshake. Tests
// of whole runs write loader and firmware files to a temporary directory, build a ProgrammingRun
// whose opener returns a port of a local LoaderResponder, and step it to its end. Both kinds share
// one recording console, delay and observer, which init() renews before each data row. The
// Firmware builder keeps the file's text and the expected memory side by side, so checkPages can
// compare page contents without parsing the text again.
Q_DECLARE_METATYPE(Memory)
Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

// The "right key" row of ehexRunNeedsItsKey spells these same 16 bytes as 32 hex digits, and its
// "wrong key" row differs in the last digit only. Change all three together.
const std::array<uint8_t, 16> kTestKey{0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// The erase part every full programming pass starts with: eight blocks 0x1000 apart, from "erase
// 10001000" to "erase 10008000". The upper case matters because the names are compared as text
// with what the chip recorded; toUpper() binds to the number alone, so the word "erase" stays in
// lower case.
QStringList eraseBlocks() {
    QStringList list;
    for (int i = 0; i < 8; ++i)
        list << "erase " + QString("%1").arg(0x10001000 + i * 0x1000, 8, 16, QChar('0')).toUpper();
    return list;
}

// Counts the observer calls of a run and keeps each percentage in order. The onStarted hook lets a
// test act in the middle of a run, at the start of each programming attempt, without a second
// thread.
class Progress final : public RunObserver {
public:
    void setPercent(double percent) override { values.push_back(percent); }
    void programmingStarted() override {
        // Counted before the hook runs, so a hook that reads `started` sees the number of the
        // attempt now beginning, with 1 for the first.
        ++started;
        if (onStarted)
            onStarted();
    }
    void runSucceeded() override { ++succeeded; }
    void finished() override { ++finishedCalls; }
    std::vector<double> values;
    int started = 0;
    int succeeded = 0;
    int finishedCalls = 0;
    std::function<void()> onStarted;
};

// A firmware file built from pieces: data runs and literal lines, then the end record.
struct Firmware {
    std::vector<std::string> lines;
    // The bytes that run() has put into the text, by address: the expected flash contents. Text
    // added through line() is not entered here, so a literal line with data bytes would go
    // unchecked.
    Memory memory;
    long upper = -1;
    // Appends records for `length` bytes and enters the same bytes in `memory`. An
    // extended-address record is added only where the upper half changes, so two runs under
    // 0x1000xxxx share one.
    Firmware& run(uint32_t start, uint32_t length, uint32_t perRecord = 16) {
        auto more = hextext::dataRun(start, length, memory, upper, perRecord);
        lines.insert(lines.end(), more.begin(), more.end());
        return *this;
    }
    // Adds text as it stands, for empty records, blank lines and repeated address records. It
    // leaves `memory` and `upper` alone, so the next run() goes on as if the line were not there.
    Firmware& line(const std::string& text) {
        lines.push_back(text);
        return *this;
    }
    // An end record is always added here. Rows that also add one through line() therefore hold
    // two, which the parser has to accept.
    std::string text() const { return hextext::join(lines) + hextext::endOfFile() + "\n"; }
};

}  // namespace

// Qt Test calls init() before each row, then the slot; the slots ending in _data only fill the
// table. The members port, chip and link serve the tests that call bl_download_pflash directly,
// while the whole-run tests make their own LoaderResponder named `entry` and leave those three
// unused.
class BslProgramming : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    EhexKey key{kTestKey};
    RecordingConsole console;
    RecordingDelay delay;
    Progress observer;
    std::unique_ptr<FakePort> port;
    std::unique_ptr<LoaderResponder> chip;
    std::unique_ptr<LoaderLink> link;

    // Replaces a file of the same name, which the test of a file rebuilt during a run depends on.
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before the path is returned.
    std::string write(const char* name, const std::string& content) {
        std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }

    // The file's page plan, as a run makes it before the drive is touched.
    FirmwareCheck plan(const std::string& text, PagePlan& pages, FirmwareKind kind = FirmwareKind::Hex) {
        // The key is passed for plain hex as well, so one helper serves both kinds.
        return planFirmware(text, kind, &key, pages);
    }

    // Encrypts hex text under the test key. A failure ends the whole program through qFatal,
    // because the QVERIFY macros return without a value and cannot stand in a function that
    // returns a string.
    std::string ehexOf(const std::string& hex) {
        std::istringstream in(hex);
        std::ostringstream out;
        std::string error;
        if (encryptHexToEhex(in, out, key, error) != EhexWriteResult::Written)
            qFatal("%s", error.c_str());
        return out.str();
    }

    // A run of 600 bytes of firmware with the test loader, every port on `entry`.
    std::unique_ptr<ProgrammingRun> smallRun;
    // The go-on flag given to runToFinish. No test clears this one; the test that stops a run uses
    // a flag of its own.
    std::atomic<bool> running{true};
    // The run is kept in a member so that the returned reference outlives this call. The opener
    // holds `entry` by reference, so the caller must keep it alive while the run is stepped. 600
    // bytes make three pages, the last with 88 bytes of the file and 168 of filling.
    ProgrammingRun& runSmallFirmware(LoaderResponder& entry) {
        RunSettings settings;
        settings.loaderPath = write("loader.hex", sim::testLoaderHex());
        settings.firmwarePath = write("firmware.hex", Firmware().run(0x10001000, 600).text());
        smallRun = std::make_unique<ProgrammingRun>(
            settings, [&entry](int baud, std::string&) { return entry.open(baud); }, console, delay, observer);
        return *smallRun;
    }

    // Every page holds the file's bytes at its addresses and 0x00 elsewhere,
    // and every byte of the file went out in some page.
    void checkPages(const Memory& memory) { checkPages(memory, *chip); }
    // The check goes both ways: the first loop finds wrong or invented bytes in the pages sent,
    // the second finds bytes of the file that were never sent. The test macros return from this
    // helper only, so the calling test goes on after a failure, which is recorded all the same.
    void checkPages(const Memory& memory, const LoaderResponder& target) {
        for (const auto& [address, page] : target.pages)
            for (uint32_t i = 0; i < 256; ++i) {
                auto it = memory.find(address + i);
                // An address the file does not mention must arrive as 0x00, so filling left over
                // from an earlier page would be caught here.
                uint8_t expected = it == memory.end() ? 0x00 : it->second;
                if (page[i] != expected)
                    QFAIL(qPrintable(QString("byte at %1 is %2, expected %3")
                                         .arg(address + i, 8, 16)
                                         .arg(page[i], 2, 16)
                                         .arg(expected, 2, 16)));
            }
        for (const auto& [address, byte] : memory) {
            // Splits an address into page and offset: 0x10001234 belongs to page 0x10001200 at
            // offset 0x34.
            auto it = target.pages.find(address & ~0xFFu);
            QVERIFY2(it != target.pages.end(), qPrintable(QString("no page for %1").arg(address, 8, 16)));
            QCOMPARE(it->second[address & 0xFF], byte);
        }
    }

private slots:
    // Runs before every data row, and ehexProgramsTheSamePages calls it by hand to get a second
    // blank chip. The link comes last because it is built from the new port and the observer's
    // address.
    void init() {
        // The kept run was built on console, delay and observer, so it goes before they are
        // renewed.
        smallRun.reset();
        console.lines.clear();
        delay = RecordingDelay();
        // A fresh observer also drops the onStarted hook, whose lambdas capture locals of the test
        // that set it.
        observer = Progress();
        port = std::make_unique<FakePort>();
        chip = std::make_unique<LoaderResponder>();
        // Starts the chip as if its loader were already running, so the direct tests need no
        // handshake, length or loader transfer first.
        chip->phase = LoaderResponder::Phase::Blocks;
        chip->attach(*port);
        link = std::make_unique<LoaderLink>(LoaderLink{*port, console, delay, &observer, {}});
    }

    // Each row gives the text, the expected memory and the block names after the eight erases. A
    // region shows up as one "program" header, its "data" pages in rising order and an "eot".
    void regions_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<Memory>("memory");
        QTest::addColumn<QStringList>("blocks");
        // The Firmware in each row is a temporary that lives to the end of the call, so it must be
        // copied into the row here and not kept by reference.
        auto row = [](const char* name, const Firmware& f, const QStringList& blocks) {
            QTest::newRow(name) << QByteArray::fromStdString(f.text()) << f.memory << blocks;
        };
        // 1000 bytes end at 0x100013E7, so the fourth page has 232 bytes of the file and 24 of
        // filling.
        row("1000 bytes from 0x10001000", Firmware().run(0x10001000, 1000).line(hextext::endOfFile()),
            {"program 10001000", "data 10001000", "data 10001100", "data 10001200", "data 10001300", "eot"});
        // The header carries the page address and not the address of the first byte: 0x10001010 is
        // rounded down to 0x10001000, and the first 16 bytes of the page are filling.
        row("first record at 0x10001010", Firmware().run(0x10001010, 16), {"program 10001000", "data 10001000", "eot"});
        row("gap of 0x100 stays in the region", Firmware().run(0x10001000, 16).run(0x10001100, 16),
            {"program 10001000", "data 10001000", "data 10001100", "eot"});
        // This row and the next pin the limit on both sides. 0x100011FF is 511 above page
        // 0x10001000 and is sent as part of page 0x10001100; 0x10001200 is 512 above it and needs
        // an "eot" and a new header.
        row("511 above the last page stays", Firmware().run(0x10001000, 16).run(0x100011FF, 1),
            {"program 10001000", "data 10001000", "data 10001100", "eot"});
        row("512 above the last page opens a region", Firmware().run(0x10001000, 16).run(0x10001200, 16),
            {"program 10001000", "data 10001000", "eot", "program 10001200", "data 10001200", "eot"});
        row("a record below opens a region", Firmware().run(0x10002000, 16).run(0x10001000, 16),
            {"program 10002000", "data 10002000", "eot", "program 10001000", "data 10001000", "eot"});
        // Exactly 256 bytes fill one page. The region must end there without sending an extra page
        // of nothing but filling.
        row("region ending on a page boundary", Firmware().run(0x10001000, 256).run(0x10003000, 16),
            {"program 10001000", "data 10001000", "eot", "program 10003000", "data 10003000", "eot"});
        // The upper half 0x1000 is already in force, so giving it again must not end the region.
        // Both runs land in page 0x10001000, with the gap 0x10001010 to 0x1000101F filled.
        row("the upper half given again keeps the gap after it",
            Firmware().run(0x10001000, 16).line(hextext::extended(0x1000)).run(0x10001020, 16),
            {"program 10001000", "data 10001000", "eot"});
        // One 34-byte record starts at offset 0x1F0 (496), still within reach of the page, and
        // ends at offset 0x211 (529). Its last 18 bytes fall in a third page, which must still
        // belong to the same region.
        row("a record filling past 512 bytes",
            Firmware().run(0x10001000, 16).run(0x100011F0, 34, 34).run(0x10003000, 16),
            {"program 10001000", "data 10001000", "data 10001100", "data 10001200", "eot", "program 10003000",
             "data 10003000", "eot"});
        // An empty data record carries no byte: it opens no region, at 0 or anywhere.
        row("an empty data record first", Firmware().line(":0000000000").run(0x10001000, 16),
            {"program 10001000", "data 10001000", "eot"});
        // The empty record names 0x10006000, far from its neighbours. If its address counted, the
        // region would be closed and the next record would look like a step back.
        row("an empty data record between regions",
            Firmware().run(0x10001000, 16).line(hextext::record(0, 0x6000, {})).run(0x10001020, 16),
            {"program 10001000", "data 10001000", "eot"});
        // The end record in the middle does not stop the reading: the 16 bytes at 0x10001020 after
        // it are in the expected memory, so losing them would fail checkPages.
        row("blank lines, CRs and end-of-file records are skipped",
            Firmware().line("").run(0x10001000, 32).line("\r").line(hextext::endOfFile()).run(0x10001020, 16),
            {"program 10001000", "data 10001000", "eot"});
        // 256 is no multiple of 34, so records straddle the page limits: the eighth covers offsets
        // 238 to 271 and has to be split between two pages. The 1020 bytes in all end at
        // 0x100013FB.
        row("34-byte records across pages", Firmware().run(0x10001000, 34 * 30, 34),
            {"program 10001000", "data 10001000", "data 10001100", "data 10001200", "data 10001300", "eot"});
    }
    void regions() {
        QFETCH(QByteArray, hex);
        QFETCH(Memory, memory);
        QFETCH(QStringList, blocks);
        PagePlan pages;
        QVERIFY(plan(hex.toStdString(), pages).ok());
        // The planned file is sent to the chip, which records every block by name and every page
        // by address. The comparison of names fixes the order; checkPages then looks at the
        // contents.
        QCOMPARE(int(bl_download_pflash(*link, pages)), 0);
        QCOMPARE(chip->blocks, eraseBlocks() + blocks);
        QCOMPARE(chip->checksumErrors, 0);
        checkPages(memory);
    }

    // Records out of order: a file is either programmed with every byte at
    // its own address and every page sent once, or refused before the erase
    // with the line and the reason.
    void recordsOutOfOrder_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<Memory>("memory");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        auto row = [](const char* name, const Firmware& f, const QString& refusal) {
            QTest::newRow(name) << QByteArray::fromStdString(f.text()) << f.memory << refusal;
        };
        const QString below = "a record below the bytes before it in the same 512-byte window";
        const QString reused = "a flash page that an earlier run of records already filled";
        row("descending within a page", Firmware().run(0x10001010, 16).run(0x10001000, 16), "line 3: " + below);
        // The window starts at page 0x10001000, so 0x10001100 is a page of its own and yet
        // refused: it lies below 0x10001180 in the same 512 bytes.
        row("descending within the window", Firmware().run(0x10001000, 16).run(0x10001180, 16).run(0x10001100, 16),
            "line 4: " + below);
        // Without data the record cannot step back, although its address 0x10001010 lies below the
        // 32 bytes already collected.
        row("an empty record below the pending bytes",
            Firmware().run(0x10001000, 32).line(hextext::record(0, 0x1010, {})).run(0x10001040, 16), "");
        // The step down to 0x10001000 leaves the window that starts at 0x10001100 and is allowed
        // as a new region. The return to 0x10001120 is not, as it would send page 0x10001100 a
        // second time.
        row("a page below, then back into the first page",
            Firmware().run(0x10001110, 16).run(0x10001000, 16).run(0x10001120, 16), "line 4: " + reused);
        // The addresses themselves do not overlap, but 0x10001080 and 0x10001000 share a page.
        // Sending it again for the later region would carry filling over the bytes at 0x10001080.
        row("a later region in an earlier region's page",
            Firmware().run(0x10001080, 16).run(0x10002000, 16).run(0x10001000, 16), "line 4: " + reused);
        // Accepted, unlike the descending rows above: 0x10001000 lies below the start of the
        // window at 0x10001100 and its page has not been used.
        row("a page below opens its own region", Firmware().run(0x10001100, 16).run(0x10001000, 16), "");
        row("regions in descending order", Firmware().run(0x10004000, 300).run(0x10001000, 300).run(0x10006000, 40),
            "");
        row("rising records with gaps", Firmware().run(0x10001000, 40).run(0x10001100, 16).run(0x10001190, 3), "");
        // Only the erased area is programmed: a 64 KB step or a low address never reaches the drive.
        const QString outside = "data outside the erased area 0x10001000-0x10008FFF";
        row("a run across a 64 KB step", Firmware().run(0x1000FFF0, 32), "line 2: " + outside);
        Firmware low;
        low.upper = 0;  // no extended-address record at all
        row("a low address", low.run(0x0010, 2), "line 1: " + outside);
        // This refusal concerns the file as a whole, so it has no line number in front.
        row("no data records", Firmware().line(hextext::extended(0x1000)), "the file holds no data records");
    }
    void recordsOutOfOrder() {
        QFETCH(QByteArray, hex);
        QFETCH(Memory, memory);
        QFETCH(QString, refusal);
        PagePlan pages;
        const FirmwareCheck check = plan(hex.toStdString(), pages);
        // An accepted file gives an empty problem line, so one comparison covers both outcomes.
        QCOMPARE(QString::fromStdString(fileProblemLine(check, FirmwareKind::Hex)), refusal);
        if (!check.ok()) {
            // A refused file must leave no regions behind, not even those read before the bad
            // record, so there is nothing a caller could send by mistake.
            QVERIFY(pages.regions.empty());
            return;
        }
        QCOMPARE(int(bl_download_pflash(*link, pages)), 0);
        checkPages(memory);
        QStringList sentPages = chip->blocks.filter("data ");
        // A set drops repeats, so equal sizes mean that no page went out twice.
        QCOMPARE(sentPages.size(), int(QSet<QString>(sentPages.begin(), sentPages.end()).size()));
    }

    void ehexProgramsTheSamePages() {
        Firmware f;
        f.run(0x10001000, 3000, 16).run(0x10004000, 700, 34).line(hextext::endOfFile());
        PagePlan hexPlan;
        QVERIFY(plan(f.text(), hexPlan).ok());
        QCOMPARE(int(bl_download_pflash(*link, hexPlan)), 0);
        // Blocks and pages are copied here because init() replaces the chip that holds them.
        QStringList hexBlocks = chip->blocks;
        auto hexPages = chip->pages;

        init();
        PagePlan ehexPlan;
        QVERIFY(plan(ehexOf(f.text()), ehexPlan, FirmwareKind::Ehex).ok());
        QCOMPARE(int(bl_download_pflash(*link, ehexPlan)), 0);
        QCOMPARE(chip->blocks, hexBlocks);
        QVERIFY(chip->pages == hexPages);
        checkPages(f.memory);
    }

    // A file that fails its check has no pages to send.
    void refusedFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        Firmware f;
        f.run(0x10001000, 600);
        std::string damaged = f.text();
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
        std::string ehex = ehexOf(f.text());
        std::string otherKey = ehex;
        {
            std::istringstream in(f.text());
            std::ostringstream out;
            std::string error;
            // The same text under another key. Already the first record fails to decrypt into a
            // record, so the message names record 1.
            encryptHexToEhex(in, out, EhexKey(std::array<uint8_t, 16>{9, 9, 9}), error);
            otherKey = out.str();
        }
        QTest::newRow("damaged hex") << 0 << QByteArray::fromStdString(damaged) << "line 20: checksum wrong";
        QTest::newRow("ehex of another key")
            << 1 << QByteArray::fromStdString(otherKey) << "record 1: no record here (another key, or a damaged file)";
        // Without its last 16 bytes the file has lost its end record, the 40th after 1 address and
        // 38 data records, so the complaint is about record 40.
        QTest::newRow("cut ehex") << 1 << QByteArray::fromStdString(ehex.substr(0, ehex.size() - 16))
                                  << "record 40: the file ends without an end record: it may be cut short";
    }
    void refusedFiles() {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        PagePlan pages;
        const FirmwareCheck check = plan(content.toStdString(), pages, FirmwareKind(kind));
        QCOMPARE(QString::fromStdString(fileProblemLine(check, FirmwareKind(kind))), line);
        QVERIFY(pages.regions.empty());
    }

    // One block gets a bad answer in each row; no later block may follow it. For a programming
    // error the newest console line stays the "Done!" of the last erase, as bl_download_pflash
    // reports these errors by its result and prints no line for them.
    void blockErrorsEndAtOnce_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("blocks");  // after the erase
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("program header") << "program 10001000" << 0xFC << int(LoaderResult::InvalidAddress)
                                        << QStringList{"program 10001000"} << "Done!";
        QTest::newRow("second page") << "data 10001100" << 0xFA << int(LoaderResult::ProgramError)
                                     << QStringList{"program 10001000", "data 10001000", "data 10001100"} << "Done!";
        // 0x50 matches none of the error codes and is no valid acknowledgement either, so it must
        // end the transfer as an unknown error instead of passing for success.
        QTest::newRow("data acknowledged 50") << "data 10001000" << 0x50 << int(LoaderResult::UnknownError)
                                              << QStringList{"program 10001000", "data 10001000"} << "Done!";
        QTest::newRow("end of transfer") << "eot" << 0xFD << int(LoaderResult::ChecksumError)
                                         << QStringList{"program 10001000", "data 10001000", "data 10001100",
                                                        "data 10001200", "eot"}
                                         << "Done!";
        QTest::newRow("erase") << "erase 10003000" << 0xFB << int(LoaderResult::EraseError) << QStringList{}
                               << "Erase Flash failed!";
    }
    void blockErrorsEndAtOnce() {
        QFETCH(QString, failing);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(QStringList, blocks);
        QFETCH(QString, lastLine);
        // An empty optional leaves the chip to its normal reply, so only the named block goes
        // wrong.
        chip->answer = [&](const QString& name, int) -> std::optional<std::vector<uint8_t>> {
            if (name == failing)
                return std::vector<uint8_t>{uint8_t(answer)};
            return std::nullopt;
        };
        PagePlan pages;
        QVERIFY(plan(Firmware().run(0x10001000, 600).text(), pages).ok());
        QCOMPARE(int(bl_download_pflash(*link, pages)), result);
        QStringList erased = eraseBlocks();
        // The failing erase itself is still recorded. For "erase 10003000" the index is 2, so
        // three of the eight erases are expected.
        if (failing.startsWith("erase"))
            erased = erased.mid(0, erased.indexOf(failing) + 1);
        QCOMPARE(chip->blocks, erased + blocks);
        QCOMPARE(QString::fromStdString(console.newest()), lastLine);
    }

    // Progress counts the pages sent, over every region.
    void progressPerPage() {
        Firmware f;
        f.run(0x10001000, 16 * 9).line("").run(0x10003000, 600);  // 1 + 3 pages
        PagePlan pages;
        QVERIFY(plan(f.text(), pages).ok());
        QCOMPARE(pages.pageCount(), std::size_t(4));
        QCOMPARE(int(bl_download_pflash(*link, pages)), 0);
        // Four pages give steps of 25. The list is compared whole, so neither the erase nor a new
        // region may report a percentage or start the count again.
        QCOMPARE(observer.values, (std::vector<double>{25.0, 50.0, 75.0, 100.0}));
    }

    // ---- whole runs ----

    // A normal run, and a recovery run for a drive already in its bootstrap
    // loader: no probe, no boot request, the port opened once at the
    // bootstrap baud rate; everything after the same.
    void runSucceeds_data() {
        QTest::addColumn<bool>("recover");
        QTest::newRow("normal") << false;
        QTest::newRow("recover") << true;
    }
    // Checks a complete run from outside: console text, ports opened, bytes received and pauses.
    // 30 KB is 120 pages and ends at 0x100087FF, inside the erased area.
    void runSucceeds() {
        QFETCH(bool, recover);
        std::string loader = write("loader.hex", sim::testLoaderHex());
        Firmware f;
        f.run(0x10001000, 30 * 1024).line(hextext::endOfFile());
        std::string firmware = write("firmware.hex", f.text());

        LoaderResponder entry;
        RunSettings settings;
        settings.driveBaud = 38400;
        settings.bootBaud = 115200;
        settings.firmwarePath = firmware;
        settings.loaderPath = loader;
        settings.recover = recover;
        if (recover)
            entry.phase = LoaderResponder::Phase::Handshake;  // left there by an earlier run
        ProgrammingRun run(
            settings, [&](int baud, std::string&) { return entry.open(baud); }, console, delay, observer);
        std::atomic<bool> flag{true};
        QVERIFY(run.runToFinish(flag));
        QCOMPARE(run.currentStep(), RunStep::Finished);

        std::vector<std::string> expected{"初始化中...",
                                          "驱动器连接成功!",
                                          "ASC BSL initialization OK!",
                                          "Send application length OK!",
                                          "Sending XMC1x_ASCLoader...",
                                          "Bootload success!"};
        for (int i = 0; i < 8; ++i) {
            expected.push_back("Erasing sector " + std::to_string(i) + ", This may take a few seconds...");
            expected.push_back("Done!");
        }
        if (recover)
            expected.erase(expected.begin() + 1);  // "驱动器连接成功!"
        // The whole console is compared, so an added, missing or reworded line anywhere in a good
        // run fails here.
        QCOMPARE(console.lines, expected);
        // The bootstrap rate is tried on the line before the drive's rate is opened for the boot request.
        QCOMPARE(entry.bauds, (recover ? std::vector<int>{115200} : std::vector<int>{115200, 38400, 115200}));
        QCOMPARE(entry.openPorts, 0);
        QCOMPARE(entry.probes, recover ? 0 : 2);
        // The length goes out with its low byte first: 00 10 00 00 is 0x1000, the 4096 bytes of
        // the loader image compared on the next line.
        QCOMPARE(entry.lengthBytes, (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00}));
        QVERIFY(entry.loaderImage == sim::testLoaderImage(4096));
        // The closing command must come after every page and end of transfer, so it is the last
        // block the chip saw.
        QCOMPARE(entry.blocks.last(), QString("close 0000F8C1"));
        QCOMPARE(entry.blocks.filter(QRegularExpression("^data ")).size(), 120);
        QCOMPARE(observer.started, 1);
        QCOMPARE(observer.succeeded, 1);
        // The fixed pauses: 0.1 + 0.9 probe + 0.9 boot + 0.6 handshake + 0.3 length
        // + 0.3 loader + 1.6 erase, and 50 ms per page; a recovery has no probe and no boot.
        const double pauses = (recover ? 2.9 : 4.7) + 120 * 0.05;
        // The sum comes to 10.7 seconds for a normal run and 8.9 for a recovery. It is added up
        // from many small doubles, hence a tolerance and no exact comparison.
        QVERIFY2(std::abs(delay.total - pauses) < 1e-9, qPrintable(QString::number(delay.total)));
        QVERIFY(run.failureLine().empty());
        QVERIFY(run.strandedLine().empty());
        QCOMPARE(run.stage(), RunStage::Done);
        QVERIFY(run.firmwareBytes() == f.text());

        std::atomic<bool> stop{false};
        // runToFinish stops on reaching the Finished step without carrying it out, so finished()
        // has not been called yet. One more step() does that, and an owner that needs the call
        // must make it.
        run.step();  // the finished step: undim, hide, pause
        QCOMPARE(observer.finishedCalls, 1);
        // With the flag already down, a finished run still reports its success: the flag cannot
        // turn a completed run into a stopped one.
        QCOMPARE(run.runToFinish(stop), true);
    }

    // The drive may restart into its bootstrap loader before it answers the
    // boot request: no answer is as good as its echo. A wrong answer is said,
    // and the run goes on: the drive may be in its loader all the same.
    void bootRequestAnswers_data() {
        // The echo repeats the write request with its CRC. The spoilt answer differs in the last
        // CRC byte (0x19 for 0x18), and the exception answer sets the top bit of function 0x06,
        // giving 0x86, followed by code 2.
        QTest::addColumn<std::vector<uint8_t>>("answer");
        QTest::addColumn<QStringList>("said");  // lines between "驱动器连接成功!" and the handshake's
        QTest::newRow("none") << std::vector<uint8_t>{} << QStringList{};
        QTest::newRow("its echo") << std::vector<uint8_t>{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x18}
                                  << QStringList{};
        QTest::newRow("spoilt") << std::vector<uint8_t>{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x19}
                                << QStringList{"Modbus CRC error"};
        QTest::newRow("exception") << std::vector<uint8_t>{0x01, 0x86, 0x02, 0xC3, 0xA1}
                                   << QStringList{"Modbus exception 2 (illegal data address)", "Modbus Missing data"};
    }
    void bootRequestAnswers() {
        QFETCH(std::vector<uint8_t>, answer);
        QFETCH(QStringList, said);
        LoaderResponder entry;
        entry.bootReply = answer;
        // All four answers must lead to success, and the request may go out once only: a repeat
        // could reach a drive that has already left its application.
        QVERIFY(runSmallFirmware(entry).runToFinish(running));
        QCOMPARE(entry.bootRequests, 1);
        QStringList got;
        for (std::size_t i = 2; i < console.lines.size() && console.lines[i] != "ASC BSL initialization OK!"; ++i)
            got << QString::fromStdString(console.lines[i]);
        QCOMPARE(QString::fromStdString(console.lines[1]), QString("驱动器连接成功!"));
        QCOMPARE(got, said);
    }

    // After the boot request every failure also says the stage reached and
    // the way back; before it, nothing strands the drive.
    void runFailures_data() {
        // `fault` is a keyword that runFailures turns into damage to a file or a setting of the
        // chip. `lines` excludes the erase lines and the stranded line, and its last entry must
        // also be the run's failureLine(). `opens` counts attempts, so a port that fails to open
        // is included.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("opens");      // ports opened
        QTest::addColumn<QString>("stage");  // the stage reached
        QTest::addColumn<bool>("stranded");  // the drive waits in its bootstrap loader
        const QStringList start{"初始化中..."};
        const QStringList entered{"初始化中...", "驱动器连接成功!"};
        const QStringList loaded = entered + QStringList{"ASC BSL initialization OK!", "Send application length OK!"};
        QTest::newRow("port does not open")
            << "open0" << start + QStringList{"ERROR: COM Port initialization failed!", "the port's reason"} << 1
            << "checks and port" << false;
        // The caller's hint on recovering a drive left in its bootstrap loader follows.
        QTest::newRow("no drive") << "noprobe" << start + QStringList{"未知型号的驱动器!", "the caller's hint"} << 1
                                  << "boot request" << false;
        // The master says each exception answer.
        const QString exception = "Modbus exception 2 (illegal data address)";
        // The drive is probed twice and each probe gets the exception, so its line appears twice
        // before the run gives up.
        QTest::newRow("exception reply") << "exception"
                                         << start + QStringList{exception, exception, "未知型号的驱动器!",
                                                                "the caller's hint"}
                                         << 1 << "boot request" << false;
        // The stage is "boot request" as in the two rows before, yet here the drive is stranded:
        // the request has gone out and only the new port failed. Being stranded depends on what
        // was sent, not on the stage's name.
        QTest::newRow("bootstrap baud refused")
            << "open1" << entered + QStringList{"新波特率设置失败！", "the port's reason"} << 2 << "boot request"
            << true;
        QTest::newRow("handshake 5C") << "handshake" << entered + QStringList{"ERROR: ASC BSL initialization failed!"}
                                      << 2 << "handshake" << true;
        QTest::newRow("length refused") << "length"
                                        << entered + QStringList{"ASC BSL initialization OK!",
                                                                 "ERROR: Send application length failed!"}
                                        << 2 << "loader length" << true;
        // Before the port is opened: a drive sent into its bootstrap loader
        // for a loader that cannot be sent would be stranded there.
        // The loader is checked record by record like a firmware file.
        const QStringList loaderFailed = start + QStringList{"ERROR: Opening 'XMC1x_ASCLoader.hex' failed!"};
        // DIR stands for the temporary directory and is replaced in runFailures before the
        // comparison.
        QTest::newRow("loader file missing")
            << "loaderfile"
            << loaderFailed + QStringList{"cannot open the loader file 'DIR/none.hex': there is no such file; the hint"}
            << 0 << "checks and port" << false;
        QTest::newRow("loader checksum wrong")
            << "loaderchecksum" << loaderFailed + QStringList{"line 2: checksum wrong"} << 0 << "checks and port"
            << false;
        QTest::newRow("loader character")
            << "loadercharacter" << loaderFailed + QStringList{"line 2: a character that does not belong in a record"}
            << 0 << "checks and port" << false;
        QTest::newRow("loader record type") << "loadertype" << loaderFailed + QStringList{"line 2: unknown record type"}
                                            << 0 << "checks and port" << false;
        QTest::newRow("loader cut short")
            << "loadercut"
            << loaderFailed + QStringList{"line 190: the file ends without an end record: it may be cut short"} << 0
            << "checks and port" << false;
        QTest::newRow("loader refused") << "loader"
                                        << loaded + QStringList{"Sending XMC1x_ASCLoader...",
                                                                "ERROR: Installing ASCLoader failed  - quitting..."}
                                        << 2 << "loader" << true;
        // No port is opened for a bad firmware file, so the drive keeps running its application.
        QTest::newRow("damaged file") << "damaged"
                                      << start + QStringList{"hex 文件校验错误!", "line 2: checksum wrong",
                                                             "Invalid hexfile"}
                                      << 0 << "checks and port" << false;
        QTest::newRow("file cut short")
            << "cut"
            << start + QStringList{"hex 文件校验错误!",
                                   "line 40: the file ends without an end record: it may be cut short",
                                   "Invalid hexfile"}
            << 0 << "checks and port" << false;
        QTest::newRow("program error") << "program"
                                       << loaded + QStringList{"Sending XMC1x_ASCLoader...", "Bootload success!",
                                                               "Program error"}
                                       << 2 << "erase and programming" << true;
        // The closing command is the run's last word to the loader: not sent, no success.
        QTest::newRow("closing command not sent")
            << "close" << loaded + QStringList{"Sending XMC1x_ASCLoader...", "Bootload success!", "Unknown error"} << 2
            << "closing command" << true;
    }
    // Damages the files first, then sets up the chip, then runs and compares. At most one of the
    // `fault` conditions for the files and one for the chip applies in a row; the rest stays in
    // working order.
    void runFailures() {
        QFETCH(QString, fault);
        QFETCH(QStringList, lines);
        QFETCH(int, opens);
        std::string loaderText = sim::testLoaderHex();
        // The second line is a data record: damage one of its characters.
        const std::size_t second = loaderText.find('\n') + 1;
        // Offset 12 lies among the data digits of the record, after the colon, length, address and
        // type. Choosing '1' or '2' guarantees a change that is still a hex digit, so the checksum
        // and not the character is at fault.
        if (fault == "loaderchecksum")
            loaderText[second + 12] = loaderText[second + 12] == '1' ? '2' : '1';
        if (fault == "loadercharacter")
            loaderText[second + 12] = 'x';
        // The checksum F9 is 0x100 - 0x07, since length and address are zero. With a correct
        // checksum the type is the only thing left to refuse.
        if (fault == "loadertype")  // type 07, the checksum brought along
            loaderText.replace(second, loaderText.find('\n', second) - second, ":00000007F9");
        if (fault == "loadercut")  // the end record lost: 1 + 188 records whole, then nothing
            loaderText.erase(loaderText.rfind(':'));
        std::string loader = write("loader.hex", loaderText);
        Firmware f;
        f.run(0x10001000, 600);
        std::string text = f.text();
        if (fault == "damaged")
            text[20] = text[20] == '1' ? '2' : '1';
        if (fault == "cut")  // the end record lost: 1 + 38 records whole
            text.erase(text.rfind(':'));
        std::string firmware = write("firmware.hex", text);

        LoaderResponder entry;
        if (fault == "open0")
            entry.failOpen = 0;
        if (fault == "open1")
            entry.failOpen = 1;
        if (fault == "noprobe")
            entry.probeReplySize = 0;
        if (fault == "exception")
            entry.probeReplySize = 5;
        if (fault == "handshake")
            entry.handshakeReply = 0x5C;
        if (fault == "length")
            entry.lengthAck = 0x02;
        if (fault == "loader")
            entry.loaderAck = 0x02;
        if (fault == "close")
            entry.closeFails = true;
        if (fault == "program")
            entry.answer = [](const QString& name, int) -> std::optional<std::vector<uint8_t>> {
                if (name == "data 10001100")
                    return std::vector<uint8_t>{0xFA};
                return std::nullopt;
            };
        RunSettings settings;
        settings.firmwarePath = firmware;
        settings.loaderPath = fault == "loaderfile" ? dir.filePath("none.hex").toStdString() : loader;
        settings.recoverHint = "the caller's hint";
        settings.strandedHint = "the way back";
        settings.loaderHint = "the hint";
        // The reason is filled in only when no port comes back; the run is expected to print it
        // under its own error line.
        auto opener = [&](int baud, std::string& reason) {
            auto port = entry.open(baud);
            if (!port)
                reason = "the port's reason";
            return port;
        };
        for (QString& line : lines)
            line.replace("DIR", dir.path());
        ProgrammingRun run(settings, opener, console, delay, observer);
        std::atomic<bool> flag{true};
        // A failed run also ends at the Finished step, so the step alone does not tell success
        // from failure; the return value does.
        QVERIFY(!run.runToFinish(flag));
        // fileFailure() is set for a loader file that cannot be opened, but stays empty for files
        // that open and hold bad records.
        QCOMPARE(run.fileFailure().empty(), fault != "loaderfile");
        QCOMPARE(run.currentStep(), RunStep::Finished);
        QStringList got;
        for (const auto& l : console.lines)
            if (l.rfind("Erasing sector", 0) != 0 && l != "Done!")
                got << QString::fromStdString(l);
        QFETCH(QString, stage);
        QFETCH(bool, stranded);
        const QString strandedLine = "Stopped at step \"" + stage + "\": the way back";
        // The stranded line comes after the failure line and does not replace it: failureLine()
        // still gives the cause, and strandedLine() the stage and the hint from the settings.
        QCOMPARE(got, stranded ? lines + QStringList{strandedLine} : lines);
        QCOMPARE(QString::fromStdString(run.failureLine()), lines.last());
        QCOMPARE(QString(runStageName(run.stage())), stage);
        QCOMPARE(QString::fromStdString(run.strandedLine()), stranded ? strandedLine : QString());
        QCOMPARE(int(entry.bauds.size()), opens);
        QCOMPARE(entry.openPorts, 0);  // closed on every failure
        QCOMPARE(observer.succeeded, 0);
        QVERIFY(!entry.blocks.contains("close 0000F8C1"));
    }

    // The key is read and tried with the other checks before the port is opened, so each bad key
    // has to end the run with the drive untouched.
    void ehexRunNeedsItsKey_data() {
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QString>("line");  // last console line; empty: success
        QTest::newRow("right key") << "right.key"
                                   << "2b7e151628aed2a6abf7158809cf4f3c"
                                   << "";
        QTest::newRow("wrong key") << "wrong.key"
                                   << "2b7e151628aed2a6abf7158809cf4f3d"
                                   << "Invalid hexfile";
        QTest::newRow("malformed key") << "short.key"
                                       << "2b7e151628aed2a6"
                                       << "must hold exactly 32 hex digits.";
        QTest::newRow("missing key") << ""
                                     << ""
                                     << "cannot read the EHEX key file";
    }
    void ehexRunNeedsItsKey() {
        QFETCH(QString, keyFile);
        QFETCH(QString, keyText);
        QFETCH(QString, line);
        std::string loader = write("loader.hex", sim::testLoaderHex());
        Firmware f;
        f.run(0x10001000, 2000).line(hextext::endOfFile());
        std::string firmware = write("firmware.ehex", ehexOf(f.text()));
        RunSettings settings;
        settings.firmwarePath = firmware;
        settings.kind = FirmwareKind::Ehex;
        settings.loaderPath = loader;
        // An empty name stands for a key file that does not exist. The directory is shared by all
        // tests of the class, so no test may write a file called absent.key.
        settings.keyFile = keyFile.isEmpty() ? dir.filePath("absent.key").toStdString()
                                             : write(qPrintable(keyFile), keyText.toStdString());
        LoaderResponder entry;
        ProgrammingRun run(
            settings, [&](int baud, std::string&) { return entry.open(baud); }, console, delay, observer);
        std::atomic<bool> flag{true};
        bool ok = run.runToFinish(flag);
        QCOMPARE(ok, line.isEmpty());
        if (ok) {
            checkPages(f.memory, entry);
            return;
        }
        QVERIFY(entry.bauds.empty());  // the port was never opened
        QVERIFY2(QString::fromStdString(console.newest()).contains(line), console.newest().c_str());
        // The first eight digits are enough to notice a key printed in part. The guard is needed
        // because an empty string is found in every line, which would fail the row without a key.
        if (!keyText.isEmpty())
            for (const auto& l : console.lines)
                QVERIFY(QString::fromStdString(l).indexOf(keyText.left(8)) < 0);  // never shown
    }

    // The chip refuses the first erase twice with 0xF8 and then gives in. Each refusal starts the
    // programming over from the first sector, which makes three attempts and three erases of
    // 0x10001000, but one of 0x10002000, reached by the third attempt alone.
    void protectionErrorRepeatsTheProgramming() {
        LoaderResponder entry;
        int protections = 2;
        entry.answer = [&](const QString& name, int) -> std::optional<std::vector<uint8_t>> {
            if (name == "erase 10001000" && protections > 0) {
                --protections;
                return std::vector<uint8_t>{0xF8};
            }
            return std::nullopt;
        };
        ProgrammingRun& run = runSmallFirmware(entry);
        QVERIFY(run.runToFinish(running));
        QCOMPARE(run.programmingAttempts(), 3);
        QCOMPARE(entry.blocks.count("erase 10001000"), 3);
        QCOMPARE(entry.blocks.count("erase 10002000"), 1);
        // No line for the protection error: two sector-0 lines without "Done!".
        QCOMPARE(std::count(console.lines.begin(), console.lines.end(), "Protection error"), 0L);
        QCOMPARE(std::count(console.lines.begin(), console.lines.end(),
                            "Erasing sector 0, This may take a few seconds..."),
                 3L);
    }

    // Here the chip refuses every time, so the flag is what ends the repeating. It is looked at
    // between attempts: lowered at the start of the fourth, it lets that attempt finish and
    // prevents a fifth.
    void stopWhileTheLoaderStaysProtected() {
        std::string loader = write("loader.hex", sim::testLoaderHex());
        std::string firmware = write("firmware.hex", Firmware().run(0x10001000, 600).text());
        LoaderResponder entry;
        entry.answer = [](const QString& name, int) -> std::optional<std::vector<uint8_t>> {
            if (name == "erase 10001000")
                return std::vector<uint8_t>{0xF8};
            return std::nullopt;
        };
        RunSettings settings;
        settings.firmwarePath = firmware;
        settings.loaderPath = loader;
        settings.strandedHint = "the way back";
        std::atomic<bool> flag{true};
        observer.onStarted = [&] {
            if (observer.started == 4)
                flag = false;  // the user closes the progress window during the 4th attempt
        };
        ProgrammingRun run(
            settings, [&](int baud, std::string&) { return entry.open(baud); }, console, delay, observer);
        QVERIFY(!run.runToFinish(flag));
        QCOMPARE(run.programmingAttempts(), 4);  // the current attempt ends first
        // A stopped run stays at the step it was in, unlike a failed one, which moves on to
        // Finished.
        QCOMPARE(run.currentStep(), RunStep::Program);
        QCOMPARE(int(run.lastCode()), int(LoaderResult::ProtectionError));
        QCOMPARE(entry.openPorts, 0);
        QVERIFY(!entry.blocks.contains("close 0000F8C1"));
        // The stop says where the drive was left and the way back.
        const std::string stranded = "Stopped at step \"erase and programming\": the way back";
        QCOMPARE(run.strandedLine(), stranded);
        QCOMPARE(console.newest(), stranded);
    }

    // A file rebuilt on disk once the erase has begun changes nothing: the
    // run programs the bytes it read and checked at its start, and says so.
    void fileRebuiltDuringTheRunIsNotProgrammed() {
        std::string loader = write("loader.hex", sim::testLoaderHex());
        Firmware checked;
        checked.run(0x10001000, 3000);
        Memory other;
        long upper = -1;
        // Another seed, 99, gives different bytes at the same addresses, so both files pass the
        // check and plan the same pages. Only the page contents can show which file was used.
        auto rebuilt = hextext::dataRun(0x10001000, 3000, other, upper, 16, 99);  // other bytes, same addresses
        rebuilt.push_back(hextext::endOfFile());
        // If both files held the same bytes, the test would pass whichever one the run had sent.
        QVERIFY(other != checked.memory);
        std::string firmware = write("firmware.hex", checked.text());
        LoaderResponder entry;
        RunSettings settings;
        settings.firmwarePath = firmware;
        settings.loaderPath = loader;
        // The hook fires after the run has read and checked its file and before any page is sent,
        // so a second reading of the file from here on would pick up the other bytes.
        observer.onStarted = [&] { write("firmware.hex", hextext::join(rebuilt)); };
        ProgrammingRun run(
            settings, [&](int baud, std::string&) { return entry.open(baud); }, console, delay, observer);
        std::atomic<bool> flag{true};
        QVERIFY(run.runToFinish(flag));
        QCOMPARE(observer.started, 1);
        checkPages(checked.memory, entry);
        // firmwareBytes() must return the text read at the start, so a caller that uses it
        // afterwards gets what went into the drive and not what is on the disk by then.
        QVERIFY(run.firmwareBytes() == checked.text());
    }
};

// The tests need no window, so the program starts without a GUI application. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BslProgramming)
#include "test_bsl_programming.moc"
