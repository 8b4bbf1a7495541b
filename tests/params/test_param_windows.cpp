// The parameter and comparison windows without a drive: rows, cells,
// buttons, file dialogs and the comparison's markings and stepping.

#include "ScriptedFileDialog.h"
#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/params/ParamCellDelegate.h"
#include "core/link/DriveLink.h"
#include "core/params/ParamFile.h"
#include "tests/support/ImageFill.h"
#include "tests/support/ParamTableRows.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace dravolt;
using Changes = QList<QPair<int, int>>;

namespace {
QString cellText(QTableWidget* table, int reg, int column) {
    int row = rowOfRegister(table, reg);
    return row < 0 ? QString() : table->item(row, column)->text();
}
ParamWords wordsWith(const Changes& changes, ParamWords words = paramStartWords()) {
    for (const auto& [reg, word] : changes)
        words[static_cast<std::size_t>(reg)] = static_cast<uint16_t>(word);
    return words;
}
QString writeSet(const QTemporaryDir& dir, const QString& name, const ParamWords& words) {
    QString path = dir.filePath(name);
    return WriteParamFile(path.toStdString(), words.data()).ok ? path : QString();
}
const QColor kYellow(QRgb(0xFFFF00));
const QColor kWhite(QRgb(0xFFFFFF));
}  // namespace

class ParamWindowsTest : public QObject {
    Q_OBJECT
    RecordingConsole console;
    RecordingDelay delay;
    std::unique_ptr<DriveLink> link;
    std::unique_ptr<ParamTable> params;
    std::unique_ptr<ParamTransfer> transfer;
    std::unique_ptr<QWidget> mainWindow;
    ParaPanel* panel = nullptr;
    ScriptedFileDialog dialogs;
    QTemporaryDir dir;

    PaComPanel* com() { return panel->paComPanel(); }
    void selectGroup(int group) {
        auto* tree = control<QTreeWidget>(panel, "ParaTree");
        tree->setCurrentItem(tree->topLevelItem(group));
    }
    // Compares File 1 and File 2 holding these sets.
    void compareSets(const ParamWords& a, const ParamWords& b) {
        dialogs.answers = {writeSet(dir, "a.vdcfg", a), writeSet(dir, "b.vdcfg", b)};
        control<QPushButton>(com(), "F1Select")->click();
        control<QPushButton>(com(), "F2Select")->click();
        control<QPushButton>(com(), "CompPA")->click();
    }
    QColor rowColour(int row, int column) { return com()->table()->item(row, column)->background().color(); }
    QList<int> selectedRows() {
        QList<int> rows;
        for (const QTableWidgetSelectionRange& range : com()->table()->selectedRanges()) {
            if (range.leftColumn() != 0 || range.rightColumn() != kComColumns - 1)
                return {-1};
            for (int row = range.topRow(); row <= range.bottomRow(); ++row)
                rows << row;
        }
        return rows;
    }

private slots:
    void init() {
        console.lines.clear();
        dialogs.answers.clear();
        dialogs.asked.clear();
        link = std::make_unique<DriveLink>(console, delay);
        params = std::make_unique<ParamTable>(link->image());
        transfer = std::make_unique<ParamTransfer>(*link, *params);
        mainWindow = std::make_unique<QWidget>();
        panel = new ParaPanel(*transfer, mainWindow.get());
        panel->setFileDialog(&dialogs);
    }
    void cleanup() { mainWindow.reset(); }

    void groupRows_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("all registers") << 0 << 93 << "Pulse source"
                                       << "Open phase detect";
        QTest::newRow("registers 0-99") << 1 << 34 << "Pulse source"
                                        << "Microstep";
        QTest::newRow("registers 100-199") << 2 << 59 << "Index set time"
                                           << "Open phase detect";
    }
    void groupRows() {
        QFETCH(int, group);
        QFETCH(int, rows);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // From another group first, so that nothing of it may stay behind.
        selectGroup(group == 2 ? 0 : 2);
        selectGroup(group);
        QTableWidget* table = panel->table();
        QCOMPARE(panel->ParaGroup, group);
        QCOMPARE(table->rowCount(), rows);
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(table->item(0, kColName)->text(), first);
        QCOMPARE(table->item(rows - 1, kColName)->text(), last);
    }

    // A 32-bit value is one row standing for two registers.
    void wideRows() {
        panel->FillParaTable(0);
        QTableWidget* table = panel->table();
        int wide = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            int reg = table->item(row, kColRegister)->data(Qt::DisplayRole).toInt();
            QVERIFY2(ParamMap()[static_cast<std::size_t>(reg)].dataType != PARAM_32HI,
                     qPrintable(QString::number(reg)));
            if (ParamMap()[static_cast<std::size_t>(reg)].dataType != PARAM_32LO)
                continue;
            ++wide;
            QCOMPARE(table->item(row, kColMin)->data(Qt::DisplayRole).toLongLong(), qint64(-1073741824));
            QCOMPARE(table->item(row, kColMax)->data(Qt::DisplayRole).toLongLong(), qint64(1073741823));
        }
        QCOMPARE(wide, 17);  // "PP Pulse" and "Position table0" .. "Position table15"
        QCOMPARE(rowOfRegister(table, 74), -1);
    }

    void valueCells_data() {
        QTest::addColumn<Changes>("values");
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Home offset 65535") << Changes{{83, 65535}} << 83 << "-1";
        QTest::newRow("PP Pulse -1") << Changes{{73, 0xFFFF}, {74, 0xFFFF}} << 73 << "-1";
        QTest::newRow("PP Pulse 65536") << Changes{{73, 0}, {74, 1}} << 73 << "65536";
        QTest::newRow("Pulse mode 1") << Changes{{19, 1}} << 19 << "1-CW+CCW";
        QTest::newRow("Motion mode 1") << Changes{{84, 1}} << 84 << "1-Abs";
        QTest::newRow("App without label") << Changes{{20, 18}} << 20 << "18";
        QTest::newRow("Current table8 start-up") << Changes{} << 167 << "5600";
    }
    void valueCells() {
        QFETCH(Changes, values);
        QFETCH(int, reg);
        QFETCH(QString, shown);
        for (const auto& [r, word] : values)
            link->image().StoreRegValue(static_cast<std::size_t>(r), static_cast<uint16_t>(word));
        panel->FillParaTable(0);
        QCOMPARE(cellText(panel->table(), reg, kColValue), shown);
    }

    void accessColumn() {
        panel->FillParaTable(0);
        QTableWidget* table = panel->table();
        const QList<int> readOnly{93, 94, 121};
        for (int row = 0; row < table->rowCount(); ++row) {
            int reg = table->item(row, kColRegister)->data(Qt::DisplayRole).toInt();
            const bool ro = readOnly.contains(reg);
            QCOMPARE(table->item(row, kColAccess)->text(), ro ? QString("R") : QString("RW"));
            QCOMPARE(bool(table->item(row, kColValue)->flags() & Qt::ItemIsEditable), !ro);
            QVERIFY(!(table->item(row, kColAccess)->flags() & Qt::ItemIsEditable));
            QVERIFY(!(table->item(row, kColName)->flags() & Qt::ItemIsEditable));
        }
    }

    // The editor offers exactly what may be entered: the limits of the row,
    // or the register's labels.
    void editors_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("Home offset") << 83 << -32768 << 32767 << QStringList{};
        QTest::newRow("Filter time") << 28 << 1 << 512 << QStringList{};
        QTest::newRow("Position table3") << 131 << -1073741824 << 1073741823 << QStringList{};
        QTest::newRow("Pulse mode") << 19 << 0 << 0 << QStringList{"0-PUL+DIR", "1-CW+CCW"};
        QTest::newRow("Home mode") << 79 << 0 << 0 << QStringList{"0-Home to CW", "1-Home to CCW "};
        QTest::newRow("Motion mode") << 84 << 0 << 0 << QStringList{"0-Inc", "1-Abs"};
    }
    void editors() {
        QFETCH(int, reg);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QStringList, labels);
        panel->show();
        panel->FillParaTable(0);
        QTableWidget* table = panel->table();
        table->editItem(table->item(rowOfRegister(table, reg), kColValue));
        if (labels.isEmpty()) {
            auto* spin = table->findChild<QSpinBox*>("ParamNumberEditor");
            QVERIFY(spin);
            QCOMPARE(spin->minimum(), minimum);
            QCOMPARE(spin->maximum(), maximum);
        } else {
            auto* box = table->findChild<QComboBox*>("ParamLabelEditor");
            QVERIFY(box);
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, labels);
        }
    }

    // With the link closed an edit sends nothing and stores nothing; the
    // cell keeps what was entered.
    void editWithLinkClosed() {
        panel->show();
        panel->FillParaTable(0);
        QTableWidget* table = panel->table();
        QTableWidgetItem* cell = table->item(rowOfRegister(table, 83), kColValue);
        table->editItem(cell);
        auto* spin = table->findChild<QSpinBox*>("ParamNumberEditor");
        QVERIFY(spin);
        spin->selectAll();
        QTest::keyClicks(spin, "-2");
        QTest::keyClick(spin, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the editor through a queued call
        QCoreApplication::processEvents();  // and the commit queues the write
        QCOMPARE(cell->text(), QString("-2"));
        QCOMPARE(params->value(83), uint16_t(0));
        QCOMPARE(link->image().RegValue()[83], uint16_t(0));
        QVERIFY(console.lines.empty());
    }

    void buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("driveCommand");
        QTest::newRow("upload") << "ParaUpload"
                                << "Upload" << true;
        QTest::newRow("download") << "ParaDownload"
                                  << "Download" << true;
        QTest::newRow("save to driver") << "ParaSaveToDriver"
                                        << "Save to driver" << true;
        QTest::newRow("restore") << "ParaRestoreDefault"
                                 << "Restore to default" << true;
        QTest::newRow("save to disk") << "ParaSaveToDisk"
                                      << "Save to disk" << false;
        QTest::newRow("read from disk") << "ParaReadFromDisk"
                                        << "Read from disk" << false;
    }
    void buttons() {
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        QFETCH(bool, driveCommand);
        auto* button = panel->findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tooltip);
        panel->setDriveCommandsEnabled(false);
        QCOMPARE(button->isEnabled(), !driveCommand);
        panel->setDriveCommandsEnabled(true);
        QVERIFY(button->isEnabled());
    }

    void fileButtonsWithLinkClosed() {
        link->image().StoreRegValues(0, paramStartWords().data(), kParamCount);
        link->image().StoreRegValue(5, 10);
        link->image().StoreRegValue(7, 0x0D0A);
        // Loading before a file was chosen does nothing.
        control<QPushButton>(panel, "ParaReadFromDisk")->click();
        QCOMPARE(link->image().RegValue()[5], uint16_t(10));
        QCOMPARE(panel->loadPath(), QString());

        const QString saved = dir.filePath("panel.vdcfg");
        dialogs.answers = {saved, QString(), saved};
        control<QPushButton>(panel, "ParaSaveToDisk")->click();
        QCOMPARE(QFileInfo(saved).size(), qint64(403));          // words 5 and 7, and a 0x0A of the start values
        control<QPushButton>(panel, "ParaChooseFile")->click();  // cancelled
        QCOMPARE(panel->loadPath(), QString());
        control<QPushButton>(panel, "ParaChooseFile")->click();
        QCOMPARE(panel->loadPath(), saved);
        QCOMPARE(control<QLineEdit>(panel, "ParaLoadPath")->text(), saved);
        QCOMPARE(dialogs.asked, (QStringList{"save: Save parameters to disk", "open: Read parameters from disk",
                                             "open: Read parameters from disk"}));

        // The link is closed: the file goes into the image, which the table shows, and nothing is sent.
        fillRegValue(link->image(), 0);
        control<QPushButton>(panel, "ParaReadFromDisk")->click();
        QCOMPARE(link->image().RegValue()[5], uint16_t(10));
        QCOMPARE(link->image().RegValue()[7], uint16_t(0x0D0A));
        QCOMPARE(params->value(5), uint16_t(10));
        QVERIFY(console.lines.empty());
    }

    // A save that cannot be made says so and leaves nothing behind.
    void failedSaveIsReported() {
        const QString path = dir.filePath("missing/folder.vdcfg");
        dialogs.answers = {path};
        control<QPushButton>(panel, "ParaSaveToDisk")->click();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(console.lines.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(console.newest()).startsWith("Save to disk fail! "), console.newest().c_str());
    }

    void comparisonRows() {
        QTableWidget* table = com()->table();
        QCOMPARE(table->rowCount(), 93);
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(table->item(0, kComName)->text(), QString("Pulse source"));
        QCOMPARE(cellText(table, 160, kComFile1), QString("1400"));  // start-up values
        QCOMPARE(cellText(table, 84, kComSecond), QString("0-INC"));
    }

    void comparison_data() {
        QTest::addColumn<Changes>("second");   // File 2 = File 1 with these changes
        QTest::addColumn<QList<int>>("regs");  // registers of the rows marked
        QTest::newRow("identical") << Changes{} << QList<int>{};
        QTest::newRow("hidden ALM code only") << Changes{{0, 3}} << QList<int>{};
        QTest::newRow("high word of Position table5") << Changes{{136, 1}} << QList<int>{135};
        QTest::newRow("Motor type") << Changes{{21, 1}} << QList<int>{21};
        QTest::newRow("three") << Changes{{26, 60}, {96, 400}, {160, 1500}} << QList<int>{26, 96, 160};
    }
    void comparison() {
        QFETCH(Changes, second);
        QFETCH(QList<int>, regs);
        const ParamWords a = wordsWith({});
        compareSets(a, wordsWith(second, a));
        QTableWidget* table = com()->table();
        QCOMPARE(table->horizontalHeaderItem(kComSecond)->text(), QString("Parameters file 2"));
        QCOMPARE(control<QLineEdit>(com(), "DiffCountDisplay")->text(), QString::number(regs.size()));
        QCOMPARE(control<QLineEdit>(com(), "DiffIndexDisplay")->text(), QString("0"));
        for (int row = 0; row < table->rowCount(); ++row) {
            const bool marked = regs.contains(table->item(row, kComRegister)->data(Qt::DisplayRole).toInt());
            for (int column = 0; column < kComColumns; ++column)
                QCOMPARE(rowColour(row, column), marked ? kYellow : kWhite);
        }
        QCOMPARE(selectedRows(), regs.isEmpty() ? QList<int>{} : QList<int>{rowOfRegister(table, regs.first())});
    }

    void labelsSideBySide() {
        compareSets(wordsWith({{21, 0}, {84, 1}}), wordsWith({{21, 1}, {84, 1}}));
        QTableWidget* table = com()->table();
        QCOMPARE(cellText(table, 21, kComFile1), QString("0-Two phase"));
        QCOMPARE(cellText(table, 21, kComSecond), QString("1-Three phase"));
        QCOMPARE(cellText(table, 84, kComFile1), QString("1-ABS"));
        QCOMPARE(cellText(table, 83, kComFile1), QString("0"));
    }

    // A second comparison first takes back the old markings.
    void markingsCleared() {
        const ParamWords a = wordsWith({});
        compareSets(a, wordsWith({{21, 1}, {160, 1}}, a));
        QCOMPARE(com()->comparison().DiffCount(), 2);
        compareSets(a, wordsWith({{26, 70}}, a));
        QTableWidget* table = com()->table();
        QCOMPARE(rowColour(rowOfRegister(table, 21), kComName), kWhite);
        QCOMPARE(rowColour(rowOfRegister(table, 160), kComMax), kWhite);
        QCOMPARE(rowColour(rowOfRegister(table, 26), kComRegister), kYellow);
        QCOMPARE(control<QLineEdit>(com(), "DiffCountDisplay")->text(), QString("1"));
    }

    void stepping() {
        const ParamWords a = wordsWith({});
        compareSets(a, wordsWith({{26, 60}, {96, 400}, {160, 1500}}, a));
        QTableWidget* table = com()->table();
        auto* next = control<QPushButton>(com(), "NextDiff");
        auto* previous = control<QPushButton>(com(), "PrevDiff");
        auto* index = control<QLineEdit>(com(), "DiffIndexDisplay");
        previous->click();  // 0 -> 2
        QCOMPARE(index->text(), QString("2"));
        QCOMPARE(selectedRows(), QList<int>{rowOfRegister(table, 160)});
        next->click();  // 2 -> 0
        QCOMPARE(index->text(), QString("0"));
        QCOMPARE(selectedRows(), QList<int>{rowOfRegister(table, 26)});
        next->click();
        QCOMPARE(index->text(), QString("1"));
        QCOMPARE(selectedRows(), QList<int>{rowOfRegister(table, 96)});

        // Without differences the buttons do nothing.
        compareSets(a, a);
        next->click();
        previous->click();
        QCOMPARE(index->text(), QString("0"));
        QCOMPARE(selectedRows(), QList<int>{});
    }

    void againstImage() {
        const ParamWords a = wordsWith({});
        compareSets(a, a);
        link->image().StoreRegValues(0, a.data(), a.size());
        link->image().StoreRegValue(83, 65534);  // "Home offset" -2
        link->image().StoreRegValue(1, 9);       // hidden
        com()->setPaComSource(1);
        QCOMPARE(com()->PaComSource(), 1);
        control<QPushButton>(com(), "CompPA")->click();
        QTableWidget* table = com()->table();
        QCOMPARE(table->horizontalHeaderItem(kComSecond)->text(), QString("Drver value"));
        QCOMPARE(cellText(table, 83, kComSecond), QString("-2"));
        QCOMPARE(com()->comparison().DiffRow, std::vector<int>{rowOfRegister(table, 83) + 1});

        com()->setPaComSource(0);
        control<QPushButton>(com(), "CompPA")->click();
        QCOMPARE(table->horizontalHeaderItem(kComSecond)->text(), QString("Parameters file 2"));
        QCOMPARE(com()->comparison().DiffCount(), 0);
    }

    // Without a file the words are zero; a file that cannot be read or a
    // cancelled dialog changes nothing.
    void fileSlots() {
        auto* path1 = control<QLineEdit>(com(), "File1Path");
        dialogs.answers = {QString(), dir.filePath("gone.vdcfg")};
        control<QPushButton>(com(), "F1Select")->click();
        control<QPushButton>(com(), "F1Select")->click();
        QCOMPARE(path1->text(), QString());
        QCOMPARE(com()->comparison().File1Value, ParamWords{});
        QCOMPARE(dialogs.asked, (QStringList{"open: File 1", "open: File 1"}));

        const QString good = writeSet(dir, "good.vdcfg", wordsWith({{60, 7}}));
        dialogs.answers = {good, dir.filePath("gone.vdcfg")};
        control<QPushButton>(com(), "F1Select")->click();
        control<QPushButton>(com(), "F1Select")->click();
        QCOMPARE(path1->text(), good);
        QCOMPARE(com()->comparison().File1Value[60], uint16_t(7));

        // File 2 was never chosen: all zero, so every row with a non-zero word differs.
        control<QPushButton>(com(), "CompPA")->click();
        int nonZero = 0;
        for (int reg : ParamRows(0, 200)) {
            const ParamWords& w = com()->comparison().File1Value;
            nonZero += w[static_cast<std::size_t>(reg)] != 0 ||
                       (ParamMap()[static_cast<std::size_t>(reg)].dataType == PARAM_32LO &&
                        w[static_cast<std::size_t>(reg) + 1]);
        }
        QVERIFY(nonZero > 0);
        QCOMPARE(com()->comparison().DiffCount(), nonZero);
    }
};

QTEST_MAIN(ParamWindowsTest)
#include "test_param_windows.moc"
