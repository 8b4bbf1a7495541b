// dravolt station on simulated drives: the test plugs and unplugs them through
// the simulator's control line as the station asks for them, and reads each
// unit's record back from the SQLite file with SQLite's own calls. Two ports
// run three units each; every fault of a step fails its unit with its line
// and its record; Ctrl-C in the middle of a step records the unit as stopped;
// a bad recipe touches no drive.

#include "core/DriveRegisters.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"
#include "tests/support/CliRun.h"
#include "tests/support/FlashDump.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <memory>
#include <sqlite3.h>

using namespace dravolt;

namespace {

using Row = QMap<QString, QString>;

// Every row of a query on the records file, each column by its name (NULL as "NULL").
QList<Row> query(const QString& file, const QString& sql) {
    QList<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row[sqlite3_column_name(statement, i)] = text ? QString::fromUtf8(text) : QString("NULL");
            }
            rows << row;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A station run, its stdout read line by line while it goes on.
class Station {
public:
    explicit Station(const QStringList& arguments, const QString& folder) {
        process.setWorkingDirectory(folder);
        startDravolt(process, arguments);
    }
    ~Station() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The next line; false once the program has ended and everything was read.
    bool next(QString& line) {
        for (;;) {
            if (process.canReadLine()) {
                line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                return true;
            }
            if (process.state() == QProcess::NotRunning) {
                const QString rest = QString::fromUtf8(process.readAll()).trimmed();
                if (rest.isEmpty())
                    return false;
                line = rest;
                lines << line;
                return true;
            }
            process.waitForReadyRead(1000);
        }
    }
    // Reads until a line that equals `wanted` (or starts with it, `prefix`).
    bool until(const QString& wanted, bool prefix = false) {
        QString line;
        while (next(line))
            if (prefix ? line.startsWith(wanted) : line == wanted)
                return true;
        return false;
    }
    int finish() {
        QString line;
        while (next(line)) {
        }
        process.waitForFinished();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }

    QProcess process;
    QStringList lines;
};

void plug(SimProcess& sim) {
    QCOMPARE(sim.command("fault none"), QString("ok"));
    QCOMPARE(sim.command("restart"), QString("ok"));
}
void unplug(SimProcess& sim) { QCOMPARE(sim.command("fault no-reply"), QString("ok")); }

}  // namespace

class StationTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    hextext::Memory memory;
    QString firmwareSha;
    QString paramSha;
    ParamWords params{};
    std::vector<int> changed;  // the registers whose value the parameter file changes

    QString recipe(const QString& name, const QStringList& sections) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        for (const QString& section : sections) {
            if (section == "firmware")
                file.write("[firmware]\nfile = fw/drive-1.04.hex\nloader = " DRAVOLT_TEST_LOADER_FILE "\n");
            else if (section == "drive")
                file.write("[drive]\nversion = 1.04\ndriver-id = 1\n");
            else if (section == "parameters")
                file.write("[parameters]\nfile = customer.vdcfg\n");
            else if (section == "save")
                file.write("save-eeprom = yes\n");
            else if (section == "motion")
                file.write(
                    "[motion]\njog-speed = 200\nseconds = 0.3\nspeed-tolerance = 2\npulse-tolerance = 0\n"
                    "bus-voltage-min = 23\nbus-voltage-max = 25\nno-alarm = yes\n");
            else
                file.write(section.toUtf8() + "\n");
        }
        return path;
    }
    QString records(const QString& name) const { return dir.filePath(name); }

    // A record's steps, "name result" in the order they ran, each with seconds >= 0.
    static QStringList steps(const QString& file, const QString& unitId) {
        QStringList list;
        for (const Row& step : query(file, "SELECT * FROM steps WHERE unit_id = " + unitId + " ORDER BY position")) {
            if (step["seconds"].toDouble() < 0)
                return {"negative seconds"};
            list << step["name"] + " " + step["result"];
        }
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("fw"));
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 5000, memory, upper);
        lines.push_back(hextext::endOfFile());
        const std::string hex = hextext::join(lines, "\r\n");
        std::ofstream(dir.filePath("fw/drive-1.04.hex").toStdString(), std::ios::binary) << hex;
        firmwareSha = QCryptographicHash::hash(QByteArray::fromStdString(hex), QCryptographicHash::Sha256).toHex();

        // The customer's set: two writable values moved off their start.
        for (std::size_t reg = 0; reg < kParamCount; ++reg) {
            const ParamDef& def = ParamMap()[reg];
            params[reg] = def.startValue;
            if (changed.size() < 2 && def.access != ACCESS_R && def.dataType == PARAM_U16 && !def.enumerated &&
                !IsActionRegister(reg) && reg != kRegJogSpeed && def.maxValue > def.startValue &&
                def.startValue + 1 >= def.minValue) {
                params[reg] = static_cast<uint16_t>(def.startValue + 1);
                changed.push_back(static_cast<int>(reg));
            }
        }
        QCOMPARE(changed.size(), std::size_t(2));
        const QString paramFile = dir.filePath("customer.vdcfg");
        QVERIFY(WriteParamFile(paramFile.toStdString(), params.data()).ok);
        QFile file(paramFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        paramSha = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    // A recipe that cannot be run is refused in one line naming its line,
    // before the records file is made or a byte goes to a drive.
    void badRecipeTouchesNoDrive_data() {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("unknown key") << QStringList{"drive", "colour = red"} << 4 << "unknown key colour in [drive]";
        QTest::newRow("unknown section") << QStringList{"drive", "motion", "[extra]"} << 12
                                         << "unknown section [extra]";
        QTest::newRow("bad number") << QStringList{"drive", "[motion]", "jog-speed = fast"} << 5
                                    << "jog-speed needs a whole number 1..3000, not \"fast\"";
        QTest::newRow("missing firmware")
            << QStringList{"[firmware]", "file = fw/none.hex", "drive"} << 2 << "no such file: ";
        QTest::newRow("bad seconds") << QStringList{"drive", "[motion]", "seconds = soon"} << 5
                                     << "seconds needs a number";
    }
    void badRecipeTouchesNoDrive() {
        QFETCH(QStringList, sections);
        QFETCH(int, line);
        QFETCH(QString, complaint);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir work;
        const QString path = recipe("bad.ini", sections);
        CliResult run = runDravolt({"--port", "PORT", "station", path, "--once"}, sim.deviceName(),
                                   QProcessEnvironment::systemEnvironment(), work.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        const QString said = run.err.trimmed();
        QVERIFY2(said.startsWith("dravolt: " + path + ":" + QString::number(line) + ": "), qPrintable(said));
        QVERIFY2(said.contains(complaint), qPrintable(said));
        QVERIFY(!said.contains('\n'));
        QCOMPARE(sim.command("received"), QString("0"));
        QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty());
    }

    // Two ports, three units each: plugged when the station waits for one,
    // unplugged when it waits for that; every unit flashed, set, saved and
    // jogged, each one a row of its own.
    void twoPortsThreeUnits() {
        SimProcess a({"--fault", "no-reply"});
        SimProcess b({"--fault", "no-reply"});
        QVERIFY2(a.isReady() && b.isReady(), qPrintable(a.errorText() + b.errorText()));
        SimProcess* sims[] = {&a, &b};
        const QString file = records("two-ports.sqlite");
        Station station({"--port", a.deviceName(), "--port", b.deviceName(), "station",
                         recipe("full.ini", {"firmware", "drive", "parameters", "save", "motion"}), "--records", file},
                        dir.path());
        int plugged[2] = {};
        int passed[2] = {};
        bool stopping = false;
        QString line;
        while (station.next(line)) {
            for (int i = 0; i < 2; ++i) {
                const QString port = sims[i]->deviceName();
                if (line == port + ": waiting for a drive" && plugged[i] < 3) {
                    plug(*sims[i]);
                    ++plugged[i];
                } else if (line == port + ": waiting until the drive is unplugged") {
                    unplug(*sims[i]);
                } else if (line == port + " PASS unit " + QString::number(passed[i] + 1)) {
                    ++passed[i];
                }
                QVERIFY2(!line.startsWith(port + " FAIL"), qPrintable(station.lines.join('\n')));
            }
            // Both wait for a fourth unit: the shift ends.
            const int waiting = station.lines.filter(QRegularExpression(": waiting for a drive$")).size();
            if (!stopping && passed[0] == 3 && passed[1] == 3 && waiting == 8) {
                station.signal(SIGINT);
                stopping = true;
            }
        }
        QCOMPARE(station.finish(), 0);
        QCOMPARE(passed[0], 3);
        QCOMPARE(passed[1], 3);

        const QList<Row> units = query(file, "SELECT * FROM units ORDER BY port, unit");
        QCOMPARE(units.size(), 6);
        const QStringList allSteps{"flash pass",  "identity pass", "download pass",
                                   "verify pass", "eeprom pass",   "motion pass"};
        for (int i = 0; i < 6; ++i) {
            const Row& unit = units[i];
            const QString port = (a.deviceName() < b.deviceName()) == (i < 3) ? a.deviceName() : b.deviceName();
            QCOMPARE(unit["port"], port);
            QCOMPARE(unit["unit"], QString::number(i % 3 + 1));
            QCOMPARE(unit["result"], QString("pass"));
            QCOMPARE(unit["failed_step"], QString(""));
            QCOMPARE(unit["reason"], QString(""));
            QCOMPARE(unit["host"], QSysInfo::machineHostName());
            QCOMPARE(unit["serial"], QString(""));
            QCOMPARE(unit["driver_id"], QString("1"));
            QCOMPARE(unit["version_before"], QString("1.04"));
            QCOMPARE(unit["version_after"], QString("1.04"));
            QCOMPARE(unit["firmware_name"], QString("drive-1.04.hex"));
            QCOMPARE(unit["firmware_sha256"], firmwareSha);
            QCOMPARE(unit["param_name"], QString("customer.vdcfg"));
            QCOMPARE(unit["param_sha256"], paramSha);
            QCOMPARE(unit["program_version"], QString(DRAVOLT_VERSION));
            QVERIFY2(
                QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(unit["started"]).hasMatch(),
                qPrintable(unit["started"]));
            QVERIFY(unit["started"] < unit["ended"]);
            if (i % 3 > 0)
                QVERIFY(units[i - 1]["ended"] < unit["started"]);  // one unit after another on a port
            QCOMPARE(steps(file, unit["id"]), allSteps);
        }
        // What the drives got: the firmware in flash, the customer's values in EEPROM.
        for (SimProcess* sim : sims) {
            QString difference = flashDifference(dumpFlash(*sim, dir.filePath("flash.bin")), memory);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            for (int reg : changed)
                QCOMPARE(sim->command(QString("eeprom %1").arg(reg)), QString::number(params[std::size_t(reg)]));
        }
    }

    // A fault in each step fails the unit there, says why and what state the
    // drive is in, and the record says the same. The serial number is asked
    // for first and kept.
    void faultFailsItsStep_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("ran");
        const QStringList flash{"firmware", "drive"};
        const QStringList set{"drive", "parameters"};
        const QStringList jog{"drive", "motion"};
        QTest::newRow("failed erase")
            << QStringList{"--bsl-fault", "header:3=FB"} << flash << "flash"
            << "Erase error; Stopped at step \"erase and programming\": the drive waits in its bootstrap loader"
            << "does not answer" << QStringList{"flash fail"};
        QTest::newRow("wrong version") << QStringList{"--driver-ver", "103"} << flash << "identity"
                                       << "the drive reports version 1.03, the recipe wants 1.04"
                                       << "answers, version 1.03, driver ID 1"
                                       << QStringList{"flash pass", "identity fail"};
        QTest::newRow("wrong driver id") << QStringList{"--driver-id", "7"} << set << "identity"
                                         << "the drive reports driver ID 7, the recipe wants 1"
                                         << "answers, version 1.04, driver ID 7" << QStringList{"identity fail"};
        QTest::newRow("unplugged mid-download") << QStringList{"--fault-after", "12", "no-reply"} << set << "download"
                                                << "Download stopped at register "
                                                << "does not answer" << QStringList{"identity pass", "download fail"};
        QTest::newRow("speed out of tolerance")
            << QStringList{"--set", "10", "150"} << jog << "motion"
            << "speed 150 RPM, the jog's is 200 +/- 2"
            << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        QTest::newRow("pulses do not follow") << QStringList{"--set", "14", "0", "--set", "15", "0"} << jog << "motion"
                                              << "external pulses 0 against"
                                              << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        QTest::newRow("bus voltage low") << QStringList{"--set", "11", "2000"} << jog << "motion"
                                         << "bus voltage 20.00 V, outside 23.00..25.00 V"
                                         << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        QTest::newRow("alarm during the jog") << QStringList{"--alarm-on-jog", "2"} << jog << "motion"
                                              << "an alarm during the jog: Over current"
                                              << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
    }
    void faultFailsItsStep() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, sections);
        QFETCH(QString, step);
        QFETCH(QString, reason);
        QFETCH(QString, state);
        QFETCH(QStringList, ran);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records(QString("fault-%1.sqlite").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("fault.ini", sections), "--once", "--ask-serial",
                         "--records", file},
                        dir.path());
        QVERIFY2(station.until(port + ": serial number of unit 1?"), qPrintable(station.lines.join('\n')));
        station.process.write("SN-0042\n");
        QCOMPARE(station.finish(), 1);
        const QString out = station.lines.join('\n');
        const QStringList ends = station.lines.filter(
            QRegularExpression("^" + QRegularExpression::escape(port) + " (PASS|FAIL|STOPPED) "));
        QCOMPARE(ends.size(), 1);
        QVERIFY2(ends[0].startsWith(port + " FAIL unit 1: " + step + ": "), qPrintable(out));
        QVERIFY2(ends[0].contains(reason), qPrintable(out));
        QVERIFY2(station.lines.contains(port + ": unit 1: the drive: " + state) ||
                     !station.lines.filter(port + ": unit 1: the drive: " + state).isEmpty(),
                 qPrintable(out));
        if (step == "flash")  // left in its bootstrap loader: the way back is said
            QVERIFY2(ends[0].contains("--recover"), qPrintable(out));

        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["serial"], QString("SN-0042"));
        QCOMPARE(units[0]["result"], QString("fail"));
        QCOMPARE(units[0]["failed_step"], step);
        QVERIFY2(units[0]["reason"].contains(reason), qPrintable(units[0]["reason"]));
        QCOMPARE(ends[0], port + " FAIL unit 1: " + step + ": " + units[0]["reason"]);
        QCOMPARE(steps(file, units[0]["id"]), ran);
        if (step != "flash" && step != "identity")
            QCOMPARE(units[0]["version_after"], QString("1.04"));
    }

    // Ctrl-C while the motor jogs: the jog is stopped, the unit recorded as
    // stopped in that step, and the program ends.
    void stopMidStep_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void stopMidStep() {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records(QString("stopped-%1.sqlite").arg(signal));
        const QString path = recipe("long-jog.ini",
                                    {"drive", "[motion]", "jog-speed = 100", "seconds = 600", "speed-tolerance = 0",
                                     "pulse-tolerance = 0", "bus-voltage-min = 0", "bus-voltage-max = 100"});
        Station station({"--port", sim.deviceName(), "station", path, "--records", file}, dir.path());
        QVERIFY2(station.until(sim.deviceName() + ": unit 1: identity passed", true),
                 qPrintable(station.lines.join('\n')));
        while ((sim.get(kRegDriveStatus) & 1) == 0) {  // the jog runs: now the stop comes mid-step
            QVERIFY(sim.get(kRegDriveStatus) >= 0);
            QVERIFY(station.process.state() != QProcess::NotRunning);
        }
        station.signal(signal);
        QCOMPARE(station.finish(), 1);
        QVERIFY2(station.lines.contains(sim.deviceName() + " STOPPED unit 1: motion: stopped"),
                 qPrintable(station.lines.join('\n')));
        QCOMPARE(sim.get(kRegDriveStatus) & 1, 0);
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("stopped"));
        QCOMPARE(units[0]["failed_step"], QString("motion"));
        QCOMPARE(units[0]["reason"], QString("stopped"));
        QCOMPARE(steps(file, units[0]["id"]), (QStringList{"identity pass", "motion stopped"}));
    }

    // Ctrl-C while the drive waits in its bootstrap loader: the run stops
    // after its current part, and the stopped unit's line and record say how
    // the drive is brought back.
    void stopMidFlash() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records("stopped-flash.sqlite");
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("flash.ini", {"firmware", "drive"}), "--records", file},
                        dir.path());
        QVERIFY2(station.until(port + ": unit 1: a drive answers", true), qPrintable(station.lines.join('\n')));
        while (sim.command("mode") != "bootstrap")
            QVERIFY(station.process.state() != QProcess::NotRunning);
        station.signal(SIGINT);
        QCOMPARE(station.finish(), 1);
        const QStringList ends = station.lines.filter(port + " STOPPED unit 1: flash: stopped; ");
        QCOMPARE(ends.size(), 1);
        QVERIFY2(ends[0].contains("the drive waits in its bootstrap loader: power it off and on, then run `dravolt "
                                  "--port " +
                                  port + " flash "),
                 qPrintable(ends[0]));
        QVERIFY2(ends[0].contains(" --recover`"), qPrintable(ends[0]));
        QCOMPARE(sim.command("mode"), QString("bootstrap"));
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("stopped"));
        QCOMPARE(units[0]["failed_step"], QString("flash"));
        QCOMPARE(ends[0], port + " STOPPED unit 1: flash: " + units[0]["reason"]);
        QCOMPARE(steps(file, units[0]["id"]), QStringList{"flash stopped"});
    }

    // A drive that reports the recipe's version is not flashed again with
    // --skip-flash-if-current; the step is there, skipped.
    void skipFlashIfCurrent() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records("skip.sqlite");
        CliResult run = runDravolt({"--port", "PORT", "station", recipe("skip.ini", {"firmware", "drive"}), "--once",
                                    "--skip-flash-if-current", "--records", file},
                                   sim.deviceName(), QProcessEnvironment::systemEnvironment(), dir.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(sim.deviceName() + ": unit 1: flash skipped: the drive reports 1.04 already"),
                 qPrintable(run.out.join('\n')));
        const QByteArray flash = dumpFlash(sim, dir.filePath("skip.bin"));
        QCOMPARE(flash, QByteArray(0x10000, char(0xFF)));  // never erased: no byte went to its loader
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("pass"));
        QCOMPARE(steps(file, units[0]["id"]), (QStringList{"flash skipped", "identity pass"}));
    }
};

QTEST_GUILESS_MAIN(StationTest)
#include "test_station.moc"
