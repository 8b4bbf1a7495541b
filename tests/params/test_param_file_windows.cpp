// Parameter files through the parameter and comparison windows, by clicks,
// against dravolt-sim: a file that is no parameter set is refused and the
// drive hears no write; a download from a file is previewed with the values
// read fresh from the drive; the comparison reads the drive first, and says
// so when it cannot.

#include "tests/support/PreviewAnswer.h"
#include "ScriptedFileDialog.h"
#include "TransferLink.h"
#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "tests/support/BadParamFiles.h"
#include "tests/support/CliRun.h"
#include "tests/support/ParamTableRows.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;

class ParamFileWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray toolCsv;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<paramtest::TransferLink> link;
    std::unique_ptr<ParaPanel> panel;
    ScriptedFileDialog dialogs;
    PreviewAnswer preview;

    PaComPanel* com() { return panel->paComPanel(); }
    QString save(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }
    // "Choose file..." then "Read from disk", the preview answered.
    void readFromDisk(const QString& path, bool accept, bool force = false) {
        dialogs.answers = {path};
        control<QPushButton>(panel.get(), "ParaChooseFile")->click();
        preview.arm(accept, force);
        control<QPushButton>(panel.get(), "ParaReadFromDisk")->click();
        preview.stop();
    }
    int writes() const { return link->requests().filter("TX:01 06").size(); }
    QString note() { return control<QLabel>(com(), "PaComNote")->text(); }
    QString driveCell(int reg) { return com()->table()->item(rowOfRegister(com()->table(), reg), kComSecond)->text(); }

private slots:
    void initTestCase() {
        const QString start = save("start.vdcfg", badfiles::stored(paramStartWords()));
        CliResult csv = runDravolt({"params", "show", start, "--format", "csv"});
        QCOMPARE(csv.exitCode, 0);
        toolCsv = csv.out.join('\n').toUtf8() + '\n';
    }
    void init() {
        sim = std::make_unique<SimProcess>(QStringList{"--noise", "0"});
        QVERIFY2(sim->isReady(), qPrintable(sim->errorText()));
        link = std::make_unique<paramtest::TransferLink>();
        QVERIFY2(link->open(sim->device()), link->error.c_str());
        panel = std::make_unique<ParaPanel>(link->transfer);
        panel->setFileDialog(&dialogs);
        panel->show();
        link->console.lines.clear();
    }
    void cleanup() {
        panel.reset();
        link.reset();
        sim.reset();
    }

    // "Read from disk" shows the refusal and writes nothing; a value out of
    // range is shown marked in the preview, whose OK waits for the tick.
    void badFilesRefused_data() { badfiles::addRows(toolCsv); }
    void badFilesRefused() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString path = save(file, bytes);
        QVERIFY(!path.isEmpty());
        readFromDisk(path, true);  // OK, were it there to click
        QCOMPARE(writes(), 0);
        QCOMPARE(sim->get(17), 0);
        if (says.startsWith(" holds")) {
            QVERIFY(preview.shown);
            QVERIFY(!preview.okAtFirst);
            QCOMPARE(preview.rows, QStringList{"17 Pulse source 0-Inner Pulse command -> 11374 (out of range) marked"});
            QVERIFY2(link->messages().contains("Read from disk cancelled: nothing was sent."),
                     qPrintable(link->messages().join('\n')));
        } else {
            QVERIFY(!preview.shown);
            QVERIFY(link->requests().isEmpty());  // not even the read before a download
            QVERIFY2(link->messages().join('\n').contains("Load from disk fail! " + path + says),
                     qPrintable(link->messages().join('\n')));
        }
        // The comparison's slot keeps what it had, and says why.
        dialogs.answers = {path};
        control<QPushButton>(com(), "F1Select")->click();
        QVERIFY2(note().contains(path + says), qPrintable(note()));
        QCOMPARE(control<QLineEdit>(com(), "File1Path")->text(), says.startsWith(" holds") ? path : QString());
    }

    // The preview lists the drive's values read just now, not the window's;
    // Cancel sends nothing, OK downloads.
    void previewShowsFreshValues() {
        panel->ReadAllReg();
        QCOMPARE(sim->command("set 27 600"), QString("ok"));  // changed behind the window
        ParamWords words = paramStartWords();
        words[21] = 1;
        words[26] = 60;
        const QString path = save("changes.vdcfg", badfiles::stored(words));
        link->console.lines.clear();
        readFromDisk(path, false);
        QVERIFY(preview.shown);
        QCOMPARE(preview.rows, (QStringList{"21 Motor type 0-Two phase -> 1-Three phase (ok)",
                                            "26 Idle current 50 -> 60 (ok)", "27 Idle time 600 -> 500 (ok)"}));
        QVERIFY2(preview.summary.contains("changes.vdcfg changes 3 register"), qPrintable(preview.summary));
        QVERIFY(preview.okAtFirst);
        QCOMPARE(writes(), 0);
        QCOMPARE(sim->get(26), 50);

        readFromDisk(path, true);
        QCOMPARE(sim->get(21), 1);
        QCOMPARE(sim->get(26), 60);
        QCOMPARE(sim->get(27), 500);
        readFromDisk(path, false);
        QVERIFY(preview.rows.isEmpty());
        QVERIFY2(preview.summary.contains("already holds"), qPrintable(preview.summary));
    }

    // Values outside their ranges go only after the tick.
    void outOfRangeSentAfterTick() {
        ParamWords words = paramStartWords();
        words[72] = 3500;
        readFromDisk(save("fast.vdcfg", badfiles::stored(words)), true, true);
        QVERIFY(!preview.okAtFirst);
        QCOMPARE(preview.rows, QStringList{"72 PP Speed 0 -> 3500 (out of range) marked"});
        QCOMPARE(sim->get(72), 3500);
    }

    // The tool's own CSV loads through "Read from disk".
    void toolCsvLoads() {
        QByteArray csv = toolCsv;
        csv.replace("26,Idle current,50,", "26,Idle current,70,");
        readFromDisk(save("line-a.csv", csv), true);
        QCOMPARE(preview.rows, QStringList{"26 Idle current 50 -> 70 (ok)"});
        QCOMPARE(sim->get(26), 70);
    }

    // "Compare" with the drive reads it first; with the link closed it says
    // when the values it compares against were read.
    void compareReadsTheDrive() {
        dialogs.answers = {save("start.vdcfg", badfiles::stored(paramStartWords()))};
        control<QPushButton>(com(), "F1Select")->click();
        control<QRadioButton>(com(), "SourceDrive")->setChecked(true);
        control<QPushButton>(com(), "CompPA")->click();
        QVERIFY2(note().isEmpty(), qPrintable(note()));  // the link is open: the drive was read
        QCOMPARE(driveCell(26), QString("50"));
        QCOMPARE(sim->command("set 26 77"), QString("ok"));
        control<QPushButton>(com(), "CompPA")->click();
        QCOMPARE(driveCell(26), QString("77"));
        QCOMPARE(control<QLineEdit>(com(), "DiffCountDisplay")->text(), QString("3"));  // 26, and the identity 93, 94
        const std::optional<std::time_t> readAt = link->transfer.lastReadTime();
        QVERIFY(readAt);

        link->master.closeLink();
        QCOMPARE(sim->command("set 26 88"), QString("ok"));
        control<QPushButton>(com(), "CompPA")->click();
        QCOMPARE(note(), QString::fromStdString(DriveNotReadText(readAt)));
        QVERIFY(note().startsWith("the drive was not read: comparing against the values read at "));
        QCOMPARE(driveCell(26), QString("77"));
        QVERIFY(link->messages().contains(note()));
    }

    void compareWithNothingRead() {
        link->master.closeLink();
        control<QRadioButton>(com(), "SourceDrive")->setChecked(true);
        control<QPushButton>(com(), "CompPA")->click();
        QCOMPARE(note(), QString("the drive was not read: comparing against values never read from the drive"));
    }
};

QTEST_MAIN(ParamFileWindows)
#include "test_param_file_windows.moc"
