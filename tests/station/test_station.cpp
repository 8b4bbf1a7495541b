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
#include "tests/support/StationProcess.h"
#include "tests/support/FlashDump.h"
#include "tests/support/Ser2net.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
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
    // Starts as null because the failure path below closes it whatever happened; sqlite3_close()
    // on a null handle does nothing.
    sqlite3* db = nullptr;
    // Opened read-only and without SQLITE_OPEN_CREATE, so a records file the station never made is
    // an error here and yields no rows, instead of being created empty by the check itself.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when the open fails, and that handle still has to be
        // closed.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    // SQL that does not compile, a missing table and a query without matches all come back as an
    // empty list. Callers therefore compare size() before they index units[0] or save[0].
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        // The loop ends on SQLITE_DONE and equally on an error, in which case the rows read so far
        // are returned.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite converts numbers to text here, so an integer 1 arrives as "1" and the
                // tests compare strings throughout. The pointer is good only until the next step
                // or finalize, hence the copy on the next line.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // NULL becomes the word "NULL" while an empty text stays empty, which lets a test
                // tell a reading that was never taken from a field recorded as blank.
                row[sqlite3_column_name(statement, i)] = text ? QString::fromUtf8(text) : QString("NULL");
            }
            rows << row;
        }
    }
    // Finalized before the close, since sqlite3_close() refuses a connection that still has a
    // statement. A null statement, left by a failed prepare, is accepted.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A failed QCOMPARE in here marks the test as failed but returns from this helper alone; the
// calling test runs on. The fault is cleared first, then the restart plays the power-up of a drive
// just connected.
void plug(SimProcess& sim) {
    QCOMPARE(sim.command("fault none"), QString("ok"));
    QCOMPARE(sim.command("restart"), QString("ok"));
}
// The simulator process and its device stay in place and merely stop answering. Silence is what
// the station takes for an unplugged drive.
void unplug(SimProcess& sim) { QCOMPARE(sim.command("fault no-reply"), QString("ok")); }

}  // namespace

// initTestCase() fills the fixture once: firmware file, parameter file, their hashes and the
// expected flash image. The tests then only read it. Each test starts simulators of its own and
// gives its records file a name of its own in the shared folder, so rows of one test never show up
// in another's queries.
class StationTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The flash content the firmware file stands for, filled while its lines are generated. Dumps
    // of a simulator's flash are compared with it by flashDifference(), where an empty answer
    // means equal.
    hextext::Memory memory;
    // Lower-case hex of the SHA-256 over the file's bytes, the form in which the records are
    // compared.
    QString firmwareSha;
    QString paramSha;
    // The whole set, indexed by register number: start values except at the registers listed in
    // "changed".
    ParamWords params{};
    std::vector<int> changed;  // the registers whose value the parameter file changes

    // Writes a recipe from building blocks and returns its path, or an empty path if the file
    // cannot be opened. The words firmware, drive, parameters, save and motion expand to ready
    // text; anything else is written as a raw line, which is how tests put in faults or values of
    // their own.
    QString recipe(const QString& name, const QStringList& sections) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // WriteOnly truncates, so a name used again by the next data row, such as "bad.ini",
        // starts from an empty file.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        for (const QString& section : sections) {
            // The order of the blocks matters. "save" writes a bare key without a section header,
            // so it has to follow "parameters" to land in that section. The blocks' line counts
            // matter too: "drive" is 3 lines and "motion" 8, and the line numbers expected by
            // badRecipeTouchesNoDrive() are counted from them.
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
    static QString fileSha256(const QString& path) {
        QFile file(path);
        // An unreadable file gives an empty string, which cannot equal a recorded hash, so the
        // comparison in the test fails visibly.
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                   : QString();
    }

    // A record's steps, "name result" in the order they ran, each with seconds >= 0.
    static QStringList steps(const QString& file, const QString& unitId) {
        QStringList list;
        // Sorted by position because SQL promises no row order without it, and callers compare the
        // list as a sequence. The id is pasted into the statement as the digits that an earlier
        // query returned.
        for (const Row& step : query(file, "SELECT * FROM steps WHERE unit_id = " + unitId + " ORDER BY position")) {
            // A one-entry list that matches no expected sequence: the caller's QCOMPARE then fails
            // and prints the cause.
            if (step["seconds"].toDouble() < 0)
                return {"negative seconds"};
            list << step["name"] + " " + step["result"];
        }
        return list;
    }

    // Runs a printed recovery line as printed, from another folder: the drive
    // must run its firmware again with the recipe's image in flash.
    void recoverAsPrinted(SimProcess& sim, const QString& printed) {
        // Splits as a command line with double quotes is split, so a quoted path with spaces stays
        // one argument.
        QStringList words = QProcess::splitCommand(printed);
        // The program name is checked and removed, since runDravolt() is given the arguments
        // alone.
        QCOMPARE(words.takeFirst(), QString("dravolt"));
        // A fresh working folder: a path in the printed line that was relative to the station's
        // folder would not be found from here.
        QTemporaryDir elsewhere;
        // No device name is passed, because the printed line already carries the real port and has
        // no PORT placeholder to fill.
        const CliResult recovery = runDravolt(words, {}, QProcessEnvironment::systemEnvironment(), elsewhere.path());
        QVERIFY2(recovery.exitCode == 0, qPrintable(printed + "\n" + recovery.out.join('\n') + recovery.err));
        QCOMPARE(sim.command("mode"), QString("modbus"));
        // An exit code of 0 is not taken as proof; the simulator's flash is dumped and compared
        // with the image. As in plug(), a failure here does not end the caller, which has to ask
        // currentTestFailed() if it wants to stop.
        const QString difference = flashDifference(dumpFlash(sim, dir.filePath("recovered.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

private slots:
    // Qt Test runs this before the first test and skips them all if it fails, so the later tests
    // may rely on the files existing and on "changed" holding two registers.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("fw"));
        long upper = -1;
        // One call produces both the text of the file and the expected memory, so the two cannot
        // drift apart.
        auto lines = hextext::dataRun(0x10001000, 5000, memory, upper);
        lines.push_back(hextext::endOfFile());
        const std::string hex = hextext::join(lines, "\r\n");
        // Binary mode keeps the "\r\n" endings as they are; the hash below is taken from the
        // string in memory and must equal that of the file. The temporary stream is closed at the
        // end of the statement, so the file is complete before anything reads it.
        std::ofstream(dir.filePath("fw/drive-1.04.hex").toStdString(), std::ios::binary) << hex;
        firmwareSha = QCryptographicHash::hash(QByteArray::fromStdString(hex), QCryptographicHash::Sha256).toHex();

        // The customer's set: two writable values moved off their start.
        for (std::size_t reg = 0; reg < kParamCount; ++reg) {
            const ParamDef& def = ParamMap()[reg];
            params[reg] = def.startValue;
            // Picks the first two registers that can be written with a plain number: not
            // read-only, unsigned 16 bit, not enumerated and not an action register. The jog speed
            // is left out, as the recipe's motion section has one of its own. The limits make
            // start + 1 valid: with a minimum of 1, a start of 0 and a maximum of 5, the value 1
            // passes both checks.
            if (changed.size() < 2 && def.access != ACCESS_R && def.dataType == PARAM_U16 && !def.enumerated &&
                !IsActionRegister(reg) && reg != kRegJogSpeed && def.maxValue > def.startValue &&
                def.startValue + 1 >= def.minValue) {
                // One above the start value, so a register by itself tells whether the download
                // reached the drive: start means untouched, start + 1 means written.
                params[reg] = static_cast<uint16_t>(def.startValue + 1);
                changed.push_back(static_cast<int>(reg));
            }
        }
        // Stops the whole run if the table offers fewer than two such registers; tests index
        // changed[0] and loop over the list, and an empty one would make their checks pass without
        // checking.
        QCOMPARE(changed.size(), std::size_t(2));
        const QString paramFile = dir.filePath("customer.vdcfg");
        QVERIFY(WriteParamFile(paramFile.toStdString(), params.data()).ok);
        QFile file(paramFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Hashed from the bytes read back, because the layout of the file is decided inside
        // WriteParamFile().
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
        // The line named is that of the key with the missing file, 2, not the section's header.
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
        // The recipe lies in the shared folder and the program runs in "work". That keeps "work"
        // empty, so a single file found there at the end was made by the program.
        const QString path = recipe("bad.ini", sections);
        // PORT is a placeholder for the device name handed over as the second argument.
        CliResult run = runDravolt({"--port", "PORT", "station", path, "--once"}, sim.deviceName(),
                                   QProcessEnvironment::systemEnvironment(), work.path());
        // Across these tests exit code 2 means refused before any unit, 1 that a unit failed or
        // was stopped, and 0 neither.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        const QString said = run.err.trimmed();
        // The message leads with path and line in the form "path:4: ", with the path exactly as it
        // was given on the command line.
        QVERIFY2(said.startsWith("dravolt: " + path + ":" + QString::number(line) + ": "), qPrintable(said));
        QVERIFY2(said.contains(complaint), qPrintable(said));
        QVERIFY(!said.contains('\n'));
        // The simulator's count of what came in over the drive's port since its start. Commands on
        // the control line are not part of it.
        QCOMPARE(sim.command("received"), QString("0"));
        // No --records is given, so a records file would have gone to the working folder.
        QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty());
    }

    // An operator's name goes into every record and onto the terminal: one
    // that would act on the terminal or break a line is refused before any
    // drive is touched or any record file made.
    void badOperatorRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        // Characters are counted from 1: L, i, then the escape as number 3. The hex escape in the
        // literal ends at "[", which is no hex digit.
        QTest::newRow("escape") << "Li\x1b[2JWei"
                                << "character 3 is a control character (U+001B)";
        QTest::newRow("line break") << "Li\nWei"
                                    << "character 3 is a control character (U+000A)";
    }
    void badOperatorRefused() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir work;
        // The recipe is a good one and the simulator answers, so the name is all that can be
        // refused here.
        const CliResult run = runDravolt({"--port", "PORT", "station", recipe("drive.ini", {"drive"}), "--once",
                                          "--operator", name},
                                         sim.deviceName(), QProcessEnvironment::systemEnvironment(), work.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        // Compared in full, closing newline included: the refused character itself must not be
        // echoed, just its code.
        QCOMPARE(run.err, "dravolt: --operator refused: " + problem + "; give the name as one line of plain text\n");
        QCOMPARE(sim.command("received"), QString("0"));
        QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty());
    }

    // A unit that cannot get its number (the records file lost its count
    // after the station opened it) is not started: the drive is left as it
    // came, the unit fails in "number" with the file's reason.
    void noNumberTouchesNoDrive() {
        // Starts silent so that the station stays in its wait while the table is taken away.
        SimProcess sim({"--fault", "no-reply"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records("no-number.sqlite");
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("set.ini", {"drive", "parameters"}), "--once", "--records",
                         file},
                        dir.path());
        // This line shows that the station is up and has its records file open. Dropping the table
        // earlier would change the file before the station opened it, which is a different case.
        QVERIFY2(station.until(port + ": waiting for a drive"), qPrintable(station.lines.join('\n')));
        sqlite3* db = nullptr;
        // A second connection to the file the station holds open, this time writable.
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        const int dropped = sqlite3_exec(db, "DROP TABLE unit_numbers", nullptr, nullptr, nullptr);
        // Closed before the result is checked, since a failing QCOMPARE returns at once and would
        // leave the connection open.
        sqlite3_close(db);
        QCOMPARE(dropped, SQLITE_OK);
        plug(sim);
        // Number 0 stands for a unit that never got one.
        QVERIFY2(station.until(port + " FAIL unit 0: number: ", true), qPrintable(station.lines.join('\n')));
        QCOMPARE(station.finish(), 1);
        // Filtering twice asks for both texts in the same line, not merely somewhere in the
        // output.
        QVERIFY2(!station.lines.filter(port + ": no unit number: ").filter("no such table: unit_numbers").isEmpty(),
                 qPrintable(station.lines.join('\n')));
        // Progress lines have the form "port: unit N: ..."; the absence of them shows that no step
        // was begun.
        QVERIFY2(station.lines.filter(port + ": unit ").isEmpty(), qPrintable(station.lines.join('\n')));
        for (int reg : changed)  // the parameter set never went down
            QCOMPARE(sim.get(reg), int(ParamMap()[std::size_t(reg)].startValue));
    }

    // What a unit would find wrong only once it is there is refused before
    // the first: exit 2, one line, no byte to a drive, no records file.
    void refusedBeforeFirstUnit_data() {
        QTest::addColumn<QStringList>("ports");  // DEV: the simulator's device, LINK a link to it
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("complaint");
        const QStringList drive{"[drive]", "version = 1.04"};
        const QStringList hex = QStringList{"[firmware]", "file = fw/drive-1.04.hex"} + drive;
        // Without a loader key the program looks for its default below the working folder. WORK in
        // the expected text is replaced by that folder's path in the test.
        QTest::newRow("default loader missing")
            << QStringList{"DEV"} << hex
            << "the flash cannot start: ERROR: Opening 'XMC1x_ASCLoader.hex' failed! cannot open the loader file "
               "'WORK/XMC1300/XMC1x_ASCLoader.hex': there is no such file";
        QTest::newRow("loader damaged") << QStringList{"DEV"}
                                        << QStringList{"[firmware]", "file = fw/drive-1.04.hex",
                                                       "loader = damaged.hex"} +
                                               drive
                                        << "Opening 'XMC1x_ASCLoader.hex' failed!";
        // The .ehex file does exist, as a copy of the plain one, so this row is not refused for a
        // missing firmware file. The test removes the key file's variable from the environment.
        QTest::newRow("no key file") << QStringList{"DEV"}
                                     << QStringList{"[firmware]", "file = fw/drive.ehex",
                                                    "loader = " DRAVOLT_TEST_LOADER_FILE} +
                                            drive
                                     << "the flash cannot start: ";
        QTest::newRow("firmware damaged")
            << QStringList{"DEV"}
            << QStringList{"[firmware]", "file = fw/damaged.hex", "loader = " DRAVOLT_TEST_LOADER_FILE} + drive
            << "the flash cannot start: ";
        QTest::newRow("boot-baud on raw TCP")
            << QStringList{"tcp:127.0.0.1:9"}
            << QStringList{"[firmware]", "file = fw/drive-1.04.hex", "boot-baud = 115200",
                           "loader = " DRAVOLT_TEST_LOADER_FILE} +
                   drive
            << "tcp:127.0.0.1:9: a raw-TCP serial server keeps its own baud rate, so the recipe's boot-baud 115200";
        QTest::newRow("same port twice") << QStringList{"DEV", "DEV"} << drive << " are the same port";
        // "5" is a port number, which the test maps to the simulator's device through
        // DRAVOLT_COM5. Both arguments then lead to one device although their texts differ.
        QTest::newRow("number and device") << QStringList{"5", "DEV"} << drive << "--port 5 and --port ";
        QTest::newRow("link and device") << QStringList{"DEV", "LINK"} << drive << " are the same port (";
        // Host names are equal regardless of case, and both addresses name port 9 of that host, so
        // a different protocol in front does not make them two ports.
        QTest::newRow("two servers, two kinds")
            << QStringList{"tcp:LOCALHOST:9", "rfc2217:localhost:9"} << drive << " are the same port";
    }
    void refusedBeforeFirstUnit() {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, sections);
        QFETCH(QString, complaint);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("fw"));
        // Real copies in the working folder, so that the rows which name them fail for the reason
        // under test and not for a missing file.
        for (const char* name : {"fw/drive-1.04.hex", "fw/drive.ehex"})
            QVERIFY(QFile::copy(dir.filePath("fw/drive-1.04.hex"), work.filePath(name)));
        for (const char* name : {"fw/damaged.hex", "damaged.hex"}) {
            QFile damaged(work.filePath(name));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // The start looks like an Intel HEX record of 0x10 data bytes, but what follows is not
            // hex, so reading it as a record has to fail.
            damaged.write(":10100000 not a record\r\n");
        }
        const QString link = work.filePath("by-id-link");
        // A symbolic link, giving the device a second path. Comparing path texts would see two
        // ports, so the program has to resolve the link.
        QVERIFY(QFile::link(sim.deviceName(), link));
        const QString path = work.filePath("recipe.ini");
        {
            // The file lives in a block of its own: leaving it closes and flushes the recipe
            // before the program starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sections.join('\n').toUtf8() + "\n");
        }
        QStringList arguments;
        // Taken by value because replace() edits the string in place. The result is one "--port"
        // and one name for each entry, as in "--port DEV --port LINK".
        for (QString port : ports)
            arguments << "--port" << port.replace("DEV", sim.deviceName()).replace("LINK", link);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DRAVOLT_COM5", sim.deviceName());
        // A key file configured on the machine that runs the tests would otherwise let the "no key
        // file" row get past the refusal.
        env.remove("DRAVOLT_EHEX_KEY_FILE");
        // Neither --once nor --records is given: the refusal alone has to end the program, and a
        // records file would appear under its default name in the working folder.
        const CliResult run = runDravolt(arguments + QStringList{"station", path}, {}, env, work.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        const QString said = run.err.trimmed();
        complaint.replace("WORK", work.path());
        QVERIFY2(said.startsWith("dravolt: ") && said.contains(complaint), qPrintable(said));
        QVERIFY2(!said.contains('\n'), qPrintable(said));
        QCOMPARE(sim.command("received"), QString("0"));
        // Checked by name, since this working folder also holds the files the test itself put
        // there.
        QVERIFY(!QFile::exists(work.filePath("dravolt-records.sqlite")));
    }

    // Two ports, three units each: plugged when the station waits for one,
    // unplugged when it waits for that; every unit flashed, set, saved and
    // jogged, each one a row of its own, the six numbered 1 to 6 across the
    // two ports, each number once.
    void twoPortsThreeUnits() {
        // Both start silent, so each of the six arrivals is made by plug() in answer to a line of
        // the station.
        SimProcess a({"--fault", "no-reply"});
        SimProcess b({"--fault", "no-reply"});
        QVERIFY2(a.isReady() && b.isReady(), qPrintable(a.errorText() + b.errorText()));
        SimProcess* sims[] = {&a, &b};
        const QString file = records("two-ports.sqlite");
        const QString recipePath = recipe("full.ini", {"firmware", "drive", "parameters", "save", "motion"});
        const QString operatorName = "Zhang Wei 张伟";
        Station station({"--port", a.deviceName(), "--port", b.deviceName(), "station", recipePath, "--records", file,
                         "--operator", operatorName},
                        dir.path());
        int plugged[2] = {};
        int passed[2] = {};
        QList<int> numbers;  // as the PASS lines give them
        bool stopping = false;
        QString line;
        // The station's output drives the test: each line is looked at for both ports, and the
        // simulator it concerns is plugged or unplugged. Nothing depends on fixed delays or on how
        // the two ports' lines interleave.
        while (station.next(line)) {
            for (int i = 0; i < 2; ++i) {
                const QString port = sims[i]->deviceName();
                // The limit leaves the fourth wait unanswered, so a port comes to rest after its
                // third unit.
                if (line == port + ": waiting for a drive" && plugged[i] < 3) {
                    plug(*sims[i]);
                    ++plugged[i];
                } else if (line == port + ": waiting until the drive is unplugged") {
                    unplug(*sims[i]);
                } else if (line.startsWith(port + " PASS unit ")) {
                    ++passed[i];
                    // " PASS unit " is 11 characters long, so what is left is the number. Any text
                    // after it would make toInt() give 0 and fail the comparison with 1 to 6.
                    numbers << line.mid(port.size() + 11).toInt();
                }
                QVERIFY2(!line.startsWith(port + " FAIL"), qPrintable(station.lines.join('\n')));
            }
            // Both wait for a fourth unit: the shift ends.
            const int waiting = station.lines.filter(QRegularExpression(": waiting for a drive$")).size();
            // Each port prints the wait four times, once before each of its three units and once
            // after the last, so 8 in all. The passes alone would be too early, as a PASS comes
            // before the drive is unplugged. The flag keeps the signal from being sent twice.
            if (!stopping && passed[0] == 3 && passed[1] == 3 && waiting == 8) {
                station.signal(SIGINT);
                stopping = true;
            }
        }
        // A stop while both ports are idle is a normal end. With a unit under way the same signal
        // gives 1, as in stopMidStep().
        QCOMPARE(station.finish(), 0);
        QCOMPARE(passed[0], 3);
        QCOMPARE(passed[1], 3);
        // Which port gets which number depends on timing, so the numbers are sorted first. What
        // has to hold is that 1 to 6 are all there, none missing or given twice.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 6}));

        // Sorted by port first: rows 0 to 2 belong to one port and 3 to 5 to the other, which the
        // index arithmetic below relies on.
        const QList<Row> units = query(file, "SELECT * FROM units ORDER BY port, unit");
        QCOMPARE(units.size(), 6);
        const QStringList allSteps{"flash pass",  "identity pass", "download pass",
                                   "verify pass", "eeprom pass",   "motion pass"};
        for (int i = 0; i < 6; ++i) {
            const Row& unit = units[i];
            // The port whose name sorts first owns rows 0 to 2. If that is b, then for i = 0 the
            // comparison is false == true, giving b, and for i = 4 it is false == false, giving a.
            const QString port = (a.deviceName() < b.deviceName()) == (i < 3) ? a.deviceName() : b.deviceName();
            QCOMPARE(unit["port"], port);
            if (i % 3 > 0)  // a port's units numbered in the order they ran
                QVERIFY(units[i - 1]["unit"].toInt() < unit["unit"].toInt());
            QCOMPARE(unit["result"], QString("pass"));
            // Empty and not NULL; query() would return "NULL" for the latter.
            QCOMPARE(unit["failed_step"], QString(""));
            QCOMPARE(unit["reason"], QString(""));
            QCOMPARE(unit["host"], QSysInfo::machineHostName());
            // Blank because the station was started without --ask-serial.
            QCOMPARE(unit["serial"], QString(""));
            QCOMPARE(unit["driver_id"], QString("1"));
            // The same before and after, since the simulator reports 1.04 from the start.
            QCOMPARE(unit["version_before"], QString("1.04"));
            QCOMPARE(unit["version_after"], QString("1.04"));
            QCOMPARE(unit["firmware_name"], QString("drive-1.04.hex"));
            QCOMPARE(unit["firmware_sha256"], firmwareSha);
            QCOMPARE(unit["param_name"], QString("customer.vdcfg"));
            QCOMPARE(unit["param_sha256"], paramSha);
            QCOMPARE(unit["program_version"], QString(DRAVOLT_VERSION));
            QCOMPARE(unit["operator"], operatorName);
            QCOMPARE(unit["recipe_name"], QString("full.ini"));
            QCOMPARE(unit["recipe_sha256"], fileSha256(recipePath));
            // The jog's last reading, within the recipe's bounds.
            QVERIFY2(std::abs(unit["motion_speed"].toInt() - 200) <= 2, qPrintable(unit["motion_speed"]));
            QCOMPARE(unit["pulse_error"], QString("0"));
            const double volts = unit["bus_voltage"].toDouble();
            QVERIFY2(volts >= 23 && volts <= 25, qPrintable(unit["bus_voltage"]));
            QVERIFY2(
                QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(unit["started"]).hasMatch(),
                qPrintable(unit["started"]));
            // The timestamps are of fixed width, largest unit first and all in UTC, so comparing
            // them as text compares them in time.
            QVERIFY(unit["started"] < unit["ended"]);
            // Skips rows 0 and 3, the first of each port, whose neighbour above is either absent
            // or from the other port.
            if (i % 3 > 0)
                QVERIFY(units[i - 1]["ended"] < unit["started"]);  // one unit after another on a port
            QCOMPARE(steps(file, unit["id"]), allSteps);
            // The save's record says what was verified of it, and what was not.
            const QList<Row> save = query(file,
                                          "SELECT reason FROM steps WHERE name = 'eeprom' AND unit_id = " + unit["id"]);
            QCOMPARE(save.size(), 1);
            QVERIFY2(save[0]["reason"].startsWith("the drive took the save: no \"EEPROM error\" alarm, register 90 "
                                                  "back to 0") &&
                         save[0]["reason"].endsWith("what its EEPROM holds shows only after a power cycle"),
                     qPrintable(save[0]["reason"]));
        }
        // What the drives got: the firmware in flash, the customer's values in EEPROM.
        for (SimProcess* sim : sims) {
            QString difference = flashDifference(dumpFlash(*sim, dir.filePath("flash.bin")), memory);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            // Asks for the stored EEPROM value and not for the live register, which would look
            // right after the download even without the save.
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
        // The flash step fails and leaves the drive in its loader, where it no longer answers as a
        // drive; that is the state expected here. The steps after a failed one must not appear in
        // the list.
        QTest::newRow("failed erase")
            << QStringList{"--bsl-fault", "header:3=FB"} << flash << "flash"
            << "Erase error; Stopped at step \"erase and programming\": the drive waits in its bootstrap loader"
            << "does not answer" << QStringList{"flash fail"};
        // 103 is version 1.03 in hundredths. The flash still passes, because the version is judged
        // by the identity step that follows it.
        QTest::newRow("wrong version") << QStringList{"--driver-ver", "103"} << flash << "identity"
                                       << "the drive reports version 1.03, the recipe wants 1.04"
                                       << "answers, version 1.03, driver ID 1"
                                       << QStringList{"flash pass", "identity fail"};
        QTest::newRow("wrong driver id") << QStringList{"--driver-id", "7"} << set << "identity"
                                         << "the drive reports driver ID 7, the recipe wants 1"
                                         << "answers, version 1.04, driver ID 7" << QStringList{"identity fail"};
        // The drive falls silent part way through the set. The expected text stops before the
        // register number, so the row does not depend on how far the download got.
        QTest::newRow("unplugged mid-download") << QStringList{"--fault-after", "12", "no-reply"} << set << "download"
                                                << "Download stopped at register "
                                                << "does not answer" << QStringList{"identity pass", "download fail"};
        // Allowed is 198 to 202 RPM, from a jog speed of 200 and a tolerance of 2; the simulator
        // is set to show 150.
        QTest::newRow("speed out of tolerance")
            << QStringList{"--set", "10", "150"} << jog << "motion"
            << "speed 150 RPM, the jog's is 200 +/- 2"
            << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        QTest::newRow("pulses do not follow") << QStringList{"--set", "14", "0", "--set", "15", "0"} << jog << "motion"
                                              << "external pulses 0 against"
                                              << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        // The register counts in hundredths of a volt: 2000 is 20.00 V, below the recipe's 23.
        QTest::newRow("bus voltage low") << QStringList{"--set", "11", "2000"} << jog << "motion"
                                         << "bus voltage 20.00 V, outside 23.00..25.00 V"
                                         << "answers, version 1.04" << QStringList{"identity pass", "motion fail"};
        // The save as far as the drive shows it: its alarm, its save register.
        const QStringList saved{"drive", "parameters", "save"};
        // The save runs after download and verify, so both have passed in these rows and the
        // EEPROM step alone fails.
        const QStringList throughVerify{"identity pass", "download pass", "verify pass", "eeprom fail"};
        QTest::newRow("save not done") << QStringList{"--stuck", "90"} << saved << "eeprom"
                                       << "the drive raised its \"EEPROM error\" alarm after the save: the set is "
                                          "not saved"
                                       << "answers, version 1.04" << throughVerify;
        // The same stuck register as in the row before, but already holding 1. The failure then
        // shows in the register that does not return to 0, not in the alarm.
        QTest::newRow("save register stays set")
            << QStringList{"--stuck", "90", "--set", "90", "1"} << saved << "eeprom"
            << "the save is not done: register 90 still reads 1 after the save's wait"
            << "answers, version 1.04" << throughVerify;
        // The alarm is on from the start and yet the earlier steps pass: it is judged just before
        // the save, since an old alarm could not be told from one the save raised.
        QTest::newRow("EEPROM alarm before the save") << QStringList{"--alarm", "32"} << saved << "eeprom"
                                                      << "the drive's \"EEPROM error\" alarm is on before the save"
                                                      << "answers, version 1.04" << throughVerify;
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
        // The row's name goes into the file name with spaces as hyphens, as in
        // "fault-failed-erase.sqlite", giving each row an empty records file.
        const QString file = records(QString("fault-%1.sqlite").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("fault.ini", sections), "--once", "--ask-serial",
                         "--records", file},
                        dir.path());
        // The answer is sent once the question has been seen, so the serial number is known to
        // belong to the first unit.
        QVERIFY2(station.until(port + ": serial number of the next unit?"), qPrintable(station.lines.join('\n')));
        station.process.write("SN-0042\n");
        QCOMPARE(station.finish(), 1);
        const QString out = station.lines.join('\n');
        // The port is escaped because a device name may hold characters with a meaning in a
        // pattern. The anchor and the space after the port leave out progress lines, which have a
        // colon there.
        const QStringList ends = station.lines.filter(
            QRegularExpression("^" + QRegularExpression::escape(port) + " (PASS|FAIL|STOPPED) "));
        QCOMPARE(ends.size(), 1);
        QVERIFY2(ends[0].startsWith(port + " FAIL unit 1: " + step + ": "), qPrintable(out));
        QVERIFY2(ends[0].contains(reason), qPrintable(out));
        // The expected state may be just the beginning, as in "answers, version 1.04", which the
        // station may continue with the driver ID.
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
        // Rebuilds the printed line from the record: operator and records file must give the same
        // reason word for word.
        QCOMPARE(ends[0], port + " FAIL unit 1: " + step + ": " + units[0]["reason"]);
        QCOMPARE(steps(file, units[0]["id"]), ran);
        // This includes the drive that went silent during the download: its record still has to
        // hold the version, although the drive can no longer be asked at the end.
        if (step != "flash" && step != "identity")
            QCOMPARE(units[0]["version_after"], QString("1.04"));
        // A jog judged keeps its readings, the ones its reason names.
        const QString why = units[0]["reason"];
        if (const auto m = QRegularExpression(R"(^speed (-?\d+) RPM)").match(why); m.hasMatch())
            QCOMPARE(units[0]["motion_speed"], m.captured(1));
        // The error is external minus command pulses. With 0 external pulses it is the command
        // count with its sign turned.
        if (const auto m = QRegularExpression(R"(^external pulses (-?\d+) against command pulses (-?\d+))").match(why);
            m.hasMatch())
            QCOMPARE(units[0]["pulse_error"].toLongLong(), m.captured(1).toLongLong() - m.captured(2).toLongLong());
        // Compared as numbers, so "20.00" in the reason and "20" in the record count as equal.
        if (const auto m = QRegularExpression(R"(^bus voltage ([\d.]+) V)").match(why); m.hasMatch())
            QCOMPARE(units[0]["bus_voltage"].toDouble(), m.captured(1).toDouble());
        // Compares two conditions, so it checks both ways: the speed is NULL when no jog was
        // judged, which is any other step or an alarm that came before the jog, and it must be
        // filled in otherwise.
        QCOMPARE(units[0]["motion_speed"] == "NULL", step != "motion" || why.startsWith("an alarm before"));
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
        // 600 seconds keeps the jog running until the signal, whatever the speed of the machine,
        // so the stop cannot arrive after the step has ended.
        const QString path = recipe("long-jog.ini",
                                    {"drive", "[motion]", "jog-speed = 100", "seconds = 600", "speed-tolerance = 0",
                                     "pulse-tolerance = 0", "bus-voltage-min = 0", "bus-voltage-max = 100"});
        Station station({"--port", sim.deviceName(), "station", path, "--records", file}, dir.path());
        QVERIFY2(station.until(sim.deviceName() + ": unit 1: identity passed", true),
                 qPrintable(station.lines.join('\n')));
        // Bit 0 of the status register is set while the motor jogs. It is polled over the
        // simulator's control line, which does not disturb the station's own traffic. The check
        // inside ends the test if the station quits instead of waiting forever.
        while ((sim.get(kRegDriveStatus) & 1) == 0) {  // the jog runs: now the stop comes mid-step
            QVERIFY(sim.get(kRegDriveStatus) >= 0);
            QVERIFY(station.process.state() != QProcess::NotRunning);
        }
        station.signal(signal);
        // A stopped unit counts as not passed, hence 1.
        QCOMPARE(station.finish(), 1);
        QVERIFY2(station.lines.contains(sim.deviceName() + " STOPPED unit 1: motion: stopped"),
                 qPrintable(station.lines.join('\n')));
        // Read after the program has ended: it must not leave the motor running behind it.
        QCOMPARE(sim.get(kRegDriveStatus) & 1, 0);
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("stopped"));
        QCOMPARE(units[0]["failed_step"], QString("motion"));
        QCOMPARE(units[0]["reason"], QString("stopped"));
        // The step cut short has a row of its own, marked stopped, next to the one that had
        // passed.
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
        // The station's output does not say when the loader is entered, so the simulator is asked.
        // The check in the loop fails the test if the station ends before that.
        while (sim.command("mode") != "bootstrap")
            QVERIFY(station.process.state() != QProcess::NotRunning);
        station.signal(SIGINT);
        QCOMPARE(station.finish(), 1);
        const QStringList ends = station.lines.filter(port + " STOPPED unit 1: flash: stopped; ");
        QCOMPARE(ends.size(), 1);
        const QString lead = "the drive waits in its bootstrap loader: power it off and on, then run `";
        const qsizetype from = ends[0].indexOf(lead);
        QVERIFY2(from >= 0 && ends[0].endsWith(" --recover`"), qPrintable(ends[0]));
        // Takes what stands between the backticks: the text after the lead, less the closing one.
        const QString printed = ends[0].mid(from + lead.size()).chopped(1);
        QVERIFY2(printed.startsWith("dravolt --port " + port + " --baud 38400 flash "), qPrintable(printed));
        // The stop itself must not pretend to bring the drive back; it is still in its loader and
        // needs the printed line.
        QCOMPARE(sim.command("mode"), QString("bootstrap"));
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("stopped"));
        QCOMPARE(units[0]["failed_step"], QString("flash"));
        // The way back is part of the recorded reason, so it can be looked up after the terminal
        // is gone.
        QCOMPARE(ends[0], port + " STOPPED unit 1: flash: " + units[0]["reason"]);
        QCOMPARE(steps(file, units[0]["id"]), QStringList{"flash stopped"});

        // The line works as printed, from another folder: the drive is
        // powered off and on (still in its loader) and reprogrammed.
        QCOMPARE(sim.command("restart"), QString("ok"));
        QCOMPARE(sim.command("mode"), QString("bootstrap"));
        recoverAsPrinted(sim, printed);
    }

    // Each file is read once per unit: replaced while the drive is in its
    // loader, the firmware programmed is the one read at the flash's start,
    // the parameters sent are the ones read at the download, and the record
    // holds the hashes of those bytes.
    void filesReadOncePerUnit_data() {
        QTest::addColumn<bool>("spoiled");  // the set replaced by a file that is no parameter set
        QTest::newRow("another set") << false;
        QTest::newRow("no parameter set") << true;
    }
    void filesReadOncePerUnit() {
        QFETCH(bool, spoiled);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString firmware = dir.filePath("fw/once-1.04.hex");
        const QString set = dir.filePath("once.vdcfg");
        // QFile::copy() does not overwrite, and this test runs once for each of two rows in the
        // same folder.
        QFile::remove(firmware);
        QVERIFY(QFile::copy(dir.filePath("fw/drive-1.04.hex"), firmware));
        QVERIFY(WriteParamFile(set.toStdString(), params.data()).ok);
        // Raw lines instead of the ready blocks, since this test replaces its files and the shared
        // ones have to stay as they are.
        const QString path = recipe("once.ini",
                                    {"[firmware]", "file = fw/once-1.04.hex", "loader = " DRAVOLT_TEST_LOADER_FILE,
                                     "drive", "[parameters]", "file = once.vdcfg"});
        const QString file = records(spoiled ? "once-spoiled.sqlite" : "once.sqlite");
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", path, "--once", "--records", file}, dir.path());
        QVERIFY2(station.until(port + ": unit 1: a drive answers", true), qPrintable(station.lines.join('\n')));
        // The moment between the two reads: the firmware has been read for the flash, and the
        // parameters are not needed until the download.
        while (sim.command("mode") != "bootstrap")
            QVERIFY(station.process.state() != QProcess::NotRunning);

        // Both replaced whole (a rename), as an editor or a copy tool does.
        ParamWords other = params;
        const auto moved = static_cast<std::size_t>(changed[0]);
        // The new set differs from the old one in a single register, put back to its start value.
        // The other changed register stays at start + 1, so the result shows which set was sent.
        other[moved] = ParamMap()[moved].startValue;
        QVERIFY(WriteParamFile(set.toStdString() + ".new", other.data()).ok);
        if (spoiled)
            QVERIFY(QFile::resize(set + ".new", 399));
        // A valid HEX file with an end record and no data. If the firmware were read again, both
        // its hash and the flash content would come out different.
        QFile replacedFirmware(firmware + ".new");
        QVERIFY(replacedFirmware.open(QIODevice::WriteOnly));
        replacedFirmware.write(":00000001FF\r\n");
        // Closed so that the content is on disk before the file takes the other's name.
        replacedFirmware.close();
        // The C function replaces an existing target on POSIX systems, which QFile::rename()
        // refuses to do. A reader sees either the old file or the new one, never a mixture.
        QCOMPARE(std::rename(qPrintable(set + ".new"), qPrintable(set)), 0);
        QCOMPARE(std::rename(qPrintable(firmware + ".new"), qPrintable(firmware)), 0);
        QFile setFile(set);
        QVERIFY(setFile.open(QIODevice::ReadOnly));
        const QString otherSha = QCryptographicHash::hash(setFile.readAll(), QCryptographicHash::Sha256).toHex();

        QCOMPARE(station.finish(), spoiled ? 1 : 0);
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        // The copy has the same bytes as the shared firmware file, so its hash is the expected
        // one.
        QCOMPARE(units[0]["firmware_sha256"], firmwareSha);
        if (spoiled) {
            // Checked again as it is read: nothing of it reaches the drive.
            QCOMPARE(units[0]["result"], QString("fail"));
            QCOMPARE(units[0]["failed_step"], QString("download"));
            QVERIFY2(units[0]["reason"].contains("is not a parameter file"), qPrintable(units[0]["reason"]));
            // The simulator began with start values and the set would have raised this register by
            // one, so the start value means that nothing was sent.
            QCOMPARE(sim.get(changed[0]), int(ParamMap()[std::size_t(changed[0])].startValue));
            return;
        }
        QCOMPARE(units[0]["result"], QString("pass"));
        QString difference = flashDifference(dumpFlash(sim, dir.filePath("once.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The hash of the replacement, not of the set that was there when the station started.
        QCOMPARE(units[0]["param_sha256"], otherSha);
        for (int reg : changed)
            QCOMPARE(sim.get(reg), int(other[std::size_t(reg)]));
    }

    // A flash that leaves the drive in its loader: the port is not polled
    // while it waits there, and the station reprograms it when asked, after
    // the operator has powered it off and on.
    void recoveryThroughTheStation() {
        SimProcess sim({"--bsl-fault", "header:3=FB"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records("recovery.sqlite");
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("recovery.ini", {"firmware", "drive"}), "--records", file},
                        dir.path());
        QVERIFY2(station.until(port + ": unit 1's drive waits in its bootstrap loader; this port is not polled until "
                                      "it is reprogrammed: power the drive off and on, then press Enter to have the "
                                      "station reprogram it"),
                 qPrintable(station.lines.join('\n')));
        QVERIFY(!station.lines.filter(port + " FAIL unit 1: flash: Erase error").isEmpty());
        // Left alone for longer than two polls: not a byte goes to the loader.
        const QString received = sim.command("received");
        QTest::qWait(int(2500 * 0.5) + 250);
        QCOMPARE(sim.command("received"), received);

        // Cleared before the restart, so that the reprogramming does not run into the same erase
        // fault.
        QCOMPARE(sim.command("bsl-fault none"), QString("ok"));
        QCOMPARE(sim.command("restart"), QString("ok"));
        QCOMPARE(sim.command("mode"), QString("bootstrap"));
        // An empty line, which is what pressing Enter sends.
        station.process.write("\n");
        QVERIFY2(station.until(port + ": recovered: the drive runs its firmware again, version 1.04, driver ID 1"),
                 qPrintable(station.lines.join('\n')));
        // After the recovery the drive is still unit 1's. The station waits for it to be unplugged
        // and does not start a second unit, which the single row below confirms.
        QVERIFY2(station.until(port + ": waiting until the drive is unplugged"), qPrintable(station.lines.join('\n')));
        QCOMPARE(sim.command("mode"), QString("modbus"));
        const QString difference = flashDifference(dumpFlash(sim, dir.filePath("recovery.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        station.signal(SIGINT);
        // Unit 1 stays a failure even though its drive was brought back, so the exit code is 1.
        QCOMPARE(station.finish(), 1);
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["failed_step"], QString("flash"));
    }

    // Through a serial server, which lets one user have its port: while the
    // drive waits in its loader the station lets the port go, so the line it
    // printed reprograms the drive by hand, as printed, the station still running.
    void recoveryByHandThroughASerialServer() {
        SimProcess sim({"--bsl-fault", "header:3=FB"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // Puts the simulator's device behind an RFC 2217 server; the station and the printed line
        // both reach it under the server's port name.
        Ser2net server({{Ser2net::Rfc2217, sim.deviceName().toStdString()}});
        QVERIFY2(server.isReady(), qPrintable(server.errorText()));
        const QString port = server.portName(0);
        Station station({"--port", port, "station", recipe("by-hand.ini", {"firmware", "drive"}), "--records",
                         records("by-hand.sqlite")},
                        dir.path());
        QVERIFY2(station.until(port + ": unit 1's drive waits in its bootstrap loader", true),
                 qPrintable(station.lines.join('\n')));
        const QStringList ends = station.lines.filter(port + " FAIL unit 1: flash: ");
        QCOMPARE(ends.size(), 1);
        const QString lead = "power it off and on, then run `";
        const qsizetype from = ends[0].indexOf(lead);
        QVERIFY2(from >= 0 && ends[0].endsWith("`"), qPrintable(ends[0]));
        QCOMPARE(sim.command("bsl-fault none"), QString("ok"));
        QCOMPARE(sim.command("restart"), QString("ok"));
        recoverAsPrinted(sim, ends[0].mid(from + lead.size()).chopped(1));
        // The checks in recoverAsPrinted() return from that helper alone, so the test has to stop
        // here by itself.
        if (QTest::currentTestFailed())
            return;
        // The recovery must have worked beside a running station, not because the station had
        // ended and freed the port.
        QVERIFY(station.process.state() != QProcess::NotRunning);
        station.signal(SIGINT);
        QCOMPARE(station.finish(), 1);
    }

    // A drive silent for a moment after its unit is that unit come back, not
    // a new one, unless what it answers says it is another drive.
    void shortSilence_data() {
        QTest::addColumn<QString>("change");  // a simulator command given during the silence
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the same drive") << QString() << 1 << 0;
        // NEXT becomes one above the present value of register 27, so the parameter set is sure to
        // differ whatever the simulator starts with.
        QTest::newRow("another parameter set") << "set 27 NEXT" << 2 << 0;
        QTest::newRow("another driver ID") << "set 93 7" << 2 << 1;  // the recipe wants 1
    }
    void shortSilence() {
        QFETCH(QString, change);
        QFETCH(int, units);
        QFETCH(int, exitCode);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records(QString("silence-%1.sqlite").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString port = sim.deviceName();
        Station station({"--port", port, "station", recipe("silence.ini", {"drive", "parameters"}), "--records", file},
                        dir.path());
        const QString waitUnplug = port + ": waiting until the drive is unplugged";
        QVERIFY2(station.until(waitUnplug), qPrintable(station.lines.join('\n')));
        // One poll past the silent reads that mean "unplugged".
        QCOMPARE(sim.command("silent-for 4"), QString("ok"));
        // Given over the control line after the silence has begun, so the drive that answers next
        // is already the changed one.
        if (!change.isEmpty())
            QCOMPARE(sim.command(QString(change).replace("NEXT", QString::number(sim.get(27) + 1))), QString("ok"));
        // The same drive is announced by a progress line, with a colon after the port. A different
        // one shows by the end line of unit 2, with a space there, such as "port PASS unit 2".
        const QString sign = units == 1 ? port + ": the drive answers again after " : port + " ";
        QString line;
        bool signSeen = false;
        while (!signSeen && station.next(line))
            signSeen = line.startsWith(sign) && (units == 1 || line.contains(" unit 2"));
        QVERIFY2(signSeen, qPrintable(station.lines.join('\n')));
        // Waits for a second such line, after the return or after unit 2, so that the signal comes
        // between units and the exit code reflects the results alone.
        QVERIFY2(station.until(waitUnplug), qPrintable(station.lines.join('\n')));
        station.signal(SIGINT);
        QCOMPARE(station.finish(), exitCode);
        QCOMPARE(query(file, "SELECT * FROM units").size(), units);
        // Either no end line for unit 2 or exactly one: units - 1 is 0 for the same drive and 1
        // for another.
        QCOMPARE(station.lines.filter(QRegularExpression(" (PASS|FAIL) unit 2")).size(), units - 1);
    }

    // A drive that reports the recipe's version is not flashed again with
    // --skip-flash-if-current; the step is there, skipped.
    // Two ports' traffic in one log: each line whole and led by its port, so
    // that the frames of one drive can be told from the other's.
    void trafficPerPort() {
        SimProcess a;
        SimProcess b;
        QVERIFY2(a.isReady() && b.isReady(), qPrintable(a.errorText() + b.errorText()));
        const QString log = dir.filePath("traffic.log");
        Station station({"--port", a.deviceName(), "--port", b.deviceName(), "--log", log, "station",
                         recipe("traffic.ini", {"drive"}), "--once", "--records", records("traffic.sqlite")},
                        dir.path());
        // With --once the station ends by itself after one unit on each port, so no signal is
        // needed.
        QCOMPARE(station.finish(), 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        int frames[2] = {};
        // The closing bracket belongs to the prefix, so that a port ending in "/1" is not taken
        // for the start of one ending in "/10".
        const QString prefixes[2] = {"[" + a.deviceName() + "] ", "[" + b.deviceName() + "] "};
        for (const QString& line : lines) {
            // -1 marks a line that belongs to neither port, which the next check turns into a
            // failure showing that line.
            const int port = line.startsWith(prefixes[0]) ? 0 : line.startsWith(prefixes[1]) ? 1 : -1;
            QVERIFY2(port >= 0, qPrintable(line));
            const QString rest = line.mid(prefixes[port].size());
            QVERIFY2(!rest.contains("[/"), qPrintable(line));  // another port's line run into this one
            if (rest.contains("TX:") || rest.contains("RX:"))
                ++frames[port];
        }
        // At least a request and its answer on each port; without this an empty log would pass.
        QVERIFY2(frames[0] >= 2 && frames[1] >= 2, qPrintable(lines.join('\n')));
    }

    void skipFlashIfCurrent() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString file = records("skip.sqlite");
        // The simulator reports 1.04 by default, the version the recipe asks for, which is the
        // condition for skipping.
        CliResult run = runDravolt({"--port", "PORT", "station", recipe("skip.ini", {"firmware", "drive"}), "--once",
                                    "--skip-flash-if-current", "--records", file},
                                   sim.deviceName(), QProcessEnvironment::systemEnvironment(), dir.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(sim.deviceName() + ": unit 1: flash skipped: the drive reports 1.04 already"),
                 qPrintable(run.out.join('\n')));
        const QByteArray flash = dumpFlash(sim, dir.filePath("skip.bin"));
        // 0x10000 is 65536 bytes, all 0xFF as in blank flash. The firmware would have left its
        // data there.
        QCOMPARE(flash, QByteArray(0x10000, char(0xFF)));  // never erased: no byte went to its loader
        const QList<Row> units = query(file, "SELECT * FROM units");
        QCOMPARE(units.size(), 1);
        QCOMPARE(units[0]["result"], QString("pass"));
        // The skipped flash keeps its row, and the identity check still runs after it.
        QCOMPARE(steps(file, units[0]["id"]), (QStringList{"flash skipped", "identity pass"}));
    }
};

// A main function with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(StationTest)
#include "test_station.moc"
