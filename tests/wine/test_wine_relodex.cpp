// Relodex under Wine flashes dravolt-sim through a COM port: the whole run
// with its lines and counter, and the simulator's flash image afterwards.

#include "tests/bsl/HexText.h"
#include "tests/support/FlashDump.h"
#include "tests/support/RunLines.h"
#include "tests/wine/WineSim.h"
#include "updater/app/ProgressWindow.h"
#include "updater/app/Relodex.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>

using namespace dravolt;
using hextext::Memory;

class WineRelodex : public QObject {
    Q_OBJECT
    QTemporaryDir work;

private slots:
    // The updater finds its loader beside it, in the working directory.
    void initTestCase() {
        QVERIFY2(wineSimPortNumber() > 0,
                 "DRAVOLT_WINE_COM names no COM port (scripts/test, stage windows-gui, sets it)");
        const QString loader = qEnvironmentVariable("DRAVOLT_WINE_LOADER");
        QVERIFY2(QFile::exists(loader), "DRAVOLT_WINE_LOADER names no loader file");
        QVERIFY(work.isValid());
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkpath("XMC1300"));
        QVERIFY(QFile::copy(loader, "XMC1300/XMC1x_ASCLoader.hex"));
    }

    void flashTheSimulator() {
        const QString dump = qEnvironmentVariable("DRAVOLT_WINE_FLASH_DUMP");
        QVERIFY2(!dump.isEmpty(), "DRAVOLT_WINE_FLASH_DUMP names no file");
        // A HEX image over two pages and a second region.
        Memory memory;
        long upper = -1;
        std::vector<std::string> lines = hextext::dataRun(0x10001000, 3000, memory, upper, 16, 11);
        const std::vector<std::string> more = hextext::dataRun(0x10004000, 600, memory, upper, 16, 11);
        lines.insert(lines.end(), more.begin(), more.end());
        lines.push_back(hextext::endOfFile());
        const QString firmware = work.filePath("firmware.hex");
        std::ofstream(QFile::encodeName(firmware).toStdString(), std::ios::binary) << hextext::join(lines);

        RelodexWindow window;
        window.setFileChooser([&](QWidget*, const QString&, const QString&, const QString&) { return firmware; });
        window.setMessagePopup(
            [](QWidget*, const QString& title, const QString& text) { QFAIL(qPrintable(title + ": " + text)); });
        window.show();
        window.ui.FileKind->setCurrentIndex(0);
        QTest::mouseClick(window.ui.Selctfile, Qt::LeftButton);
        QCOMPARE(window.firmwarePath(), firmware);
        window.ui.ComNum->setEditText(qEnvironmentVariable("DRAVOLT_WINE_COM"));

        QTest::mouseClick(window.ui.ProgCB, Qt::LeftButton);
        QVERIFY(window.runActive());
        ProgressWindow* progress = window.progressWindow();
        QVERIFY(progress);
        // The run has reached its end when the progress indicator goes.
        waitUntil([progress] { return progress->ui.progress->isHidden(); });
        QCOMPARE(progress->consoleLines(), entryLines() + eraseLines());
        QCOMPARE(progress->ui.progress->value(), 100);
        QCOMPARE(window.successCount(), 1);
        QCOMPARE(window.ui.SuccessCount->text().toInt(), 1);
        QTest::mouseClick(progress->ui.progOK, Qt::LeftButton);
        QVERIFY(!window.runActive());

        // The simulator writes its flash image after the run's closing command.
        QTRY_COMPARE_WITH_TIMEOUT(flashDifference(readFile(dump), memory), QString(), kHangGuardMs);
    }
};

QTEST_MAIN(WineRelodex)
#include "test_wine_relodex.moc"
