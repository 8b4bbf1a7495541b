// Dravolt Station's board, driven by clicks and typing as an operator does,
// against dravolt-sim processes on ptys: the recipe opened and its checks
// shown; two drives each through a whole unit; a fault on one port fails its
// tile with the step while the other passes; Stop in the middle of a flash,
// then the tile's button reprograms the drive left in its loader. Each
// unit's record is read back from the SQLite file.

#include "core/DriveRegisters.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "stationboard/StationBoard.h"
#include "stationboard/records/RecordsWindow.h"
#include "tests/support/FlashDump.h"
#include "tests/support/SimProcess.h"
#include "updater/app/SuccessSound.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace dravolt;

namespace {

// Waits, with events running, until `done` holds. No time limit: a unit
// takes as long as its steps take.
void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(10);
}

// "unit serial result failed_step" of each record, in the order of the units' ports.
QStringList unitRows(const QString& file) {
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "SELECT port, serial, result, failed_step FROM units ORDER BY port";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < 4; ++i) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    row << (text ? QString::fromUtf8(text) : QStringLiteral("-"));
                }
                rows << row.join(' ');
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace

class BoardTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    hextext::Memory memory;

    // A recipe of the sections named: "firmware", "drive", "parameters"
    // (with the save), "motion"; other lines as they are.
    QString recipe(const QString& name, const QStringList& sections) {
        static const QMap<QString, QByteArray> kSections{
            {"firmware", "[firmware]\nfile = drive.hex\nloader = " DRAVOLT_TEST_LOADER_FILE "\n"},
            {"drive", "[drive]\nversion = 1.04\ndriver-id = 1\n"},
            {"parameters", "[parameters]\nfile = set.vdcfg\nsave-eeprom = yes\n"},
            {"motion",
             "[motion]\njog-speed = 200\nseconds = 0.3\nspeed-tolerance = 2\npulse-tolerance = 0\n"
             "bus-voltage-min = 23\nbus-voltage-max = 25\nno-alarm = yes\n"},
        };
        QByteArray text;
        for (const QString& section : sections)
            text += kSections.value(section, section.toUtf8() + "\n");
        const QString path = dir.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
    }

    // The board with the recipe opened through its Open button and the ports
    // typed into the port field and added, one click each.
    std::unique_ptr<StationBoard> board(const QString& recipePath, const QStringList& ports, const QString& records) {
        auto window = std::make_unique<StationBoard>();
        window->setFileChooser(
            [recipePath](QWidget*, const QString&, const QString&, const QString&) { return recipePath; });
        window->resize(1280, 800);
        window->show();
        QTest::mouseClick(window->ui.OpenRecipe, Qt::LeftButton);
        for (const QString& port : ports) {
            window->ui.ComNum->setEditText(QString());
            QTest::keyClicks(window->ui.ComNum, port);
            QTest::mouseClick(window->ui.AddPort, Qt::LeftButton);
        }
        window->ui.Records->setText(records);
        return window;
    }

    static void scan(PortTile* tile, const QString& serial) {
        QTest::keyClicks(tile->ui.Serial, serial);
        QTest::keyClick(tile->ui.Serial, Qt::Key_Return);
    }

    static bool judged(PortTile* tile) {
        return tile->shows() == PortTile::Shows::Pass || tile->shows() == PortTile::Shows::Fail;
    }

    // Stop, and the board waits for every port's station to end.
    static void stopBoard(StationBoard& window) {
        QSignalSpy ended(&window, &StationBoard::runEnded);
        QTest::mouseClick(window.ui.Stop, Qt::LeftButton);
        waitUntil([&] { return ended.count() == 1; });
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 3000, memory, upper);
        lines.push_back(hextext::endOfFile());
        std::ofstream(dir.filePath("drive.hex").toStdString(), std::ios::binary) << hextext::join(lines, "\r\n");
        // The drive's own set with one writable word moved off its start.
        ParamWords words{};
        bool moved = false;
        for (std::size_t reg = 0; reg < kParamCount; ++reg) {
            const ParamDef& def = ParamMap()[reg];
            words[reg] = def.startValue;
            if (!moved && def.access != ACCESS_R && def.dataType == PARAM_U16 && !def.enumerated &&
                !IsActionRegister(reg) && reg != kRegJogSpeed && def.maxValue > def.startValue) {
                words[reg] = static_cast<uint16_t>(def.startValue + 1);
                moved = true;
            }
        }
        QVERIFY(moved);
        QVERIFY(WriteParamFile(dir.filePath("set.vdcfg").toStdString(), words.data()).ok);
    }

    // What is checked before the first unit shows under the recipe's text,
    // and Start touches no drive while it is refused.
    void checksShown_data() {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("portTwice");  // the simulator's device added again by a link to it
        QTest::addColumn<QString>("shown");
        QTest::newRow("good") << QStringList{"firmware", "drive"} << false
                              << "Files checked: firmware, loader and boot rate\nPorts checked: 1 port(s)";
        QTest::newRow("unknown key") << QStringList{"drive", "colour = red"} << false
                                     << "Recipe refused: " + dir.filePath("bad-key.ini") +
                                            ":4: unknown key colour in [drive]";
        QTest::newRow("no loader in the loader file")
            << QStringList{"[firmware]", "file = drive.hex", "loader = set.vdcfg", "drive"} << false
            << "Files refused: ";
        QTest::newRow("same port twice") << QStringList{"drive"} << true << "are the same port";
    }
    void checksShown() {
        QFETCH(QStringList, sections);
        QFETCH(bool, portTwice);
        QFETCH(QString, shown);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QStringList ports{sim.deviceName()};
        const QString link = dir.filePath("link-" + QString::number(sim.pid()));
        if (portTwice) {
            QVERIFY(QFile::link(sim.deviceName(), link));
            ports << link;
        }
        const QString name = QString(QTest::currentDataTag()) == "unknown key" ? "bad-key.ini" : "checks.ini";
        const QString records = dir.filePath("checks.sqlite");
        auto window = board(recipe(name, sections), ports, records);
        QVERIFY2(window->ui.Checks->text().contains(shown), qPrintable(window->ui.Checks->text()));
        QFile shownFile(dir.filePath(name));
        QVERIFY(shownFile.open(QIODevice::ReadOnly));
        QCOMPARE(window->ui.RecipeText->toPlainText(), QString::fromUtf8(shownFile.readAll()));
        if (shown.startsWith("Files checked"))
            return;
        QTest::mouseClick(window->ui.Start, Qt::LeftButton);
        QVERIFY(!window->running());
        QVERIFY(window->tiles().empty());
        QCOMPARE(sim.command("received"), QString("0"));
        QVERIFY(!QFile::exists(records));
        QFile::remove(link);
    }

    // Two drives, each through every step of the recipe, its serial number
    // scanned into its tile: both tiles PASS, the success sound once each,
    // the records as the tiles say.
    void twoPortsThroughAUnit() {
        SimProcess first;
        SimProcess second;
        QVERIFY2(first.isReady() && second.isReady(), qPrintable(first.errorText() + second.errorText()));
        const QString records = dir.filePath("two.sqlite");
        auto window = board(recipe("whole.ini", {"firmware", "drive", "parameters", "motion"}),
                            {first.deviceName(), second.deviceName()}, records);
        QVERIFY2(window->ui.Checks->text().startsWith("Files checked"), qPrintable(window->ui.Checks->text()));
        QTest::mouseClick(window->ui.AskSerial, Qt::LeftButton);
        window->ui.Operator->setText("Li Wei");
        QTest::mouseClick(window->ui.Start, Qt::LeftButton);
        QVERIFY(window->running());
        const std::vector<PortTile*> tiles = window->tiles();
        QCOMPARE(tiles.size(), std::size_t(2));
        QCOMPARE(tiles[0]->ui.PortName->text(), first.deviceName());
        waitUntil([&] { return tiles[0]->shows() == PortTile::Shows::SerialWanted; });
        scan(tiles[0], "SN-0001");
        scan(tiles[1], "SN-0002");
        // The steps show as they run, the flash with its progress.
        waitUntil([&] { return tiles[0]->ui.State->text() == "flash" && tiles[0]->ui.Progress->value() > 0; });
        QVERIFY(tiles[0]->ui.Progress->isVisible());
        waitUntil([&] { return judged(tiles[0]) && judged(tiles[1]); });
        for (PortTile* tile : tiles) {
            QCOMPARE(tile->ui.State->text(), QString("PASS"));
            QCOMPARE(tile->ui.Counts->text(), QString("Passed 1   Failed 0   Yield 100.0 %"));
            QCOMPARE(tile->ui.Failures->count(), 0);
            QVERIFY(tile->ui.Recover->isHidden());
        }
        // The ports take their unit numbers from the station's one count, in either order.
        QVERIFY2(QRegularExpression("^Unit [12] \\(serial SN-0002\\)").match(tiles[1]->ui.Detail->text()).hasMatch(),
                 qPrintable(tiles[1]->ui.Detail->text()));
        stopBoard(*window);
        QCOMPARE(tiles[0]->ui.State->text(), QString("PASS"));
        QCOMPARE(window->passSound().requests(), 2);
        QCOMPARE(window->failSound().requests(), 0);
        QStringList expected{first.deviceName() + " SN-0001 pass ", second.deviceName() + " SN-0002 pass "};
        expected.sort();
        QCOMPARE(unitRows(records), expected);
        QVERIFY(window->ui.Start->isEnabled());
    }

    // A fault armed at an exact request on one drive: its tile FAILs with the
    // step and the reason, the failure listed and counted, the other tile
    // PASSes; one success sound, one failure sound.
    void faultOnOnePort_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong driver id") << QStringList{"--driver-id", "7"} << "identity"
                                         << "the drive reports driver ID 7, the recipe wants 1";
        QTest::newRow("unplugged mid-download") << QStringList{"--fault-after", "12", "no-reply"} << "download"
                                                << "Download stopped at register ";
        QTest::newRow("bus voltage low") << QStringList{"--set", "11", "2000"} << "motion"
                                         << "bus voltage 20.00 V, outside 23.00..25.00 V";
    }
    void faultOnOnePort() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, step);
        QFETCH(QString, reason);
        SimProcess good;
        SimProcess faulty(simArgs);
        QVERIFY2(good.isReady() && faulty.isReady(), qPrintable(good.errorText() + faulty.errorText()));
        const QString records = dir.filePath(QString("fault-%1.sqlite").arg(faulty.pid()));
        auto window = board(recipe("fault.ini", {"drive", "parameters", "motion"}),
                            {good.deviceName(), faulty.deviceName()}, records);
        QTest::mouseClick(window->ui.Start, Qt::LeftButton);
        const std::vector<PortTile*> tiles = window->tiles();
        waitUntil([&] { return judged(tiles[0]) && judged(tiles[1]); });
        QCOMPARE(tiles[0]->ui.State->text(), QString("PASS"));
        QCOMPARE(tiles[1]->ui.State->text(), QString("FAIL"));
        const QString detail = tiles[1]->ui.Detail->text();
        // The two ports take their unit numbers from one count of the station's, in either order.
        const QRegularExpression judged("^Unit [12]: " + QRegularExpression::escape(step + ": " + reason));
        QVERIFY2(judged.match(detail).hasMatch(), qPrintable(detail));
        QCOMPARE(tiles[1]->ui.Counts->text(), QString("Passed 0   Failed 1   Yield 0.0 %"));
        QCOMPARE(tiles[1]->ui.Failures->count(), 1);
        QVERIFY(judged.match(tiles[1]->ui.Failures->item(0)->text()).hasMatch());
        QCOMPARE(tiles[0]->ui.Failures->count(), 0);
        // scripts/screenshots-station asks for the board as it is now.
        if (const QString shot = qEnvironmentVariable("DRAVOLT_BOARD_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(window->grab().save(shot));
        stopBoard(*window);
        QCOMPARE(window->passSound().requests(), 1);
        QCOMPARE(window->failSound().requests(), 1);
        const QStringList rows = unitRows(records);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[rows[0].startsWith(faulty.deviceName()) ? 0 : 1], faulty.deviceName() + "  fail " + step);

        // The board's records view shows the same two units, the failure under its step.
        QTest::mouseClick(window->ui.ShowRecords, Qt::LeftButton);
        auto* view = window->findChild<RecordsWindow*>();
        QVERIFY(view && view->isVisible());
        view->setScope(RecordsWindow::Scope::AllUnits);
        view->waitForListing();
        QCOMPARE(view->shownRecords().size(), std::size_t(2));
        QCOMPARE(view->paretoChart().failures->data()->size(), 1);
        QCOMPARE(view->paretoChart().failures->data()->at(0)->value, 1.0);
    }

    // A drive left in its bootstrap loader, by Stop in the middle of its
    // flash or by a failed erase: the tile says STOPPED or FAIL and offers
    // the recovery; after a power cycle its button reprograms the drive with
    // the recipe's firmware, after the run or during it.
    void driveInLoaderRecovered_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("stop");  // Stop pressed once the drive is in its loader
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("row");
        QTest::newRow("stopped mid-flash") << QStringList{} << true << "STOPPED"
                                           << "Unit 1: flash: stopped"
                                           << "stopped flash";
        QTest::newRow("failed erase") << QStringList{"--bsl-fault", "header:3=FB"} << false << "FAIL"
                                      << "Unit 1: flash: Erase error"
                                      << "fail flash";
    }
    void driveInLoaderRecovered() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, stop);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        QFETCH(QString, row);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString records = dir.filePath(QString("loader-%1.sqlite").arg(sim.pid()));
        auto window = board(recipe("flash.ini", {"firmware", "drive"}), {sim.deviceName()}, records);
        QTest::mouseClick(window->ui.Start, Qt::LeftButton);
        PortTile* tile = window->tiles().at(0);
        if (stop) {
            waitUntil([&] { return sim.command("mode") == "bootstrap"; });
            stopBoard(*window);
        } else {
            waitUntil([&] { return tile->ui.Recover->isVisible(); });
        }
        QCOMPARE(tile->ui.State->text(), state);
        QVERIFY2(tile->ui.Detail->text().startsWith(detail), qPrintable(tile->ui.Detail->text()));
        QVERIFY(tile->ui.Detail->text().contains("waits in its bootstrap loader"));
        QVERIFY(tile->ui.Recover->isVisible());
        QCOMPARE(unitRows(records), QStringList{sim.deviceName() + "  " + row});
        QCOMPARE(sim.command("mode"), QString("bootstrap"));

        // Powered off and on: still in its loader, until the button.
        QCOMPARE(sim.command("bsl-fault none"), QString("ok"));
        QCOMPARE(sim.command("restart"), QString("ok"));
        QSignalSpy units(tile, &PortTile::unitJudged);
        QTest::mouseClick(tile->ui.Recover, Qt::LeftButton);
        QVERIFY(window->running());
        QVERIFY(!window->ui.Start->isEnabled());
        waitUntil([&] { return tile->shows() == PortTile::Shows::Idle || tile->shows() == PortTile::Shows::Unplug; });
        QVERIFY(tile->ui.Recover->isHidden());
        QCOMPARE(sim.command("mode"), QString("modbus"));
        const QString difference = flashDifference(dumpFlash(sim, dir.filePath("recovered.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(units.count(), 0);  // a recovery is no unit
        if (!stop)
            stopBoard(*window);
        waitUntil([&] { return !window->running(); });
        QVERIFY(window->ui.Start->isEnabled());
        QCOMPARE(unitRows(records).size(), 1);
    }

    // In Chinese every text of the board is translated, the tiles' too.
    void chineseTexts() {
        QFile ts(DRAVOLT_STATION_TS);
        QVERIFY(ts.open(QIODevice::ReadOnly));
        const QByteArray text = ts.readAll();
        QVERIFY(text.contains("<translation>"));
        QVERIFY2(!text.contains("type=\"unfinished\""), "a text of the board has no Chinese translation");
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        auto window = board(recipe("zh.ini", {"drive"}), {sim.deviceName()}, dir.filePath("zh.sqlite"));
        QVERIFY(window->useChinese(DRAVOLT_STATION_LANGUAGE_FILE));
        QCOMPARE(window->ui.Start->text(), QString::fromUtf8("开始"));
        QVERIFY2(window->ui.Checks->text().startsWith(QString::fromUtf8("已检查")),
                 qPrintable(window->ui.Checks->text()));
        QTest::mouseClick(window->ui.Start, Qt::LeftButton);
        PortTile* tile = window->tiles().at(0);
        QCOMPARE(tile->ui.Recover->text(), QString::fromUtf8("重新烧录驱动器"));
        waitUntil([&] { return judged(tile); });
        QCOMPARE(tile->ui.State->text(), QString::fromUtf8("合格"));
        stopBoard(*window);
    }
};

QTEST_MAIN(BoardTest)
#include "test_board.moc"
