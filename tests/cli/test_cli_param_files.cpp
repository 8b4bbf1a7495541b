// Parameter files through dravolt params against dravolt-sim: every file is
// checked whole before the port is opened, the CSV and JSON that get and
// show write load back, --dry-run lists what a put would change and --force
// sends values outside their ranges.

#include "core/params/ParamFile.h"
#include "tests/support/BadParamFiles.h"
#include "tests/support/CliRun.h"
#include "tests/support/ImageFill.h"
#include "tests/support/SimProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;

namespace {
QString describe(const CliResult& run) {
    return QString("exit %1, stdout: %2, stderr: %3").arg(run.exitCode).arg(run.out.join('|'), run.err);
}

QString put(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Values off the start on every kind of row: labels, signed, 32-bit, plain.
const char* const kSetLines[] = {"set 17 1",     "set 20 16", "set 26 77",     "set 79 1",
                                 "set 83 65534", "set 84 1",  "set 131 65535", "set 132 65535",
                                 "set 73 0",     "set 74 1",  "set 160 2000",  "set 29 1234"};
const int kSetRegs[] = {17, 20, 26, 79, 83, 84, 131, 132, 73, 74, 160, 29};
}  // namespace

class CliParamFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray toolCsv;

private slots:
    void initTestCase() {
        const QString start = put(dir, "start.vdcfg", badfiles::stored(paramStartWords()));
        QVERIFY(!start.isEmpty());
        CliResult csv = runDravolt({"params", "show", start, "--format", "csv"});
        QVERIFY2(csv.exitCode == 0, qPrintable(describe(csv)));
        toolCsv = csv.out.join('\n').toUtf8() + '\n';
    }

    // Refused with one message naming the file, before the drive hears a byte.
    void badFilesRefused_data() { badfiles::addRows(toolCsv); }
    void badFilesRefused() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString path = put(dir, file, bytes);
        QVERIFY(!path.isEmpty());
        for (const QStringList& args :
             {QStringList{"params", "put", path, "--verify"}, QStringList{"params", "put", path, "--dry-run"}}) {
            CliResult run = runDravolt(QStringList{"--port", "PORT"} + args, sim.deviceName());
            const bool range = says.startsWith(" holds");
            // A dry run writes nothing and lists values out of range.
            if (range && args.contains("--dry-run")) {
                QVERIFY2(run.exitCode == 1, qPrintable(describe(run)));
                QVERIFY2(run.out.join('\n').contains("out of range"), qPrintable(describe(run)));
                continue;
            }
            QVERIFY2(run.exitCode == 4, qPrintable(describe(run)));
            QVERIFY2(run.err.contains(path + says), qPrintable(describe(run)));
            QCOMPARE(run.err.count(" is not a parameter file") + run.err.count(" holds values outside"), 1);
            QCOMPARE(sim.command("received"), QString("0"));
        }
        QCOMPARE(sim.get(17), 0);
        // Shown or compared, a set with values out of range is only warned of.
        CliResult show = runDravolt({"params", "show", path});
        QCOMPARE(show.exitCode, says.startsWith(" holds") ? 0 : 4);
        QVERIFY2(show.err.contains(path + says), qPrintable(describe(show)));
        CliResult diff = runDravolt({"params", "diff", path, dir.filePath("start.vdcfg")});
        QCOMPARE(diff.exitCode, says.startsWith(" holds") ? 1 : 4);
    }

    // get as CSV or JSON, the drive changed, put: the drive as it was.
    void roundTrip_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }
    void roundTrip() {
        QFETCH(QString, format);
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (const char* line : kSetLines)
            QCOMPARE(sim.command(line), QString("ok"));
        QMap<int, int> before;
        for (int reg = 0; reg < 200; ++reg)
            before[reg] = sim.get(reg);
        CliResult get = runDravolt({"--port", "PORT", "params", "get", "--format", format}, sim.deviceName());
        QVERIFY2(get.exitCode == 0, qPrintable(describe(get)));
        const QString path = put(dir, "round." + format, get.out.join('\n').toUtf8() + '\n');
        QVERIFY(!path.isEmpty());

        // Every row set elsewhere; register 29 has no row and keeps its value.
        for (int reg : kSetRegs)
            if (reg != 29)
                QCOMPARE(sim.command(QString("set %1 %2").arg(reg).arg(reg == 84 || reg == 79 || reg == 17 ? 0 : 5)),
                         QString("ok"));
        CliResult dry = runDravolt({"--port", "PORT", "params", "put", path, "--dry-run"}, sim.deviceName());
        QVERIFY2(dry.exitCode == 1, qPrintable(describe(dry)));
        QCOMPARE(sim.get(26), 5);
        CliResult run = runDravolt({"--port", "PORT", "params", "put", path, "--verify"}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        for (int reg = 0; reg < 200; ++reg)
            if (reg != 0 && reg != 1 && reg != 11)  // status words move by themselves
                QVERIFY2(sim.get(reg) == before[reg], qPrintable(QString("register %1").arg(reg)));
        CliResult again = runDravolt({"--port", "PORT", "params", "put", path, "--dry-run"}, sim.deviceName());
        QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));
        CliResult diff = runDravolt({"--port", "PORT", "params", "diff", path, "--drive"}, sim.deviceName());
        QVERIFY2(diff.exitCode == 0, qPrintable(describe(diff)));
    }

    // A drive restored to its defaults holds values below some minimums
    // (96 "Microstep", 100 "Index set time"): its set loads back and verifies.
    void restoredDefaultsLoadBack() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QCOMPARE(sim.command("set 96 400"), QString("ok"));
        CliResult restore = runDravolt({"--port", "PORT", "restore-defaults"}, sim.deviceName());
        QVERIFY2(restore.exitCode == 0, qPrintable(describe(restore)));
        QCOMPARE(sim.get(96), 0);
        const QString path = dir.filePath("defaults.vdcfg");
        CliResult get = runDravolt({"--port", "PORT", "params", "get", "-o", path}, sim.deviceName());
        QVERIFY2(get.exitCode == 0, qPrintable(describe(get)));
        CliResult run = runDravolt({"--port", "PORT", "params", "put", path, "--verify"}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QVERIFY2(!run.err.contains("outside"), qPrintable(describe(run)));
    }

    // --dry-run lists each change with both values and writes nothing;
    // values out of range go only with --force.
    void dryRunAndForce() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ParamWords words = paramStartWords();
        words[26] = 60;
        words[21] = 1;
        words[72] = 3500;  // "PP Speed" allows up to 3000 RPM
        const QString path = put(dir, "changes.vdcfg", badfiles::stored(words));
        CliResult dry = runDravolt({"--port", "PORT", "params", "put", path, "--dry-run", "--format", "csv"},
                                   sim.deviceName());
        QVERIFY2(dry.exitCode == 1, qPrintable(describe(dry)));
        QCOMPARE(dry.out, (QStringList{"address,name,drive,file,range", "21,Motor type,0-Two phase,1-Three phase,ok",
                                       "26,Idle current,50,60,ok", "72,PP Speed,0,3500,out of range"}));
        QCOMPARE(sim.get(26), 50);

        CliResult refused = runDravolt({"--port", "PORT", "params", "put", path}, sim.deviceName());
        QVERIFY2(refused.exitCode == 4, qPrintable(describe(refused)));
        QVERIFY2(refused.err.contains("register 72 PP Speed = 3500, allowed 0 to 3000"), qPrintable(describe(refused)));
        QVERIFY2(refused.err.contains("--force"), qPrintable(describe(refused)));
        QCOMPARE(sim.get(72), 0);

        CliResult forced = runDravolt({"--port", "PORT", "params", "put", path, "--force"}, sim.deviceName());
        QVERIFY2(forced.exitCode == 0, qPrintable(describe(forced)));
        QCOMPARE(sim.get(72), 3500);
        QCOMPARE(sim.get(26), 60);
        CliResult same = runDravolt({"--port", "PORT", "params", "put", path, "--dry-run"}, sim.deviceName());
        QVERIFY2(same.exitCode == 0, qPrintable(describe(same)));
        QCOMPARE(same.out, QStringList{"address  name  drive  file  range"});
    }
};

QTEST_GUILESS_MAIN(CliParamFilesTest)
#include "test_cli_param_files.moc"
