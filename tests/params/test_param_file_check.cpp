// The one check of a parameter file, on bytes in memory: which CSV and JSON
// sets are taken and which refused with what, and the range rule with the
// registers' own defaults and start values.

#include "core/params/ParamFileCheck.h"
#include "tests/support/BadParamFiles.h"
#include "tests/support/CliRun.h"
#include "tests/support/ImageFill.h"

#include <QtTest>

using namespace dravolt;
using Changes = QList<QPair<int, int>>;

namespace {
// Feeds CheckParamFileBytes with CSV, JSON and binary sets held in memory and reads the result in
// two stages: wellFormed tells whether a set could be read, then outOfRange lists the values that
// sendable lets through only when its argument is true. initTestCase has the command-line tool
// print the start values as CSV, and most CSV cases are edits of that text. Expected words come
// from startWith, which applies a few changes to the same start values. The last test gives two
// word sets to ParamDownloadChanges and looks at the rows for the preview.
std::vector<uint8_t> bytesOf(const QByteArray& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Takes raw 16-bit words, so a signed value is given as its bit pattern (-2 as 65534) and a 32-bit
// one as two entries, the low word at the lower register.
ParamWords startWith(const Changes& changes) {
    ParamWords words = paramStartWords();
    for (const auto& [reg, word] : changes)
        words[static_cast<std::size_t>(reg)] = static_cast<uint16_t>(word);
    return words;
}

// A JSON object keyed by register number for the start values, with `extra` members after them.
QByteArray keyedJson(const QByteArray& extra = {}) {
    // `extra` must be empty or end in a comma, as the member for 27 comes last and closes the
    // object.
    QByteArray json = "{";
    const ParamWords start = paramStartWords();
    // 27 is left out here because it is appended below and would otherwise be given twice.
    for (int reg : ParamRows(0, static_cast<int>(kParamCount)))
        if (reg != 27)
            json += "\"" + QByteArray::number(reg) +
                    "\": " + QByteArray::number(ParamValueCell(reg, start, LabelTable::Parameter).number) + ", ";
    return json + extra + "\"27\x22: {\"name\": \"Idle time\", \"value\": 600}}";
}
}  // namespace

// toolCsv is filled once by initTestCase, which Qt Test runs before the data functions; the cases
// edit copies of it.
class ParamFileCheckTest : public QObject {
    Q_OBJECT
    QByteArray toolCsv;

private slots:
    void initTestCase() {
        QTemporaryDir dir;
        const QString start = dir.filePath("start.vdcfg");
        QVERIFY(WriteParamFile(start.toStdString(), paramStartWords().data()).ok);
        CliResult csv = runDravolt({"params", "show", start, "--format", "csv"});
        QCOMPARE(csv.exitCode, 0);
        toolCsv = csv.out.join('\n').toUtf8() + '\n';
    }

    // Taken: the words as a table shows them, and only the registers given.
    void textSetsTaken_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Changes>("changes");  // from the start values
        QTest::newRow("the tool's CSV") << toolCsv << Changes{};
        QByteArray crlf = toolCsv;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CSV with CR LF and a BOM") << "\xEF\xBB\xBF" + crlf << Changes{};
        QByteArray edited = toolCsv;
        // A pattern that does not match changes nothing, and the case then fails on the expected
        // words instead of passing unnoticed.
        edited.replace("83,Home offset,0,", "83,Home offset,-2,");
        edited.replace("73,PP Pulse,0,", "73,PP Pulse,-1,");
        edited.replace("84,Motion mode,0-Inc,", "84,Motion mode,1-ABS,");
        edited.replace("20,App,0-Communication,", "20,App,18,");
        // 83 takes -2 as 65536 - 2 = 65534, while -1 in the 32-bit 73 fills both 73 and 74 with
        // 65535.
        QTest::newRow("signed, 32-bit, the comparison's label, a number without a label")
            << edited << Changes{{83, 65534}, {73, 65535}, {74, 65535}, {84, 1}, {20, 18}};
        QTest::newRow("JSON keyed by register, a value as an object") << keyedJson() << Changes{{27, 600}};
        QTest::newRow("JSON with a hidden register") << keyedJson("\"29\": 1234, ") << Changes{{27, 600}, {29, 1234}};
    }
    void textSetsTaken() {
        QFETCH(QByteArray, text);
        QFETCH(Changes, changes);
        const ParamFileCheck check = CheckParamFileBytes(bytesOf(text), "set");
        QVERIFY2(check.wellFormed(), check.problemText().c_str());
        QVERIFY2(check.outOfRange.empty(), check.problemText().c_str());
        ParamWords words{};
        // The filler shows which registers applyTo left alone.
        words.fill(0x5A5A);
        check.applyTo(words.data());
        const ParamWords expected = startWith(changes);
        for (std::size_t reg = 0; reg < kParamCount; ++reg) {
            // A value is due for a register with a row, for the high word of a 32-bit row (74
            // through 73), or for one named in the changes, such as the hidden 29. `reg > 0` keeps
            // the look at reg - 1 from going below zero.
            const bool hasValue = ParamHasRow(static_cast<int>(reg)) ||
                                  (reg > 0 && ParamMap()[reg].dataType == PARAM_32HI && ParamHasRow(int(reg) - 1)) ||
                                  std::any_of(changes.begin(), changes.end(),
                                              [&](auto c) { return c.first == int(reg); });
            QCOMPARE(check.given[reg], hasValue);
            QVERIFY2(words[reg] == (hasValue ? expected[reg] : 0x5A5A), qPrintable(QString::number(reg)));
        }
    }

    void textSetsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("says");
        QByteArray missing = toolCsv;
        missing.replace("26,Idle current,50,50,%,1,100,RW\n", "");
        QTest::newRow("a row left out") << missing << "no value for register 26 Idle current";
        QTest::newRow("a row twice") << toolCsv + "26,Idle current,50,50,%,1,100,RW\n"
                                     << "line 95: register 26 Idle current is given twice";
        QByteArray renamed = toolCsv;
        renamed.replace("26,Idle current,", "26,Idle time,");
        QTest::newRow("another register's name") << renamed << "line 7: register 26 is Idle current, not Idle time";
        // 70000 exceeds 65535, the most a 16-bit register holds, so the set is refused as a whole
        // and not just listed as out of range.
        QByteArray wide = toolCsv;
        wide.replace("72,PP Speed,0,", "72,PP Speed,70000,");
        QTest::newRow("too wide for its register")
            << wide << "register 72 PP Speed = 70000 does not fit in its register";
        QTest::newRow("a diff, not a set")
            << QByteArray("address,name,a,b,default,unit,min,max,access\n") << "line 1 is not the header";
        QTest::newRow("the high word as a key") << keyedJson("\"74\": 0, ") << "register 74 is the high word of 73";
        // 200 bytes are kept, and the error is placed one past them, counting from 1.
        QTest::newRow("JSON cut short") << keyedJson().left(200) << "not JSON: byte 201";
        QTest::newRow("JSON nested deeply") << QByteArray(100, '[') + QByteArray(100, ']') << "nested too deeply";
        QTest::newRow("JSON text after the value") << QByteArray("[] []") << "text after the value";
        QTest::newRow("a JSON row without a value")
            << QByteArray("[{\"address\": 17}]") << "row 1 is not an object with a numeric \"address\"";
    }
    void textSetsRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QString, says);
        const ParamFileCheck check = CheckParamFileBytes(bytesOf(text), "set");
        QVERIFY(!check.wellFormed());
        const QString said = QString::fromStdString(check.problemText());
        QVERIFY2(said.startsWith("set is not a parameter file: "), qPrintable(said));
        QVERIFY2(said.contains(says), qPrintable(said));
    }

    // A register's own default and start value are taken below its minimum.
    void rangeRule_data() {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QStringList>("outOfRange");
        QTest::newRow("start values") << Changes{} << QStringList{};
        QTest::newRow("defaults below the minimum: 22, 25, 96, 100")
            << Changes{{22, 0}, {25, 0}, {96, 0}, {100, 0}} << QStringList{};
        // The start value 0 of 24 passes in the first row although it is below 200; the 100 in the
        // next row is neither start value nor default and is reported.
        QTest::newRow("start value 0 of 24, default 4000") << Changes{{24, 4000}} << QStringList{};
        QTest::newRow("24 neither") << Changes{{24, 100}}
                                    << QStringList{"register 24 Microstep = 100, allowed 200 to 65535"};
        QTest::newRow("read-only and command registers are not judged")
            << Changes{{93, 9999}, {10, 65535}, {18, 999}, {85, 7}} << QStringList{};
        // High word 0x4000 over low word 0 is 0x40000000 = 1073741824, one above the maximum.
        QTest::newRow("a 32-bit value beyond its bounds")
            << Changes{{73, 0}, {74, 0x4000}}
            << QStringList{"register 73 PP Pulse = 1073741824, allowed -1073741824 to 1073741823"};
        QTest::newRow("two at once") << Changes{{17, 11374}, {72, 28483}}
                                     << QStringList{"register 17 Pulse source = 11374, allowed 0 to 1",
                                                    "register 72 PP Speed = 28483, allowed 0 to 3000"};
    }
    void rangeRule() {
        QFETCH(Changes, changes);
        QFETCH(QStringList, outOfRange);
        const ParamFileCheck check = CheckParamFileBytes(EncodeParamFile(startWith(changes).data()), "set.vdcfg");
        // Values out of range leave the set well formed; they show only in outOfRange and
        // sendable.
        QVERIFY(check.wellFormed());
        QStringList said;
        for (const std::string& text : check.outOfRange)
            said << QString::fromStdString(text);
        QCOMPARE(said, outOfRange);
        QCOMPARE(check.sendable(false), outOfRange.isEmpty());
        QVERIFY(check.sendable(true));
    }

    // The preview's rows: writable registers only, a 32-bit value once.
    void downloadChanges() {
        const ParamWords drive = paramStartWords();
        // 93 and 18 yield no row. Word 74 = 1 appears under 73 as 1 * 65536, and 72 is marked
        // because 3500 exceeds 3000.
        const ParamWords next = startWith({{93, 5}, {18, 1}, {74, 1}, {17, 1}, {72, 3500}, {24, 4000}});
        QStringList rows;
        for (const ParamChange& c : ParamDownloadChanges(drive, next))
            rows << QString("%1 %2 %3 %4").arg(c.reg).arg(c.driveText.c_str(), c.fileText.c_str()).arg(c.outOfRange);
        QCOMPARE(rows, (QStringList{"17 0-Inner Pulse command 1-External Pulse command 0", "24 0 4000 0", "72 0 3500 1",
                                    "73 0 65536 0"}));
    }
};

QTEST_GUILESS_MAIN(ParamFileCheckTest)
#include "test_param_file_check.moc"
