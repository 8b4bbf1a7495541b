// Dravolt Station's board under Wine runs one unit on dravolt-sim through a
// COM port: the recipe's flash and identity steps, PASS on the port's tile,
// the record in the records file and the simulator's flash image afterwards.

#include "stationboard/StationBoard.h"
#include "tests/bsl/HexText.h"
#include "tests/support/FlashDump.h"
#include "tests/wine/WineSim.h"
#include "updater/app/SuccessSound.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>

using namespace dravolt;
using hextext::Memory;

class WineBoard : public QObject {
    Q_OBJECT
    QTemporaryDir work;

private slots:
    void initTestCase() {
        QVERIFY2(wineSimPortNumber() > 0,
                 "DRAVOLT_WINE_COM names no COM port (scripts/test, stage windows-gui, sets it)");
        QVERIFY2(QFile::exists(qEnvironmentVariable("DRAVOLT_WINE_LOADER")),
                 "DRAVOLT_WINE_LOADER names no loader file");
        QVERIFY(work.isValid());
        QVERIFY(QDir::setCurrent(work.path()));
    }

    void oneUnitPasses() {
        const QString dump = qEnvironmentVariable("DRAVOLT_WINE_FLASH_DUMP");
        QVERIFY2(!dump.isEmpty(), "DRAVOLT_WINE_FLASH_DUMP names no file");
        Memory memory;
        long upper = -1;
        std::vector<std::string> lines = hextext::dataRun(0x10001000, 2000, memory, upper, 16, 13);
        lines.push_back(hextext::endOfFile());
        std::ofstream(QFile::encodeName(work.filePath("drive.hex")).toStdString(), std::ios::binary)
            << hextext::join(lines, "\r\n");
        const QString recipe = work.filePath("line.ini");
        QFile recipeFile(recipe);
        QVERIFY(recipeFile.open(QIODevice::WriteOnly));
        recipeFile.write("[firmware]\nfile = drive.hex\nloader = " +
                         QDir::toNativeSeparators(qEnvironmentVariable("DRAVOLT_WINE_LOADER")).toUtf8() +
                         "\n[drive]\nversion = 1.04\ndriver-id = 1\n");
        recipeFile.close();

        StationBoard board;
        board.setFileChooser([&](QWidget*, const QString&, const QString&, const QString&) { return recipe; });
        board.show();
        QTest::mouseClick(board.ui.OpenRecipe, Qt::LeftButton);
        QVERIFY2(board.ui.Checks->text().startsWith("Files checked"), qPrintable(board.ui.Checks->text()));
        board.ui.ComNum->setEditText(QString());
        QTest::keyClicks(board.ui.ComNum, QString::number(wineSimPortNumber()));
        QTest::mouseClick(board.ui.AddPort, Qt::LeftButton);
        const QString records = work.filePath("line.sqlite");
        board.ui.Records->setText(records);

        QTest::mouseClick(board.ui.Start, Qt::LeftButton);
        QVERIFY2(board.running(), qPrintable(board.ui.Checks->text()));
        const std::vector<PortTile*> tiles = board.tiles();
        QCOMPARE(tiles.size(), std::size_t(1));
        waitUntil(
            [&] { return tiles[0]->shows() == PortTile::Shows::Pass || tiles[0]->shows() == PortTile::Shows::Fail; });
        QCOMPARE(tiles[0]->ui.State->text(), QString("PASS"));
        QCOMPARE(board.passSound().requests(), 1);
        QSignalSpy ended(&board, &StationBoard::runEnded);
        QTest::mouseClick(board.ui.Stop, Qt::LeftButton);
        waitUntil([&] { return ended.count() == 1; });
        QVERIFY(QFile::exists(records));

        // The simulator writes its flash image after the run's closing command.
        QTRY_COMPARE_WITH_TIMEOUT(flashDifference(readFile(dump), memory), QString(), kHangGuardMs);
    }
};

QTEST_MAIN(WineBoard)
#include "test_wine_board.moc"
