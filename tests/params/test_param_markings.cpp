// The parameter window's "changed from default" markings against
// dravolt-sim: a value cell is bold, with the default in its tooltip, exactly
// while the parameter differs from its default, through an upload, edits, a
// file loaded and a restore of the defaults.

#include "tests/support/PreviewAnswer.h"
#include "TransferLink.h"
#include "configurator/params/ParaPanel.h"
#include "core/params/ParamFile.h"

#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;
using Regs = QList<int>;

class ParamMarkings : public QObject {
    Q_OBJECT
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<paramtest::TransferLink> link;
    std::unique_ptr<ParaPanel> panel;

    QTableWidget* table() const { return panel->table(); }
    QTableWidgetItem* valueCell(int reg) const {
        for (int row = 0; row < table()->rowCount(); ++row)
            if (table()->item(row, kColRegister)->data(Qt::DisplayRole).toInt() == reg)
                return table()->item(row, kColValue);
        return nullptr;
    }
    // Registers of the rows shown in bold.
    Regs boldRows() const {
        Regs regs;
        for (int row = 0; row < table()->rowCount(); ++row)
            if (table()->item(row, kColValue)->font().bold())
                regs << table()->item(row, kColRegister)->data(Qt::DisplayRole).toInt();
        return regs;
    }
    // Types a number into a value cell and commits it, as the user does.
    void edit(int reg, const QString& typed) {
        table()->editItem(valueCell(reg));
        auto* spin = table()->findChild<QSpinBox*>("ParamNumberEditor");
        QVERIFY(spin);
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the editor through a queued call
        QCoreApplication::processEvents();  // and the commit queues the write, which runs here
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
    }

private slots:
    void init() {
        sim = std::make_unique<SimProcess>(QStringList{"--noise", "0"});
        QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        link = std::make_unique<paramtest::TransferLink>();
        QVERIFY2(link->open(sim->device()), link->error.c_str());
        panel = std::make_unique<ParaPanel>(link->transfer);
        panel->show();
        panel->ReadAllReg();
        QCOMPARE(table()->rowCount(), 93);
    }
    void cleanup() {
        panel.reset();
        link.reset();
        sim.reset();
    }

    void followEditsLoadsAndRestore() {
        // The drive starts with the map's initial values; three of the
        // parameters with rows differ from their defaults, and the drive's
        // identity is not the map's.
        const Regs atStart{17, 20, 60, 61, 62, 66, 93, 94};
        QCOMPARE(boldRows(), atStart);
        QCOMPARE(valueCell(17)->toolTip(), QString("默认值：1-External Pulse command"));
        QCOMPARE(valueCell(26)->toolTip(), QString("默认值：50"));
        QCOMPARE(valueCell(73)->toolTip(), QString("默认值：0"));

        // An edit away from the default and back.
        edit(26, "60");
        QCOMPARE(sim->get(26), 60);
        QCOMPARE(boldRows(), (Regs{17, 20, 26, 60, 61, 62, 66, 93, 94}));
        edit(26, "50");
        QCOMPARE(boldRows(), atStart);
        // A 32-bit row: only its high word differs.
        edit(73, "65536");
        QCOMPARE(sim->get(74), 1);
        QVERIFY(valueCell(73)->font().bold());
        // A failed write changes nothing: the drive keeps its value.
        QCOMPARE(sim->command("fault no-reply"), QString("ok"));
        edit(27, "600");
        QVERIFY(!valueCell(27)->font().bold());
        QCOMPARE(sim->command("fault none"), QString("ok"));

        // A file loaded from disk (and downloaded): the cells and markings follow.
        QTemporaryDir dir;
        ParamWords words = ParamTableWords(link->table);
        words[28] = 200;
        words[73] = 0;
        words[74] = 0;
        const std::string file = dir.filePath("set.vdcfg").toStdString();
        QVERIFY(WriteParamFile(file, words.data()).ok);
        PreviewAnswer preview;
        preview.arm(true);
        QVERIFY(link->transfer.loadFromDisk(file));
        preview.stop();
        QVERIFY(preview.shown);
        QCOMPARE(valueCell(28)->text(), QString("200"));
        QVERIFY(valueCell(28)->font().bold());
        QVERIFY(!valueCell(73)->font().bold());

        // Restore to default: read back, only the identity differs.
        QCOMPARE(link->transfer.EEPROM_CB(DriveCommand::RestoreToDefault), TransferResult::Done);
        QCOMPARE(sim->get(28), 128);
        QCOMPARE(boldRows(), (Regs{93, 94}));
    }
};

QTEST_MAIN(ParamMarkings)
#include "test_param_markings.moc"
