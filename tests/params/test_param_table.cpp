// The register map: records, groups, the row rule, value decoding and labels.

#include "core/params/ParamTable.h"

#include <QtTest>

using namespace dravolt;

// The expectations are literals, written out apart from the map, so a changed record needs its row
// here changed too, and one that gains or loses its table row also shifts the counts in
// groups_data() and the positions in rowOrder(). Tests that need register values build their own
// RegisterImage and share nothing.
class ParamTableTest : public QObject {
    Q_OBJECT
private slots:
    void fieldOrder() {
        // Initialisers without names fill the fields by position, so the four numbers differ from
        // each other and a swap of two neighbours shows up.
        ParamDef def{"n", 1, 2, "u", -3, 4, ACCESS_RW, PARAM_S16, 1, 0};
        QCOMPARE(def.startValue, uint16_t(1));
        QCOMPARE(def.defaultValue, uint16_t(2));
        QCOMPARE(def.minValue, -3);
        QCOMPARE(def.maxValue, 4);
        QCOMPARE(def.access, ACCESS_RW);
        QCOMPARE(def.dataType, PARAM_S16);
        QCOMPARE(def.enumerated, int16_t(1));
        QCOMPARE(def.visible, int16_t(0));
        // records_data() gives the type as a bare number, so these four values must hold for its
        // rows to mean what they say.
        QCOMPARE(int(PARAM_U16), 0);
        QCOMPARE(int(PARAM_S16), 1);
        QCOMPARE(int(PARAM_32LO), 2);
        QCOMPARE(int(PARAM_32HI), 3);
    }

    // Records as the map lists them, including the odd ones.
    void records_data() {
        // The column "initial" is the record's startValue, and "row" says whether the register
        // gets a table row of its own.
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("enumerated");
        QTest::addColumn<bool>("row");
        // The unit is the four-letter text NULL, not a null pointer.
        QTest::newRow("0 alarm") << 0 << "ALM code"
                                 << "NULL" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << false;
        // The odd spelling is what the map holds, so it must stay in step with the map and not be
        // corrected here alone.
        QTest::newRow("4 typo") << 4 << "Input On triger"
                                << "NULL" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << false;
        QTest::newRow("9 pulse high") << 9 << "Command Pulse High"
                                      << "PULSE" << 0 << 0 << 0 << 65535 << 0 << 3 << 0 << false;
        QTest::newRow("10 trailing blank") << 10 << "Command speed "
                                           << "RPM" << 0 << 0 << 0 << 3000 << 0 << 0 << 0 << false;
        QTest::newRow("11 bus voltage") << 11 << "Bus voltage"
                                        << "0.01V" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << false;
        QTest::newRow("17 pulse source") << 17 << "Pulse source"
                                         << "---" << 0 << 1 << 0 << 1 << 1 << 0 << 1 << true;
        QTest::newRow("18 initial above default") << 18 << "rsvd"
                                                  << "---" << 220 << 200 << 1 << 380 << 1 << 0 << 0 << false;
        // The start value 0 lies below the minimum of 200; the record holds it unclamped.
        QTest::newRow("24 initial below min") << 24 << "Microstep"
                                              << "---" << 0 << 4000 << 200 << 65535 << 1 << 0 << 0 << false;
        QTest::newRow("28 filter") << 28 << "Filter time"
                                   << "50us" << 128 << 128 << 1 << 512 << 1 << 0 << 0 << true;
        QTest::newRow("31 unit") << 31 << "rsvd"
                                 << "0.01kg.cm" << 4 << 4 << 1 << 50 << 1 << 0 << 0 << false;
        // Marked as enumerated but without a row; labels() expects an empty list for it.
        QTest::newRow("35 enumerated, no row") << 35 << "rsvd"
                                               << "---" << 0 << 0 << 0 << 1 << 1 << 0 << 1 << false;
        QTest::newRow("37 KI") << 37 << "Current loopKI"
                               << "---" << 50 << 50 << 0 << 1000 << 1 << 0 << 0 << true;
        QTest::newRow("62 IN3") << 62 << "IN3"
                                << "---" << 0 << 36 << 0 << 65535 << 1 << 0 << 0 << true;
        QTest::newRow("63 IN4 hidden") << 63 << "IN4"
                                       << "---" << 0 << 0 << 0 << 65535 << 1 << 0 << 0 << false;
        QTest::newRow("66 OUT1") << 66 << "OUT1"
                                 << "---" << 0 << 17 << 0 << 65535 << 1 << 0 << 0 << true;
        QTest::newRow("73 PP Pulse") << 73 << "PP Pulse"
                                     << "Pulse" << 0 << 0 << 0 << 65535 << 1 << 2 << 0 << true;
        // Type 3 is the high word of the pair that starts at 73; its value shows in that row, so
        // it has none itself.
        QTest::newRow("74 PP Pulse H") << 74 << "PP Pulse H"
                                       << "Pulse" << 0 << 0 << 0 << 65535 << 1 << 3 << 0 << false;
        // Type 1 is the signed 16-bit type, so the lower limit is negative, while the start and
        // default values are still kept as unsigned words.
        QTest::newRow("83 signed") << 83 << "Home offset"
                                   << "Pulse" << 0 << 0 << -32768 << 32767 << 1 << 1 << 0 << true;
        QTest::newRow("90 save command") << 90 << "rsvd"
                                         << "rsvd" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << false;
        // Access 0 does not hide a register: the version has a row, and the cell made for it is
        // read-only.
        QTest::newRow("94 version") << 94 << "Driver Ver"
                                    << "rsvd" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << true;
        QTest::newRow("96 microstep") << 96 << "Microstep"
                                      << "PULSE/REV" << 0 << 0 << 200 << 65535 << 1 << 0 << 0 << true;
        // The map stores its texts as UTF-8; records() decodes them the same way before comparing.
        QTest::newRow("101 chinese") << 101 << QString::fromUtf8("电流阶跃值") << "---" << 0 << 0 << 0 << 1 << 1 << 0
                                     << 0 << false;
        QTest::newRow("105 speed 0") << 105 << "Speed table0"
                                     << "RPM" << 0 << 0 << 0 << 3000 << 1 << 0 << 0 << true;
        QTest::newRow("120 speed 15") << 120 << "Speed table15"
                                      << "RPM" << 0 << 0 << 0 << 3000 << 1 << 0 << 0 << true;
        QTest::newRow("121 realtime") << 121 << "realtime index"
                                      << "---" << 0 << 0 << 0 << 65535 << 0 << 0 << 0 << true;
        QTest::newRow("125 position 0") << 125 << "Position table0"
                                        << "Pulse" << 0 << 0 << 0 << 65535 << 1 << 2 << 0 << true;
        QTest::newRow("156 position 15H") << 156 << "Position table15H"
                                          << "Pulse" << 0 << 0 << 0 << 65535 << 1 << 3 << 0 << false;
        QTest::newRow("160 current 1") << 160 << "Current table1"
                                       << "mA" << 1400 << 1400 << 0 << 5600 << 1 << 0 << 0 << true;
        QTest::newRow("167 current 8") << 167 << "Current table8"
                                       << "mA" << 5600 << 5600 << 0 << 5600 << 1 << 0 << 0 << true;
        QTest::newRow("168 microstep 1") << 168 << "Microstep table1"
                                         << "PUL/REV" << 200 << 200 << 200 << 65535 << 1 << 0 << 0 << true;
        QTest::newRow("176 microstep 9") << 176 << "Microstep table9"
                                         << "PUL/REV" << 1000 << 1000 << 200 << 65535 << 1 << 0 << 0 << true;
        QTest::newRow("183 microstep 16") << 183 << "Microstep table16"
                                          << "PUL/REV" << 25000 << 25000 << 200 << 65535 << 1 << 0 << 0 << true;
        QTest::newRow("187 chinese") << 187 << QString::fromUtf8("第二振动点相位") << "---" << 0 << 0 << 0 << 1024 << 1
                                     << 0 << 0 << false;
        QTest::newRow("188 open phase") << 188 << "Open phase detect"
                                        << "---" << 1 << 1 << 0 << 1 << 1 << 0 << 0 << true;
        QTest::newRow("190") << 190 << "rsvd"
                             << "---" << 0 << 0 << 0 << 1 << 1 << 0 << 0 << false;
        QTest::newRow("199 last") << 199 << "rsvd"
                                  << "---" << 0 << 0 << 0 << 0 << 1 << 0 << 0 << false;
    }
    void records() {
        QFETCH(int, reg);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(int, initial);
        QFETCH(int, defaultValue);
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, access);
        QFETCH(int, type);
        QFETCH(int, enumerated);
        QFETCH(bool, row);
        // The position in the map is the register number, so inserting a record would shift every
        // one after it.
        const ParamDef& def = ParamMap()[std::size_t(reg)];
        QCOMPARE(QString::fromUtf8(def.name), name);
        QCOMPARE(QString::fromUtf8(def.unit), unit);
        QCOMPARE(int(def.startValue), initial);
        QCOMPARE(int(def.defaultValue), defaultValue);
        QCOMPARE(def.minValue, minValue);
        QCOMPARE(def.maxValue, maxValue);
        QCOMPARE(int(def.access), access);
        QCOMPARE(int(def.dataType), type);
        QCOMPARE(int(def.enumerated), enumerated);
        QCOMPARE(ParamHasRow(reg), row);
        const auto rows = ParamRows(0, 200);
        // ParamHasRow() and the list from ParamRows() must agree; the two are asked separately for
        // the same register.
        QCOMPARE(std::find(rows.begin(), rows.end(), reg) != rows.end(), row);
    }

    void groups_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("rows");
        // The end is exclusive, as in ParamRows(first, end). Groups 1 and 2 split the map at 100,
        // and their rows add up: 34 + 59 = 93.
        QTest::newRow("all") << 0 << 0 << 200 << 93;
        QTest::newRow("1") << 1 << 0 << 100 << 34;
        QTest::newRow("2") << 2 << 100 << 200 << 59;
    }
    void groups() {
        QFETCH(int, group);
        QFETCH(int, first);
        QFETCH(int, end);
        QFETCH(int, rows);
        // -1 is no valid bound, so an output that ParamGroupRange() failed to set would show.
        int f = -1, e = -1;
        QVERIFY(ParamGroupRange(group, f, e));
        QCOMPARE(f, first);
        QCOMPARE(e, end);
        QCOMPARE(int(ParamRows(f, e).size()), rows);
    }

    void otherGroupsAreRefused_data() {
        QTest::addColumn<int>("group");
        QTest::newRow("-1") << -1;
        QTest::newRow("3") << 3;
        QTest::newRow("100") << 100;
    }
    void otherGroupsAreRefused() {
        QFETCH(int, group);
        // 7 and 9 match no group's bounds; finding them unchanged afterwards shows that a refused
        // group leaves both outputs alone.
        int first = 7, end = 9;
        QVERIFY(!ParamGroupRange(group, first, end));
        QCOMPARE(first, 7);
        QCOMPARE(end, 9);
    }

    void rowOrder() {
        const auto group1 = ParamRows(0, 100);
        QCOMPARE(group1.front(), 17);
        QCOMPARE(group1[19], 73);  // row 20
        QCOMPARE(group1[20], 75);  // 74 belongs to row 20
        QCOMPARE(group1.back(), 96);
        const auto group2 = ParamRows(100, 200);
        QCOMPARE(group2.front(), 100);
        QCOMPARE(group2[18], 125);
        // 126 is left out, being the high word of 125.
        QCOMPARE(group2[19], 127);
        QCOMPARE(group2.back(), 188);
        auto all = group1;
        all.insert(all.end(), group2.begin(), group2.end());
        // The rows over the whole map are those of group 1 followed by those of group 2, so index
        // 0 of group 2 is index 34 here.
        QCOMPARE(ParamRows(0, 200), all);
    }

    void pairsStayInsideTheirGroup() {
        const auto& map = ParamMap();
        for (std::size_t i = 0; i < kParamCount; ++i) {
            if (map[i].dataType == PARAM_32LO) {
                // The bound is tested first, so map[i + 1] is not read past the end for a low word
                // in the last record.
                QVERIFY2(i + 1 < kParamCount && map[i + 1].dataType == PARAM_32HI, map[i].name);
                // Equal hundreds mean the same group. A pair at 99 and 100 would give 0 and 1 and
                // fail, since one group would then hold only half of the value.
                QCOMPARE(i / 100, (i + 1) / 100);
            }
            // The other direction: a high word without a low word in front would have no row to
            // appear in.
            if (map[i].dataType == PARAM_32HI)
                QVERIFY2(i > 0 && map[i - 1].dataType == PARAM_32LO, map[i].name);
        }
    }

    void decoding_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("low");
        // -1 in this column means that no high word is stored.
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("value");
        QTest::newRow("PP Pulse -1") << 73 << 0xFFFF << 0xFFFF << -1;
        QTest::newRow("PP Pulse 65536") << 73 << 0x0000 << 0x0001 << 65536;
        // 0x1170 is 4464, and 4464 + 1 * 65536 = 70000.
        QTest::newRow("PP Pulse 70000") << 73 << 0x1170 << 0x0001 << 70000;
        QTest::newRow("command pulse 131073") << 8 << 1 << 2 << 131073;
        QTest::newRow("most negative") << 125 << 0x0000 << 0x8000 << int(0x80000000);
        QTest::newRow("Home offset -1") << 83 << 65535 << -1 << -1;
        QTest::newRow("Home offset -32768") << 83 << 0x8000 << -1 << -32768;
        QTest::newRow("Home offset 32767") << 83 << 0x7FFF << -1 << 32767;
        QTest::newRow("U16 stays unsigned") << 27 << 65535 << -1 << 65535;
        // A high word asked for by its own register is read as a plain unsigned word.
        QTest::newRow("high word alone") << 74 << 0xFFFF << -1 << 65535;
    }
    void decoding() {
        QFETCH(int, reg);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, value);
        RegisterImage image;
        const ParamTable table(image);
        // The table was made before the store, so the value must come from the image at the time
        // of the call and not from an earlier copy.
        image.StoreRegValue(std::size_t(reg), uint16_t(low));
        // The next register is written only for pairs; the single-word rows leave it as the new
        // image has it.
        if (high >= 0)
            image.StoreRegValue(std::size_t(reg) + 1, uint16_t(high));
        QCOMPARE(ParamDecodedValue(table, reg), value);
        // ParamValue32() has to agree with the table's own decoding of the same two words.
        if (high >= 0)
            QCOMPARE(ParamValue32(uint16_t(low), uint16_t(high)), value);
    }

    void entryLimits() {
        const auto& map = ParamMap();
        // The record of 73 lists 0 to 65535, which describes one word and not the signed pair, so
        // entry uses -2^30 to 2^30 - 1 instead.
        QCOMPARE(ParamEntryMin(map[73]), -1073741824);
        QCOMPARE(ParamEntryMax(map[73]), 1073741823);
        QCOMPARE(ParamEntryMin(map[83]), -32768);
        QCOMPARE(ParamEntryMax(map[83]), 32767);
        QCOMPARE(ParamEntryMin(map[26]), 1);
        QCOMPARE(ParamEntryMax(map[26]), 100);
    }

    void labels_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("17") << 17 << false << QStringList{"0-Inner Pulse command", "1-External Pulse command"};
        QTest::newRow("19") << 19 << true << QStringList{"0-PUL+DIR", "1-CW+CCW"};
        QTest::newRow("21") << 21 << false << QStringList{"0-Two phase", "1-Three phase"};
        QTest::newRow("23") << 23 << false << QStringList{"0-Normal", "1-Inver direction"};
        QTest::newRow("79 trailing blank") << 79 << true << QStringList{"0-Home to CW", "1-Home to CCW "};
        QTest::newRow("84 parameter table") << 84 << false << QStringList{"0-Inc", "1-Abs"};
        QTest::newRow("84 comparison table") << 84 << true << QStringList{"0-INC", "1-ABS"};
        QTest::newRow("35 enumerated without list") << 35 << false << QStringList{};
        QTest::newRow("26 not enumerated") << 26 << false << QStringList{};
    }
    void labels() {
        QFETCH(int, reg);
        QFETCH(bool, comparison);
        QFETCH(QStringList, labels);
        QStringList got;
        for (const auto& label : ParamLabels(reg, comparison ? LabelTable::Comparison : LabelTable::Parameter))
            got << QString::fromStdString(label);
        QCOMPARE(got, labels);
    }

    void appLabels() {
        const auto labels = ParamLabels(20, LabelTable::Parameter);
        // One label for each value from 0 to 16, while the register's range runs on to 20.
        QCOMPARE(labels.size(), std::size_t(17));
        QCOMPARE(labels[2], std::string("2-IO Speed:Start+dir"));
        QCOMPARE(labels[4], std::string("4-Speed tabel"));
        QCOMPARE(labels[16], std::string("16-USER 10"));
        QCOMPARE(ParamLabels(20, LabelTable::Comparison), labels);
        // Every label carries its value in front.
        for (int reg : {17, 19, 20, 21, 23, 79, 84})
            for (auto table : {LabelTable::Parameter, LabelTable::Comparison}) {
                auto list = ParamLabels(reg, table);
                QVERIFY(!list.empty());
                QVERIFY(ParamMap()[std::size_t(reg)].enumerated == 1);
                // Index and leading number must match, as the cell for value v shows label v. The
                // dash is part of the check: a bare "1" would also accept "16-USER 10".
                for (std::size_t v = 0; v < list.size(); ++v)
                    QVERIFY(list[v].starts_with(std::to_string(v) + "-"));
            }
    }

    void eachImageIsItsOwn() {
        RegisterImage first;
        RegisterImage second;
        // Both images get the start values, 500 at register 27, so the 42 written to first alone
        // has to leave second and the shared map as they were.
        StoreParamStartValues(first);
        StoreParamStartValues(second);
        first.StoreRegValue(27, 42);
        QCOMPARE(ParamTable(first).value(27), uint16_t(42));
        QCOMPARE(ParamTable(second).value(27), uint16_t(500));
        QCOMPARE(ParamMap()[27].startValue, uint16_t(500));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ParamTableTest)
#include "test_param_table.moc"
