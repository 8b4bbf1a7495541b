// What the command line says when it cannot go on: the thing by its full path
// and the next step; and --help laid out for the width it is read at.

#include "tests/bsl/HexText.h"
#include "tests/support/CliRun.h"
#include "tests/support/PtyRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

// Runs the built command lines as child processes and judges what they print. Qt Test pairs each
// slot with the _data table of the same name, so a new case is usually one more row. The failure
// rows each get a fresh folder and check the exit code, the error text and that the folder is left
// as it was. The help rows measure line lengths, read through a pipe or a pseudo-terminal. Rows
// share no state.
class CliMessages : public QObject {
    Q_OBJECT

private slots:
    void failureNamesThingAndNextStep_data() {
        QTest::addColumn<QStringList>("arguments");  // run in an empty folder WORK, which holds fw.hex
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("thing");
        QTest::addColumn<QStringList>("nextStep");
        QTest::newRow("flash, firmware missing")
            << QStringList{"--port", "/dev/null", "flash", "missing.hex"} << 4
            << "cannot open the firmware file 'WORK/missing.hex': there is no such file"
            << QStringList{"check the file's name and folder"};
        QTest::newRow("flash, firmware is a folder")
            << QStringList{"--port", "/dev/null", "flash", "folder.hex"} << 4
            << "cannot open the firmware file 'WORK/folder.hex': it is a folder, not a file"
            << QStringList{"check the file's name and folder"};
        QTest::newRow("flash, no loader in the working folder")
            << QStringList{"--port", "/dev/null", "flash", "fw.hex"} << 4
            << "cannot open the loader file 'WORK/XMC1300/XMC1x_ASCLoader.hex': there is no such file"
            << QStringList{"put the loader there, or name it with --loader FILE"};
        QTest::newRow("records, none written yet")
            << QStringList{"records"} << 4 << "WORK/dravolt-records.sqlite: no records file here"
            << QStringList{"no station has written records there yet", "--records FILE|URL"};
        QTest::newRow("records waiting, none written yet")
            << QStringList{"records", "--waiting"} << 4 << "WORK/dravolt-records.sqlite: no records file here"
            << QStringList{"no station has written records there yet", "--records FILE|URL"};
    }
    void failureNamesThingAndNextStep() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, thing);
        QFETCH(QStringList, nextStep);
        QTemporaryDir work;
        // A folder whose name ends like a firmware file: it exists, so the row for it must get a
        // different reason than the missing file does.
        QVERIFY(work.isValid() && QDir(work.path()).mkdir("folder.hex"));
        hextext::Memory memory;
        long upper = -1;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // fw.hex before the command starts.
        std::ofstream(work.filePath("fw.hex").toStdString())
            << hextext::join(hextext::dataRun(0x10001000, 64, memory, upper)) + hextext::endOfFile() + "\n";
        const CliResult run = runDravolt(arguments, {}, QProcessEnvironment::systemEnvironment(), work.path());
        QCOMPARE(run.exitCode, exitCode);
        // The table is filled before the folder exists, so its rows hold the mark WORK and the
        // real path goes in here.
        thing.replace("WORK", work.path());
        QVERIFY2(run.err.contains(thing), qPrintable(run.err));
        for (const QString& words : nextStep)
            QVERIFY2(run.err.contains(words), qPrintable(run.err));
        // QDir sorts by name, so the expected list must be in that order. A records database made
        // by a mere query would show up as a third entry.
        QCOMPARE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{"folder.hex", "fw.hex"}));  // nothing made
    }

    // A pipe gets 80 columns; a terminal its own width.
    void helpFitsItsWidth_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("columns");  // 0: a pipe
        for (const char* program : {"dravolt", "relodex"})
            for (int columns : {0, 60, 100, 160})
                QTest::addRow("%s, %d columns", program, columns) << QString(program) << columns;
    }
    void helpFitsItsWidth() {
        QFETCH(QString, program);
        QFETCH(int, columns);
        // The command line is the one under test (DRAVOLT_CLI); relodex is the built one.
        const bool cli = program == "dravolt";
        const QString relodex = QStringLiteral(DRAVOLT_RUN_DIR "/relodex");
        QString text;
        if (columns == 0 && cli) {
            const CliResult run = runDravolt({"--help"});
            QCOMPARE(run.exitCode, 0);
            text = run.out.join('\n');
        } else if (columns == 0) {
            QProcess help;
            help.start(relodex, {"--help"});
            QVERIFY(help.waitForFinished());
            QCOMPARE(help.exitCode(), 0);
            text = QString::fromUtf8(help.readAllStandardOutput());
        } else {
            // The widths in the table, 160 at most, fit an unsigned short, so the cast loses
            // nothing.
            const auto width = static_cast<unsigned short>(columns);
            text = cli ? runDravoltOnPty({"--help"}, width) : runOnPty(relodex, {"--help"}, width);
        }
        const int width = columns == 0 ? 80 : columns;
        int longest = 0;
        const QStringList lines = text.split('\n');
        for (const QString& line : lines) {
            // An empty output would pass this loop, since splitting it gives one empty line; the
            // line count checked below rules that out.
            QVERIFY2(line.size() <= width, qPrintable(line));
            longest = std::max(longest, int(line.size()));
        }
        QVERIFY2(lines.size() > 10 && text.contains("--help"), qPrintable(text));
        // The lines fill the width they are given, not a fixed one.
        QVERIFY2(longest > width - 15, qPrintable(QString::number(longest)));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included below, after the class.
QTEST_GUILESS_MAIN(CliMessages)
#include "test_cli_messages.moc"
