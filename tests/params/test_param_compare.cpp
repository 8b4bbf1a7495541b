// Value cells as the tables show them, and the comparison of parameter sets.

#include "core/params/ParamCompare.h"
#include "tests/support/ImageFill.h"

#include <QtTest>

using namespace dravolt;
using Changes = QList<QPair<int, int>>;  // register, word
using Rows = QList<int>;

namespace {
// Takes the set by value, so the caller's words stay as they were. Each word keeps its low 16
// bits, and a register listed twice ends with the last word. The register must lie inside the set,
// because the index is not checked.
ParamWords withChanges(ParamWords words, const Changes& changes) {
    for (const auto& [reg, word] : changes)
        words[static_cast<std::size_t>(reg)] = static_cast<uint16_t>(word);
    return words;
}
// The table row (from 1) of a register, by the row rule over all registers.
int rowOf(int reg) {
    // Searches the registers that have a table row, in row order, and counts from 1: register 17
    // is the first entry, so it gives 1. A high word such as 74 has no row of its own and gives
    // -1, so the expectations name the low register.
    std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    auto at = std::find(regs.begin(), regs.end(), reg);
    return at == regs.end() ? -1 : static_cast<int>(at - regs.begin()) + 1;
}
}  // namespace

// Qt Test calls each _data() function once, then runs its partner once for each row added there,
// with QFETCH reading the columns by name. The tests work on plain word sets held in memory, so no
// drive, simulator or window takes part.
class ParamCompareTest : public QObject {
    Q_OBJECT
private slots:
    void cells_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<Changes>("words");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<bool>("readOnly");
        // The kinds travel as int, so the column needs no metatype for the enum; cells() casts the
        // cell's kind the same way.
        const int u16 = int(CellKind::Unsigned16), s16 = int(CellKind::Signed16), s32 = int(CellKind::Signed32),
                  labels = int(CellKind::Labels);
        QTest::newRow("Home offset 65535")
            << 83 << Changes{{83, 65535}} << false << s16 << qint64(-1) << "-1" << -32768 << 32767 << false;
        QTest::newRow("Home offset 65534")
            << 83 << Changes{{83, 65534}} << false << s16 << qint64(-2) << "-2" << -32768 << 32767 << false;
        QTest::newRow("PP Pulse -1") << 73 << Changes{{73, 0xFFFF}, {74, 0xFFFF}} << false << s32 << qint64(-1) << "-1"
                                     << kParam32Min << kParam32Max << false;
        // The low word sits at the lower register: 0 + 1 * 65536 = 65536.
        QTest::newRow("PP Pulse 65536") << 73 << Changes{{73, 0}, {74, 1}} << false << s32 << qint64(65536) << "65536"
                                        << kParam32Min << kParam32Max << false;
        // Only the high word carries the sign: 0xFFFF counts as -65536, and the low word adds 1,
        // which gives -65535.
        QTest::newRow("Position table3 high") << 131 << Changes{{131, 0x0001}, {132, 0xFFFF}} << false << s32
                                              << qint64(-65535) << "-65535" << kParam32Min << kParam32Max << false;
        // Bit 15 is set, yet the value must stay 60000; read as signed it would be -5536.
        QTest::newRow("Idle time") << 27 << Changes{{27, 60000}} << false << u16 << qint64(60000) << "60000" << 1
                                   << 65535 << false;
        QTest::newRow("Driver Ver read-only")
            << 94 << Changes{{94, 104}} << false << u16 << qint64(104) << "104" << 0 << 65535 << true;
        QTest::newRow("Pulse mode 1") << 19 << Changes{{19, 1}} << false << labels << qint64(1) << "1-CW+CCW" << 0 << 1
                                      << false;
        // The blank at the end belongs to the label, so this expected text must not be trimmed.
        QTest::newRow("Home mode trailing blank")
            << 79 << Changes{{79, 1}} << false << labels << qint64(1) << "1-Home to CCW " << 0 << 65535 << false;
        QTest::newRow("App 16") << 20 << Changes{{20, 16}} << false << labels << qint64(16) << "16-USER 10" << 0 << 20
                                << false;
        // The labels end at 16 while the register allows up to 20, so 17 shows as the bare number
        // and the cell is still of the label kind.
        QTest::newRow("App 17 has no label")
            << 20 << Changes{{20, 17}} << false << labels << qint64(17) << "17" << 0 << 20 << false;
        QTest::newRow("Motion mode, parameter table")
            << 84 << Changes{{84, 1}} << false << labels << qint64(1) << "1-Abs" << 0 << 65535 << false;
        // The same register has its own spelling in each table: "Inc" and "Abs" for parameters,
        // "INC" and "ABS" for comparison.
        QTest::newRow("Motion mode, comparison table")
            << 84 << Changes{{84, 0}} << true << labels << qint64(0) << "0-INC" << 0 << 65535 << false;
        QTest::newRow("Motor type, comparison table")
            << 21 << Changes{{21, 1}} << true << labels << qint64(1) << "1-Three phase" << 0 << 1 << false;
    }
    void cells() {
        QFETCH(int, reg);
        QFETCH(Changes, words);
        QFETCH(bool, comparison);
        QFETCH(int, kind);
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(bool, readOnly);
        ParamCell cell = ParamValueCell(reg, withChanges({}, words),
                                        comparison ? LabelTable::Comparison : LabelTable::Parameter);
        QCOMPARE(int(cell.kind), kind);
        QCOMPARE(qint64(cell.number), number);
        QCOMPARE(QString::fromStdString(cell.text), text);
        QCOMPARE(cell.minValue, minValue);
        QCOMPARE(cell.maxValue, maxValue);
        QCOMPARE(cell.readOnly, readOnly);
    }

    void differences_data() {
        QTest::addColumn<Changes>("changes");  // applied to the second set only
        QTest::addColumn<Rows>("rows");
        QTest::newRow("identical") << Changes{} << Rows{};
        // Register 0 has no table row, so a change there must not be reported.
        QTest::newRow("hidden ALM code") << Changes{{0, 7}} << Rows{};
        QTest::newRow("hidden command registers") << Changes{{90, 1}, {91, 1}, {101, 1}} << Rows{};
        // 136 holds the high word of the pair that starts at 135, so the change counts for the row
        // of 135.
        QTest::newRow("high word of Position table5") << Changes{{136, 1}} << Rows{rowOf(135)};
        QTest::newRow("PP Pulse H") << Changes{{74, 0xFFFF}} << Rows{rowOf(73)};
        QTest::newRow("both words of one row") << Changes{{73, 1}, {74, 1}} << Rows{rowOf(73)};
        QTest::newRow("Motor type") << Changes{{21, 1}} << Rows{rowOf(21)};
        // The start words hold 0 at 17 and 1 at 188, so both entries are real changes.
        QTest::newRow("first and last row") << Changes{{17, 1}, {188, 0}} << Rows{1, 93};
        QTest::newRow("signedness ignored") << Changes{{83, 0x8000}} << Rows{rowOf(83)};
        // The changes come as 160, 26, 96; the result must still follow the rows of the table.
        QTest::newRow("three, in row order")
            << Changes{{160, 1}, {26, 1}, {96, 1}} << Rows{rowOf(26), rowOf(96), rowOf(160)};
    }
    void differences() {
        QFETCH(Changes, changes);
        QFETCH(Rows, rows);
        ParamWords a = paramStartWords();
        ParamWords b = withChanges(a, changes);
        std::vector<int> found = ParamDiffRows(a, b);
        QCOMPARE(Rows(found.begin(), found.end()), rows);
        // The comparison is symmetric.
        std::vector<int> back = ParamDiffRows(b, a);
        QCOMPARE(Rows(back.begin(), back.end()), rows);
    }

    // Differs from default: the rows the parameter window shows in bold. The
    // map's initial values differ from the defaults in places (17, 20, 24).
    void fromDefault_data() {
        QTest::addColumn<Changes>("changes");  // applied to the defaults
        QTest::addColumn<Rows>("bold");        // registers of the rows that differ
        QTest::newRow("defaults") << Changes{} << Rows{};
        QTest::newRow("Pulse source 0, default 1") << Changes{{17, 0}} << Rows{17};
        QTest::newRow("Home offset -1") << Changes{{83, 0xFFFF}} << Rows{83};
        QTest::newRow("PP Pulse high word only") << Changes{{74, 1}} << Rows{73};
        QTest::newRow("Position table0 low word") << Changes{{125, 5}} << Rows{125};
        QTest::newRow("Current table8 5000") << Changes{{167, 5000}} << Rows{167};
        QTest::newRow("hidden registers never") << Changes{{0, 3}, {18, 220}, {90, 1}} << Rows{};
    }
    void fromDefault() {
        QFETCH(Changes, changes);
        const ParamWords words = withChanges(ParamDefaultWords(), changes);
        Rows bold;
        // Only registers with a row are asked about, so a hidden register such as 18, set to 220
        // against a default of 200, can never enter the list.
        for (int reg : ParamRows(0, static_cast<int>(kParamCount)))
            if (ParamDiffersFromDefault(reg, words))
                bold << reg;
        QTEST(bold, "bold");
        QCOMPARE(ParamDefaultWords()[167], uint16_t(5600));
        QVERIFY(ParamDiffersFromDefault(17, paramStartWords()));  // initial 0, default 1
    }

    void stepping_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("expected");
        QTest::newRow("next wraps 2 -> 0") << 2 << 3 << true << 0;
        QTest::newRow("previous wraps 0 -> 2") << 0 << 3 << false << 2;
        QTest::newRow("next 0 -> 1") << 0 << 3 << true << 1;
        QTest::newRow("previous 2 -> 1") << 2 << 3 << false << 1;
        QTest::newRow("one difference, next") << 0 << 1 << true << 0;
        QTest::newRow("one difference, previous") << 0 << 1 << false << 0;
        // With nothing to step through, the index must come back as 0 instead of wrapping over a
        // count of zero.
        QTest::newRow("none") << 0 << 0 << true << 0;
    }
    void stepping() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(bool, next);
        QFETCH(int, expected);
        QCOMPARE(StepDiffIndex(index, count, next), expected);
    }

    void comparisonState() {
        ParamComparison cmp;
        QCOMPARE(cmp.DiffCount(), 0);
        QVERIFY(!cmp.step(true));
        ParamWords image{};
        image[21] = 1;
        image[60] = 5;
        image[188] = 1;
        cmp.compare(image);
        QCOMPARE(cmp.DiffCount(), 3);
        QCOMPARE(cmp.DiffIndex, 0);
        QVERIFY(cmp.step(false));
        QCOMPARE(cmp.DiffIndex, 2);
        QVERIFY(cmp.step(true));
        QCOMPARE(cmp.DiffIndex, 0);
        // A new comparison starts over.
        cmp.step(true);
        // The step before moved DiffIndex from 0 to 1, so the 0 expected below shows that
        // compare() resets it. Handing in File1Value itself yields no differences.
        cmp.compare(cmp.File1Value);
        QCOMPARE(cmp.DiffCount(), 0);
        QCOMPARE(cmp.DiffIndex, 0);
    }
};

// Runs under QCoreApplication, which is enough because nothing here opens a window.
QTEST_GUILESS_MAIN(ParamCompareTest)
#include "test_param_compare.moc"
