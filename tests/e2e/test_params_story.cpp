// The parameter story end to end, on dravolt-sim: read all parameters, edit
// "Home offset" to -2, save the set to a file, change the drive, load the
// file back, and compare the file with the drive: no difference. Once in the
// configurator's windows, once with the command-line tool.

#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "tests/params/ScriptedFileDialog.h"
#include "tests/support/CliRun.h"
#include "tests/support/PreviewAnswer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/ParamTableRows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;

class ParamsStory : public QObject {
    Q_OBJECT
private slots:
    void inTheWindows() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        qputenv("DRAVOLT_COM250", sim.device().c_str());
        Configurator::Options options;
        options.workDir = dir.path();
        options.messagePopup = [](const QString& title, const QString& text) {
            QFAIL(qPrintable(title + ": " + text));
        };
        Configurator app(options);
        QVERIFY(app.start());
        auto* para = app.window<ParaPanel>();
        QVERIFY(para);
        ScriptedFileDialog dialogs;
        para->setFileDialog(&dialogs);

        // Connect to the drive.
        app.window<CommSetupWindow>()->setPortNumber(250);
        QTest::mouseClick(app.window<CommSetupWindow>()->ui.connect, Qt::LeftButton);
        QCOMPARE(app.master().ComIsOpen(), 1);

        // Read all parameters: the main window's "Parameters setup" button.
        QTest::mouseClick(app.mainWindow()->ui.ParaButton, Qt::LeftButton);
        QVERIFY(para->isVisible());
        QTableWidget* table = para->table();
        QCOMPARE(table->rowCount(), 93);
        const int homeOffset = rowOfRegister(table, 83);
        QCOMPARE(table->item(homeOffset, kColValue)->text(), QString("0"));

        // Edit "Home offset" to -2.
        table->editItem(table->item(homeOffset, kColValue));
        auto* spin = table->findChild<QSpinBox*>("ParamNumberEditor");
        QVERIFY(spin);
        spin->selectAll();
        QTest::keyClicks(spin, "-2");
        QTest::keyClick(spin, Qt::Key_Return);
        // The view commits the editor through a queued call, and the commit
        // queues the write.
        QTRY_COMPARE_WITH_TIMEOUT(app.paramTable().value(83), uint16_t(65534), 60000);
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(app.paramTable().value(83), uint16_t(65534));

        // Save the set to a file.
        const QString file = dir.filePath("story.vdcfg");
        dialogs.answers = {file, file, file};
        QTest::mouseClick(control<QPushButton>(para, "ParaSaveToDisk"), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(file));

        // Something else changes the drive.
        QCOMPARE(sim.command("set 83 5"), QString("ok"));
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        QCOMPARE(sim.command("set 132 9"), QString("ok"));

        // Load the file back: choose it, then read it from disk (downloads it).
        QTest::mouseClick(control<QPushButton>(para, "ParaChooseFile"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(para, "ParaLoadPath")->text(), file);
        PreviewAnswer preview;
        preview.arm(true);
        QTest::mouseClick(control<QPushButton>(para, "ParaReadFromDisk"), Qt::LeftButton);
        preview.stop();
        QCOMPARE(preview.rows, (QStringList{"26 Idle current 77 -> 50 (ok)", "83 Home offset 5 -> -2 (ok)",
                                            "131 Position table3 589824 -> 0 (ok)"}));
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(sim.get(26), 50);
        QCOMPARE(sim.get(132), 0);

        // Read the drive again and compare the file with it.
        QTest::mouseClick(control<QPushButton>(para, "ParaUpload"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(para, "ParaCompare"), Qt::LeftButton);
        PaComPanel* com = para->paComPanel();
        QVERIFY(com->isVisible());
        QTest::mouseClick(control<QPushButton>(com, "F1Select"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(com, "File1Path")->text(), file);
        control<QRadioButton>(com, "SourceDrive")->click();
        QTest::mouseClick(control<QPushButton>(com, "CompPA"), Qt::LeftButton);
        QCOMPARE(com->table()->horizontalHeaderItem(kComSecond)->text(), QString("Drver value"));
        QCOMPARE(control<QLineEdit>(com, "DiffCountDisplay")->text(), QString("0"));
        QCOMPARE(com->table()->item(rowOfRegister(com->table(), 83), kComSecond)->text(), QString("-2"));

        // The comparison does see a change of the drive: it reads the drive itself.
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        QTest::mouseClick(control<QPushButton>(com, "CompPA"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(com, "DiffCountDisplay")->text(), QString("1"));
        QCOMPARE(com->table()->item(rowOfRegister(com->table(), 26), kComSecond)->text(), QString("77"));
        QCOMPARE(dialogs.asked,
                 (QStringList{"save: Save parameters to disk", "open: Read parameters from disk", "open: File 1"}));
        qunsetenv("DRAVOLT_COM250");
    }

    void onTheCommandLine() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString port = sim.deviceName();
        const QString file = dir.filePath("story.vdcfg");
        QCOMPARE(runDravolt({"--port", port, "params", "get"}).exitCode, 0);
        QCOMPARE(runDravolt({"--port", port, "write", "83", "-2"}).exitCode, 0);
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(runDravolt({"--port", port, "params", "get", "-o", file}).exitCode, 0);

        QCOMPARE(sim.command("set 83 5"), QString("ok"));
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        QCOMPARE(runDravolt({"--port", port, "params", "diff", file, "--drive"}).exitCode, 1);

        CliResult put = runDravolt({"--port", port, "params", "put", file});
        QVERIFY2(put.exitCode == 0, qPrintable(put.err));
        QCOMPARE(sim.get(83), 65534);
        CliResult diff = runDravolt({"--port", port, "params", "diff", file, "--drive"});
        QVERIFY2(diff.exitCode == 0, qPrintable(diff.err));
    }
};

QTEST_MAIN(ParamsStory)
#include "test_params_story.moc"
