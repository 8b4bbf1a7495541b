// dravolt params get/put/show/diff, save-eeprom and restore-defaults against
// dravolt-sim: rows as the parameter table shows them, files, exit codes.

#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "tests/support/CliRun.h"
#include "tests/support/ImageFill.h"
#include "tests/support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

using namespace dravolt;

namespace {
// Drives the dravolt command line end to end and checks it from two sides: exit code and output of
// the child process, and register contents in the simulator. A typical slot starts its own
// SimProcess, sets registers with command, runs dravolt on its device name, then reads registers
// with get or loads the written file with ReadParamFile. Slots with a _data table run once per
// row, each row with a new simulator where one is used. The files, apart from those of fileNames,
// go to one temporary folder that lasts as long as the test object.
QString describe(const CliResult& run) { return QString("exit %1, stderr: %2").arg(run.exitCode).arg(run.err); }

ParamWords startWords() { return paramStartWords(); }

// Gives an empty path when the write fails. The callers pass the result on unchecked, so such a
// failure shows up in the run of the command.
QString save(const QTemporaryDir& dir, const QString& name, const ParamWords& words) {
    const QString path = dir.filePath(name);
    return WriteParamFile(path.toStdString(), words.data()).ok ? path : QString();
}

// The JSON rows of a run, keyed by address.
QMap<int, QJsonObject> jsonRows(const CliResult& run) {
    QMap<int, QJsonObject> rows;
    // Output that is not JSON gives a null document, whose array is empty. A test that expects no
    // rows must therefore check the exit code as well, or a broken output would look like an empty
    // diff.
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.join('\n').toUtf8());
    // Two rows with one address would fall together, the later one winning, so the number of keys
    // also shows that addresses are not repeated.
    for (const QJsonValue& v : doc.array())
        rows[v.toObject()["address"].toInt()] = v.toObject();
    return rows;
}
}  // namespace

// Qt Test runs the slots on one object, so a file from one row is still there for the next. A test
// that checks that no file was written needs a name no earlier row wrote, or must remove the file
// first.
class CliParamsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Values decoded as the parameter table shows them, in every format.
    void getDecodes() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // Registers hold raw 16-bit words: 65534 is -2 as a signed word, and 65535 in both 131 and
        // 132 is -1 as a 32-bit value. The low word comes first, so 0 in 73 and 1 in 74 make 1 *
        // 65536 + 0 = 65536.
        for (const char* line : {"set 83 65534", "set 131 65535", "set 132 65535", "set 73 0", "set 74 1", "set 20 16",
                                 "set 79 1", "set 84 1"})
            QCOMPARE(sim.command(line), QString("ok"));

        CliResult json = runDravolt({"--port", "PORT", "params", "get", "--format", "json"}, sim.deviceName());
        QVERIFY2(json.exitCode == 0, qPrintable(describe(json)));
        const auto rows = jsonRows(json);
        // Fewer rows than the 200 registers: a 32-bit value takes two registers but one row, and
        // some registers have no row.
        QCOMPARE(rows.size(), 93);
        QCOMPARE(rows[83]["value"].toInt(), -2);
        QCOMPARE(rows[83]["min"].toInt(), -32768);
        QCOMPARE(rows[131]["value"].toInt(), -1);
        // The range of this row is -2^30 to 2^30 - 1, narrower than the 32 bits its two registers
        // could hold.
        QCOMPARE(rows[131]["min"].toInt(), -1073741824);
        QCOMPARE(rows[131]["max"].toInt(), 1073741823);
        QCOMPARE(rows[73]["value"].toInt(), 65536);
        // 74 is the high word of the row at 73, so it must not appear again as a row of its own.
        QVERIFY(!rows.contains(74));
        QVERIFY(!rows.contains(0));
        QCOMPARE(rows[20]["value"].toString(), QString("16-USER 10"));
        QCOMPARE(rows[79]["value"].toString(), QString("1-Home to CCW "));
        QCOMPARE(rows[84]["value"].toString(), QString("1-Abs"));
        QCOMPARE(rows[94]["value"].toInt(), 104);
        QCOMPARE(rows[94]["access"].toString(), QString("R"));
        QCOMPARE(rows[27]["access"].toString(), QString("RW"));
        QCOMPARE(rows[160]["default"].toInt(), 1400);
        QCOMPARE(rows[160]["unit"].toString(), QString("mA"));
        QCOMPARE(rows[17]["name"].toString(), QString("Pulse source"));

        CliResult csv = runDravolt({"--port", "PORT", "params", "get", "--format", "csv"}, sim.deviceName());
        QVERIFY2(csv.exitCode == 0, qPrintable(describe(csv)));
        // The 93 rows and the header line.
        QCOMPARE(csv.out.size(), 94);
        QCOMPARE(csv.out[0], QString("address,name,value,default,unit,min,max,access"));
        QVERIFY(csv.out.contains("83,Home offset,-2,0,Pulse,-32768,32767,RW"));
        // The label ends in a blank, which has to survive, and the quotes keep it visible. The
        // value is shown with its label while the default stays a bare number.
        QVERIFY(csv.out.contains("79,Home mode,\"1-Home to CCW \",0,\"'---\",0,65535,RW"));

        CliResult table = runDravolt({"--port", "PORT", "params", "get"}, sim.deviceName());
        QVERIFY2(table.exitCode == 0, qPrintable(describe(table)));
        QCOMPARE(table.out.size(), 94);
        QVERIFY(table.out[0].startsWith("address"));
        // Column widths are left open by matching runs of white space, while the anchors make sure
        // that nothing else stands on the line.
        QVERIFY(
            table.out.filter(QRegularExpression("^\\s+83\\s+Home offset\\s+-2\\s+0\\s+Pulse\\s+-32768\\s+32767\\s+RW$"))
                .size() == 1);
    }

    // -o writes the drive's 200 words as a parameter file and prints nothing.
    void getToFile() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(sim.command("set 83 65534"), QString("ok"));
        QCOMPARE(sim.command("set 27 10"), QString("ok"));  // a data byte 0x0A
        const QString path = dir.filePath("got.vdcfg");
        CliResult run = runDravolt({"--port", "PORT", "params", "get", "-o", path}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QCOMPARE(run.out, QStringList{});
        ParamWords words{};
        ParamFileResult read = ReadParamFile(path.toStdString(), words.data());
        QVERIFY(read.ok);
        QCOMPARE(words[83], uint16_t(65534));
        // 10 is the byte 0x0A. A file opened in text mode on Windows would get 0x0D put before it,
        // which would shift the words that follow.
        QCOMPARE(words[27], uint16_t(10));
        QCOMPARE(words[94], uint16_t(104));
        // 200 words of two bytes are 400 bytes, so a file that is no longer than that would hold
        // the bare words and nothing else.
        QVERIFY(QFileInfo(path).size() > 400);

        // The parent folder "no" does not exist. The command has to fail on the file with exit
        // code 4, not with the 1 that a drive failure gives, and must not create the folder and go
        // on.
        CliResult bad = runDravolt({"--port", "PORT", "params", "get", "-o", dir.filePath("no/folder.vdcfg")},
                                   sim.deviceName());
        QCOMPARE(bad.exitCode, 4);
        QVERIFY2(bad.err.contains("folder.vdcfg"), qPrintable(bad.err));
        QVERIFY(!QFile::exists(dir.filePath("no/folder.vdcfg")));
    }

    // A parameter file named in any script is saved under that name, then
    // shown and put back from it; a missing one is named in the complaint.
    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Chinese") << QString("参数.vdcfg");
        QTest::newRow("Latin with accents") << QString("Paramètres réglés.vdcfg");
        QTest::newRow("Cyrillic") << QString("параметры.vdcfg");
        // This character lies above U+FFFF: two UTF-16 units in a QString and four bytes in UTF-8,
        // so a conversion that handles single units only would break the name.
        QTest::newRow("beyond 16 bits") << QString("\U0001F527 drive.vdcfg");
    }
    void fileNames() {
        QFETCH(QString, name);
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(sim.command("set 27 321"), QString("ok"));
        // A folder of its own, so that the listing below holds exactly one file and a mangled name
        // cannot hide among files of other tests.
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        CliResult saved = runDravolt({"--port", "PORT", "params", "get", "-o", path}, sim.deviceName());
        QVERIFY2(saved.exitCode == 0, qPrintable(describe(saved)));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{name});

        CliResult shown = runDravolt({"params", "show", path, "--format", "csv"});
        QVERIFY2(shown.exitCode == 0, qPrintable(describe(shown)));
        QCOMPARE(shown.out.filter(QRegularExpression("^27,")), QStringList{"27,Idle time,321,500,ms,1,65535,RW"});

        // The drive is moved away from the saved 321, so that finding 321 afterwards can only come
        // from the put.
        QCOMPARE(sim.command("set 27 777"), QString("ok"));
        CliResult put = runDravolt({"--port", "PORT", "params", "put", path}, sim.deviceName());
        QVERIFY2(put.exitCode == 0, qPrintable(describe(put)));
        QCOMPARE(sim.get(27), 321);

        // The prefix gives a name in the same script that was not written, so the complaint has to
        // print those characters too.
        CliResult missing = runDravolt({"params", "show", folder.filePath("gone " + name)});
        QCOMPARE(missing.exitCode, 4);
        QVERIFY2(missing.err.contains("gone " + name), qPrintable(missing.err));
    }

    // One reply comes after the time-out: with --retries 1 the read is sent
    // again, in the traffic log, and the file holds every register right.
    void getWithRetriesAfterALateReply_data() {
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << 9600;
        QTest::newRow("115200") << 115200;
    }
    void getWithRetriesAfterALateReply() {
        QFETCH(int, baud);
        // The late reply takes 600 ms and the run below waits 400, so the first try times out. The
        // last two numbers choose the read: from register 0, 100 registers.
        SimProcess sim({"--wire", "--noise", "0", "--late-ms", "600", "--late-read", "1", "0", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // Each register gets a value that tells its address, so a block stored in the wrong place
        // is seen: register 100 must hold 2100, and would show 2000 if it got the block from 0.
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(sim.command(QString("set %1 %2").arg(reg).arg(2000 + reg)), QString("ok"));
        const QString path = dir.filePath("retried.vdcfg");
        CliResult run = runDravolt({"--port", "PORT", "--baud", QString::number(baud), "--timeout", "400", "--retries",
                                    "1", "-v", "params", "get", "-o", path},
                                   sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        // Without this check the test could pass on a run where no reply was late. The text is in
        // the output because of -v.
        QVERIFY2(run.err.contains("Repeat 1 of 1 after Modbus timeout"), qPrintable(run.err));
        ParamWords words{};
        QVERIFY(ReadParamFile(path.toStdString(), words.data()).ok);
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(int(words[reg]), 2000 + reg);
        // Without retries the same late reply fails the command, and no file is written.
        QCOMPARE(sim.command("late-read 1 0 100"), QString("ok"));
        // This name must stay unwritten: getAgainAfterALateReply uses it too and also checks that
        // the file does not exist.
        const QString failed = dir.filePath("failed.vdcfg");
        CliResult once = runDravolt({"--port", "PORT", "--baud", QString::number(baud), "--timeout", "400", "params",
                                     "get", "-o", failed},
                                    sim.deviceName());
        // With no repeat one lost block fails the whole read. The other block may have arrived,
        // but a file with half the registers must not be left behind.
        QCOMPARE(once.exitCode, 1);
        QVERIFY(!QFile::exists(failed));
    }

    // A run fails because the drive answers its read of registers 100-199
    // after the time-out; the next run, started at once, must not take that
    // late reply, of the same length, for its read of 0-99. The second run
    // waits longer for a reply, so that the late one comes while it waits:
    // within its first request's quiet wait, or after it, while the read
    // waits for its reply (the drive's answer to it follows the late one).
    void getAgainAfterALateReply_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("againTimeoutMs");
        // The first run gives up about 100 ms after its request, so a reply due at 600 ms comes
        // roughly 500 ms into what follows, and one due at 900 ms roughly 800 ms, less the time
        // the second run takes to start.
        QTest::newRow("9600, in the quiet wait") << 9600 << 600 << 500;
        QTest::newRow("115200, in the quiet wait") << 115200 << 600 << 500;
        QTest::newRow("9600, after the quiet wait") << 9600 << 900 << 300;
        QTest::newRow("115200, after the quiet wait") << 115200 << 900 << 300;
    }
    void getAgainAfterALateReply() {
        QFETCH(int, baud);
        QFETCH(int, lateMs);
        QFETCH(int, againTimeoutMs);
        // The delay applies to the second block, from register 100. The read of 0-99 is answered
        // in time, so the first run fails with one reply still on its way.
        SimProcess sim(
            {"--wire", "--noise", "0", "--late-ms", QString::number(lateMs), "--late-read", "1", "100", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(sim.command(QString("set %1 %2").arg(reg).arg(2000 + reg)), QString("ok"));
        const QStringList line{"--port", "PORT", "--baud", QString::number(baud)};
        const QString failed = dir.filePath("failed.vdcfg");
        // The simulator is not restarted between the two runs, as the late reply has to reach the
        // second one. Anything slow added between them would let it arrive too early and empty the
        // test.
        CliResult first = runDravolt(line + QStringList{"--timeout", "100", "params", "get", "-o", failed},
                                     sim.deviceName());
        QVERIFY2(first.exitCode == 1, qPrintable(describe(first)));
        QVERIFY(!QFile::exists(failed));
        const QString path = dir.filePath("again.vdcfg");
        CliResult again = runDravolt(line + QStringList{"--timeout", QString::number(againTimeoutMs), "-v", "params",
                                                        "get", "-o", path},
                                     sim.deviceName());
        QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));
        ParamWords words{};
        QVERIFY(ReadParamFile(path.toStdString(), words.data()).ok);
        // Both blocks have 100 registers, so length alone cannot tell their replies apart. Had the
        // late one been taken for 0-99, register 0 would read 2100 and not 2000.
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(int(words[reg]), 2000 + reg);
    }

    // Every reply comes later than the time-out, by a little or by more
    // than half of it: the repeat of each block takes its first try's late
    // reply, and the repeat's own reply must not become the next block's.
    // The file holds every register in its place, or there is no file.
    void getWithEveryReplyLate_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("lateByMs");
        QTest::addColumn<int>("retries");
        QTest::newRow("9600, a little late") << 9600 << 300 << 30 << 1;
        QTest::newRow("9600, late by more than half") << 9600 << 300 << 200 << 2;
        QTest::newRow("115200, a little late") << 115200 << 60 << 25 << 1;
        QTest::newRow("115200, late by more than half") << 115200 << 60 << 40 << 3;
    }
    void getWithEveryReplyLate() {
        QFETCH(int, baud);
        QFETCH(int, timeoutMs);
        QFETCH(int, lateByMs);
        QFETCH(int, retries);
        // The delay is built from the time-out: 300 + 30 = 330 ms in the first row, 60 + 40 = 100
        // ms in the last.
        SimProcess sim({"--wire", "--noise", "0", "--late-ms", QString::number(timeoutMs + lateByMs)});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(sim.command(QString("set %1 %2").arg(reg).arg(2000 + reg)), QString("ok"));
        // Switched on only after the registers are set, and unlike the single late read in the
        // tests above it holds for the whole run.
        QCOMPARE(sim.command("fault late-reply"), QString("ok"));
        const QString path = dir.filePath("late.vdcfg");
        // All four rows use this name. A file left by an earlier row would fail the check that a
        // failed run writes none.
        QFile::remove(path);
        CliResult run = runDravolt({"--port", "PORT", "--baud", QString::number(baud), "--timeout",
                                    QString::number(timeoutMs), "--retries", QString::number(retries), "params", "get",
                                    "-o", path},
                                   sim.deviceName());
        // Timing decides whether the repeats are enough, so both ends are accepted. What is not
        // accepted is a success with registers out of place, or a failure that leaves a file.
        if (run.exitCode != 0) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY(!QFile::exists(path));
        } else {
            ParamWords words{};
            QVERIFY(ReadParamFile(path.toStdString(), words.data()).ok);
            for (int reg = 0; reg < 200; ++reg)
                QCOMPARE(int(words[reg]), 2000 + reg);
        }
        // Checked after either outcome: a run without a single repeat would mean that the replies
        // were not late and nothing was tested.
        QVERIFY2(run.err.contains(QRegularExpression("\\d+ repeats? on this run")), qPrintable(run.err));
    }

    void put() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ParamWords words = startWords();
        words[83] = 65534;
        words[131] = 0xFFFF;
        words[132] = 0xFFFF;
        words[26] = 77;
        CliResult run = runDravolt({"--port", "PORT", "params", "put", save(dir, "put.vdcfg", words)},
                                   sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        // The simulator gives back raw words, so -2 reads as 65534, and -1 in the 32-bit row as
        // 65535 in each of its two registers.
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(sim.get(131), 65535);
        QCOMPARE(sim.get(132), 65535);
        QCOMPARE(sim.get(26), 77);
    }

    // A JSON object keyed by register number gives the registers it names;
    // the drive keeps the others (29 has no table row).
    void putKeyedJson() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(sim.command("set 29 2000"), QString("ok"));
        QJsonObject set;
        const ParamWords start = startWords();
        // One key per table row, with the decoded number: a 32-bit value stands once, under the
        // address of its low word. Register 29 gets no key, which the last check of this test
        // relies on.
        for (int reg : ParamRows(0, static_cast<int>(kParamCount)))
            set[QString::number(reg)] = static_cast<int>(ParamValueCell(reg, start, LabelTable::Parameter).number);
        set["26"] = 99;
        // A signed value is given as the table shows it, and put has to turn it back into the word
        // 65534.
        set["83"] = -2;
        const QString path = dir.filePath("keyed.json");
        {
            // The inner block ends the life of the file object, which closes the file and writes
            // out what it buffered before the command reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(set).toJson());
        }
        CliResult run = runDravolt({"--port", "PORT", "params", "put", path, "--verify"}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QCOMPARE(sim.get(26), 99);
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(sim.get(27), 500);
        QCOMPARE(sim.get(29), 2000);
    }

    void putFails_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("err");
        QTest::newRow("no reply") << QStringList{"--fault", "no-reply"} << true << 1 << QStringList{"Modbus timeout"};
        QTest::newRow("missing file") << QStringList{} << false << 4 << QStringList{"gone.vdcfg"};
    }
    void putFails() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, fileExists);
        QFETCH(int, exitCode);
        QFETCH(QStringList, err);
        // For the row "no reply" the fault is on from the start, so even the first request goes
        // unanswered.
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ParamWords words = startWords();
        words[26] = 77;
        const QString path = fileExists ? save(dir, "fails.vdcfg", words) : dir.filePath("gone.vdcfg");
        CliResult run = runDravolt({"--port", "PORT", "params", "put", path}, sim.deviceName());
        QCOMPARE(run.exitCode, exitCode);
        for (const QString& text : err)
            QVERIFY2(run.err.contains(text), qPrintable(run.err));
        // 50 is the value the drive started with; 77 here would mean that a failed put had written
        // after all.
        QCOMPARE(sim.command("fault none"), QString("ok"));
        QCOMPARE(sim.get(26), 50);
    }

    void show_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("lines");
        QTest::newRow("table") << "table" << 94;
        QTest::newRow("csv") << "csv" << 94;
        // JSON takes two lines more than its 93 rows, while table and CSV have one line more, the
        // header.
        QTest::newRow("json") << "json" << 95;
    }
    void show() {
        QFETCH(QString, format);
        QFETCH(int, lines);
        ParamWords words = startWords();
        words[21] = 1;
        // No port is given and no simulator runs: show works from the file alone.
        CliResult run = runDravolt({"params", "show", save(dir, "show.vdcfg", words), "--format", format});
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QCOMPARE(run.out.size(), lines);
        QVERIFY(run.out.join('\n').contains("1-Three phase"));
    }

    void diffFiles_data() {
        QTest::addColumn<QList<int>>("changed");  // registers changed in B
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<int>>("rows");  // addresses printed
        QTest::newRow("equal") << QList<int>{} << 0 << QList<int>{};
        // Register 0 has no table row, so a difference there is neither printed nor counted in the
        // exit code.
        QTest::newRow("hidden ALM code only") << QList<int>{0} << 0 << QList<int>{};
        // Adding 1 to the high word changes the value by 65536, and the row is listed under its
        // low word, 135.
        QTest::newRow("high word of Position table5") << QList<int>{136} << 1 << QList<int>{135};
        QTest::newRow("two rows") << QList<int>{21, 160} << 1 << QList<int>{21, 160};
    }
    void diffFiles() {
        QFETCH(QList<int>, changed);
        QFETCH(int, exitCode);
        QFETCH(QList<int>, rows);
        const ParamWords a = startWords();
        ParamWords b = a;
        // The sum is an int, so it is cast back to 16 bits; a word of 65535 would wrap to 0, which
        // still differs from A.
        for (int reg : changed)
            b[static_cast<std::size_t>(reg)] = static_cast<uint16_t>(b[static_cast<std::size_t>(reg)] + 1);
        CliResult run = runDravolt(
            {"params", "diff", save(dir, "a.vdcfg", a), save(dir, "b.vdcfg", b), "--format", "json"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
        // QMap gives its keys in ascending order, so the expected addresses in the table have to
        // be ascending too.
        QCOMPARE(jsonRows(run).keys(), rows);
        if (rows.contains(21)) {
            QCOMPARE(jsonRows(run)[21]["a"].toString(), QString("0-Two phase"));
            QCOMPARE(jsonRows(run)[21]["b"].toString(), QString("1-Three phase"));
        }
    }

    void diffWithDrive() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // The drive's own set is saved first and serves as A, so later differences come only from
        // the two set commands below.
        const QString path = dir.filePath("drive.vdcfg");
        QCOMPARE(runDravolt({"--port", "PORT", "params", "get", "-o", path}, sim.deviceName()).exitCode, 0);
        CliResult same = runDravolt({"--port", "PORT", "params", "diff", path, "--drive"}, sim.deviceName());
        QVERIFY2(same.exitCode == 0, qPrintable(describe(same)));
        QCOMPARE(same.out.size(), 1);  // the header only

        QCOMPARE(sim.command("set 83 65534"), QString("ok"));
        QCOMPARE(sim.command("set 11 2000"), QString("ok"));  // hidden "Bus voltage"
        CliResult differs = runDravolt({"--port", "PORT", "params", "diff", path, "--drive", "--format", "csv"},
                                       sim.deviceName());
        QCOMPARE(differs.exitCode, 1);
        // The exact list also shows that the changed register 11 is left out, as it has no row.
        QCOMPARE(differs.out, (QStringList{"address,name,a,drive,default,unit,min,max,access",
                                           "83,Home offset,0,-2,0,Pulse,-32768,32767,RW"}));

        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        CliResult failed = runDravolt({"--port", "PORT", "params", "diff", path, "--drive"}, sim.deviceName());
        // In a diff exit code 1 already means that differences were found, so a drive that does
        // not answer has to give another code.
        QCOMPARE(failed.exitCode, 5);
        QVERIFY2(failed.err.contains("Modbus timeout"), qPrintable(failed.err));
    }

    // --verify reads everything back: a register that answered its write but
    // kept its value is named; read-only registers are not writable, so not named.
    void putVerify_data() {
        QTest::addColumn<int>("stuck");
        QTest::addColumn<int>("exitCode");
        // -1 stands for no stuck register, as 0 is a real address.
        QTest::newRow("all landed") << -1 << 0;
        QTest::newRow("Idle time stuck") << 27 << 1;
        QTest::newRow("high word of Position table5 stuck") << 136 << 1;
        // The file asks for 200 in register 94 and the drive keeps 104. That is still a success,
        // because verify compares only what can be written.
        QTest::newRow("read-only Driver Ver") << 94 << 0;
    }
    void putVerify() {
        QFETCH(int, stuck);
        QFETCH(int, exitCode);
        QStringList simArgs{"--noise", "0"};
        if (stuck >= 0)
            simArgs << "--stuck" << QString::number(stuck);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const ParamWords start = startWords();
        ParamWords words = start;
        words[27] = 600;
        words[136] = 5;
        words[94] = 200;  // the drive's own version: not taken by any drive
        CliResult run = runDravolt({"--port", "PORT", "params", "put", save(dir, "verify.vdcfg", words), "--verify"},
                                   sim.deviceName());
        QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
        QStringList expected;
        // For register 27 the line ends in "wrote 600 read 500". A stuck high word is named by its
        // own address, 136, where diff would list the row at 135.
        if (exitCode == 1)
            expected << QString("%1 %2 wrote %3 read %4")
                            .arg(stuck)
                            .arg(ParamMap()[std::size_t(stuck)].name)
                            .arg(words[std::size_t(stuck)])
                            .arg(start[std::size_t(stuck)]);
        // The whole output is compared, so a put that verified well must print nothing on stdout.
        QCOMPARE(run.out, expected);
    }

    // A file holding commands in the action registers (a clear, a jog, a
    // save, a restore, the boot request): put writes the parameters only,
    // the drive does none of it, and --verify reports no difference for the
    // registers it left alone.
    void putSkipsActionRegisters() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ParamWords words = startWords();
        words[27] = 600;
        for (uint16_t reg : kActionRegisters)
            words[reg] = 1;
        // Set after the loop, so that the jog stays even if the loop has put a 1 in this register.
        words[kRegMotionCommand] = kJogForward;
        // Taken before the put and compared after it. The values themselves do not matter, only
        // that the put leaves them alone.
        const QList<int> before{sim.get(16), sim.get(18), sim.get(85), sim.get(90), sim.get(91), sim.get(92)};
        CliResult run = runDravolt({"--port", "PORT", "params", "put", save(dir, "commands.vdcfg", words), "--verify"},
                                   sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QCOMPARE(run.out, QStringList{});
        // Shows that the put did write: a command that refused the whole file would also leave the
        // action registers as they were.
        QCOMPARE(sim.get(27), 600);
        QCOMPARE(sim.get(kRegDriveStatus), 0);  // no jog runs
        QCOMPARE((QList<int>{sim.get(16), sim.get(18), sim.get(85), sim.get(90), sim.get(91), sim.get(92)}), before);
    }

    // --defaults lists exactly the writable parameters that differ from the
    // register map's defaults.
    void diffDefaults_data() {
        QTest::addColumn<QList<int>>("changed");  // registers changed from their defaults
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<int>>("rows");  // addresses printed
        QTest::newRow("all defaults") << QList<int>{} << 0 << QList<int>{};
        QTest::newRow("two parameters") << QList<int>{27, 160} << 1 << QList<int>{27, 160};
        QTest::newRow("high word of Position table5") << QList<int>{136} << 1 << QList<int>{135};
        // Both words are changed in the file, yet the result is empty with exit code 0, as neither
        // register can be written.
        QTest::newRow("read-only identity") << QList<int>{93, 94} << 0 << QList<int>{};
    }
    void diffDefaults() {
        QFETCH(QList<int>, changed);
        QFETCH(int, exitCode);
        QFETCH(QList<int>, rows);
        ParamWords words = ParamDefaultWords();
        for (int reg : changed)
            words[std::size_t(reg)] = static_cast<uint16_t>(words[std::size_t(reg)] + 1);
        // Only one file is named, since --defaults takes the place of B.
        CliResult run = runDravolt(
            {"params", "diff", save(dir, "defaults.vdcfg", words), "--defaults", "--format", "json"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(describe(run)));
        QCOMPARE(jsonRows(run).keys(), rows);
    }

    void diffDriveDefaults() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // The restore brings the drive to its defaults, which gives an empty diff to start from;
        // the two writes then account for each row found.
        QCOMPARE(runDravolt({"--port", "PORT", "restore-defaults"}, sim.deviceName()).exitCode, 0);
        CliResult none = runDravolt({"--port", "PORT", "params", "diff", "--drive", "--defaults"}, sim.deviceName());
        QVERIFY2(none.exitCode == 0, qPrintable(describe(none)));
        QCOMPARE(none.out.size(), 1);  // the header only
        QCOMPARE(runDravolt({"--port", "PORT", "write", "72", "777"}, sim.deviceName()).exitCode, 0);
        QCOMPARE(runDravolt({"--port", "PORT", "write", "83", "-2"}, sim.deviceName()).exitCode, 0);
        CliResult some = runDravolt({"--port", "PORT", "params", "diff", "--drive", "--defaults", "--format", "json"},
                                    sim.deviceName());
        QVERIFY2(some.exitCode == 1, qPrintable(describe(some)));
        QCOMPARE(jsonRows(some).keys(), (QList<int>{72, 83}));
        // Compared with defaults a row has its current number under "value", not under "a" and "b"
        // as for two files.
        QCOMPARE(jsonRows(some)[72]["value"].toInt(), 777);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("diff without B") << QStringList{"params", "diff", "a.vdcfg"} << "params diff A";
        QTest::newRow("defaults with B") << QStringList{"params", "diff", "a", "b", "--defaults"} << "--defaults";
        // Two files and the drive make three sides to compare. Nothing here creates these files or
        // the port x, so the command line itself has to be refused first.
        QTest::newRow("diff with B and drive")
            << QStringList{"--port", "x", "params", "diff", "a", "b", "--drive"} << "params diff A";
        QTest::newRow("get without port") << QStringList{"params", "get"} << "--port";
        QTest::newRow("unknown subcommand") << QStringList{"params", "erase"} << "get, put, show or diff";
        QTest::newRow("bad format") << QStringList{"params", "show", "a", "--format", "xml"} << "--format";
        QTest::newRow("save-eeprom without port") << QStringList{"save-eeprom"} << "--port";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        CliResult run = runDravolt(args);
        // 2 marks a wrong command line, apart from 4 for a file that cannot be used and 1 for a
        // drive that does not answer.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    void driveCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("line");
        QTest::newRow("save-eeprom") << "save-eeprom"
                                     << "Save parameters to EEPROM in driver";
        QTest::newRow("restore-defaults") << "restore-defaults"
                                          << "Restore parameters to default";
    }
    void driveCommands() {
        QFETCH(QString, command);
        QFETCH(QString, line);
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // One value serves both commands: save-eeprom must carry the 77 into the EEPROM, and
        // restore-defaults must bring register 26 back to 50.
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        CliResult run = runDravolt({"--port", "PORT", command}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QVERIFY2(run.err.contains(line), qPrintable(run.err));
        if (command == "save-eeprom")
            QCOMPARE(sim.command("eeprom 26"), QString("77"));
        else
            QCOMPARE(sim.get(26), 50);

        // The command is answered, the read-back after it is not: not confirmed,
        // not a success. (The read of register 0 first shows the adapter.)
        QCOMPARE(sim.command("fault-after 2 no-reply"), QString("ok"));
        // Two requests are still answered, the read of register 0 and the command itself; the
        // third, the read-back, gets no reply. A further request before the command would move the
        // fault and break this check.
        CliResult unconfirmed = runDravolt({"--port", "PORT", command}, sim.deviceName());
        QCOMPARE(unconfirmed.exitCode, 1);
        QVERIFY2(unconfirmed.err.contains(line) && unconfirmed.err.contains("Modbus timeout") &&
                     unconfirmed.err.contains("could not be read back after it: not confirmed."),
                 qPrintable(unconfirmed.err));

        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        CliResult failed = runDravolt({"--port", "PORT", command}, sim.deviceName());
        QCOMPARE(failed.exitCode, 1);
        // Here not even the first request is answered, so the time-out has to follow the command's
        // own line directly, with no word about a read-back.
        QVERIFY2(failed.err.contains(line + "\nModbus timeout"), qPrintable(failed.err));
    }
};

// The class is tested without a GUI application; the core event loop is enough for child
// processes.
QTEST_GUILESS_MAIN(CliParamsTest)
#include "test_cli_params.moc"
