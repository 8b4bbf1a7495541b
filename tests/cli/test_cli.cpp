// dravolt against dravolt-sim: output, effects on the drive, exit codes and
// error texts.

#include "tests/support/CliRun.h"
#include "tests/support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Starts a simulator, runs the command-line program against it and checks what it printed and what
// changed in the registers. commands() runs one table row at a time; the slots after it cover what
// a row cannot hold, such as two runs against one simulator, the traffic lines or a changed
// environment. PORT in the arguments stands for the simulator's device, whose name is handed to
// runDravolt. Exit codes tell failures apart: 1 for the exchange with the drive, 2 for usage, 3
// for the port, 4 for a file. Register checks ask the simulator itself, not the program under
// test.
class CliTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before commands() and then runs that slot once per row. QFETCH finds a
    // column by its name and type, and each row must stream its values in the order the columns
    // are added here.
    void commands_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");  // exact stdout lines
        QTest::addColumn<QString>("err");      // stderr contains
        QTest::addColumn<int>("reg");          // register to check afterwards (-1: none)
        QTest::addColumn<int>("value");
        const QStringList quiet{"--noise", "0"};
        const QStringList none;
        QTest::newRow("read one") << quiet << QStringList{"--port", "PORT", "read", "27"} << 0 << QStringList{"27 500"}
                                  << "" << -1 << 0;
        // 0x1A is 26, so a count of 2 gives registers 26 and 27. The port comes after the command
        // here, so options must be accepted on either side of it.
        QTest::newRow("read hex start") << quiet << QStringList{"read", "0x1A", "2", "--port", "PORT"} << 0
                                        << QStringList{"26 50", "27 500"} << "" << -1 << 0;
        // The port is joined to its option with an equals sign, so PORT has to be replaced inside
        // an argument too, not only where it is a whole one.
        QTest::newRow("read bus voltage") << quiet << QStringList{"--port=PORT", "read", "10", "2"} << 0
                                          << QStringList{"10 0", "11 2400"} << "" << -1 << 0;
        // Both sides are moved to address 9; with only one of them changed the read would end like
        // the "other slave" row, in a time-out.
        QTest::newRow("read slave 9") << QStringList{"--slave", "9"}
                                      << QStringList{"--slave", "9", "--port", "PORT", "read", "94"} << 0
                                      << QStringList{"94 104"} << "" << -1 << 0;
        QTest::newRow("write decimal") << none << QStringList{"--port", "PORT", "write", "27", "600"} << 0
                                       << QStringList{} << "" << 27 << 600;
        // 0x258 is 2*256 + 5*16 + 8 = 600, the same value as in the decimal row.
        QTest::newRow("write hex") << none << QStringList{"--port", "PORT", "write", "27", "0x258"} << 0
                                   << QStringList{} << "" << 27 << 600;
        // Registers hold 16 bits, so -1 is stored as 65536 - 1 = 65535. The leading minus must not
        // make the parser take the value for an option.
        QTest::newRow("write negative") << none << QStringList{"--port", "PORT", "write", "83", "-1"} << 0
                                        << QStringList{} << "" << 83 << 65535;
        // The lowest value accepted: 65536 - 32768 = 32768. One less is refused in "write too
        // small".
        QTest::newRow("write -32768") << none << QStringList{"--port", "PORT", "write", "83", "-32768"} << 0
                                      << QStringList{} << "" << 83 << 32768;
        QTest::newRow("bad CRC") << QStringList{"--fault", "bad-crc"} << QStringList{"--port", "PORT", "read", "0"} << 1
                                 << QStringList{} << "Modbus CRC error" << -1 << 0;
        // Register 27 holds 500 at the start, so 1 afterwards shows that the write reached the
        // drive even though the run ended with exit code 1.
        QTest::newRow("no reply") << QStringList{"--fault", "no-reply"}
                                  << QStringList{"--port", "PORT", "write", "27", "1"} << 1 << QStringList{}
                                  << "Modbus timeout" << 27 << 1;  // taken, only the reply is lost
        // Without --slave the simulator answers at address 1, so a request to 2 gets silence, not
        // an error reply.
        QTest::newRow("other slave") << none << QStringList{"--port", "PORT", "--slave", "2", "read", "0"} << 1
                                     << QStringList{} << "Modbus timeout" << -1 << 0;
        // The range is 199 and 200. The command line lets it through, unlike 450 with 51 below, so
        // the failure comes from the exchange and the exit code is 1, not 2.
        QTest::newRow("exception past the map") << none << QStringList{"--port", "PORT", "read", "199", "2"} << 1
                                                << QStringList{} << "Modbus Missing data" << -1 << 0;
        // The reply is 200 ms late but well inside the 5000 ms time-out, so this is a plain
        // success with nothing on stderr.
        QTest::newRow("long timeout") << QStringList{"--fault", "late-reply", "--late-ms", "200"}
                                      << QStringList{"--port", "PORT", "--timeout", "5000", "read", "27"} << 0
                                      << QStringList{"27 500"} << "" << -1 << 0;
        // Shows that the line settings are accepted together and that a read still works with
        // them; the row does not look at the settings of the opened port.
        QTest::newRow("parity and stop bits")
            << none
            << QStringList{"--port", "PORT", "--parity", "even", "--stop", "2", "--baud", "115200", "read", "28"} << 0
            << QStringList{"28 128"} << "" << -1 << 0;
        // From here on most rows expect exit code 2: the command line itself is wrong, and the
        // message must name the part that is.
        QTest::newRow("no command") << none << QStringList{"--port", "PORT"} << 2 << QStringList{} << "no command" << -1
                                    << 0;
        QTest::newRow("unknown command") << none << QStringList{"--port", "PORT", "erase"} << 2 << QStringList{}
                                         << "unknown command" << -1 << 0;
        QTest::newRow("read without start")
            << none << QStringList{"--port", "PORT", "read"} << 2 << QStringList{} << "read START" << -1 << 0;
        QTest::newRow("read 198") << none << QStringList{"--port", "PORT", "read", "0", "198"} << 2 << QStringList{}
                                  << "COUNT" << -1 << 0;
        // Modbus allows at most 125 registers in one read, 250 data bytes in the reply. 126 is the
        // first count over the limit, and the message has to give both the range and the number
        // typed.
        QTest::newRow("read 126") << none << QStringList{"--port", "PORT", "read", "0", "126"} << 2 << QStringList{}
                                  << "COUNT must be 1..125, not 126" << -1 << 0;
        // The count of 51 is allowed by itself; what is refused is the end of the range, since 450
        // + 51 - 1 = 500.
        QTest::newRow("read past the image") << none << QStringList{"--port", "PORT", "read", "450", "51"} << 2
                                             << QStringList{} << "out of range" << -1 << 0;
        QTest::newRow("read not a number")
            << none << QStringList{"--port", "PORT", "read", "ten"} << 2 << QStringList{} << "START" << -1 << 0;
        // 65535 is the largest value 16 bits can hold, so this is the first one above it. Register
        // 27 must keep its 500: a refused value may not be cut down to 16 bits and sent.
        QTest::newRow("write too big") << none << QStringList{"--port", "PORT", "write", "27", "65536"} << 2
                                       << QStringList{} << "VALUE" << 27 << 500;
        QTest::newRow("write too small") << none << QStringList{"--port", "PORT", "write", "27", "-32769"} << 2
                                         << QStringList{} << "VALUE" << 27 << 500;
        QTest::newRow("write one argument") << none << QStringList{"--port", "PORT", "write", "27"} << 2
                                            << QStringList{} << "write REG VALUE" << -1 << 0;
        QTest::newRow("bad parity") << none << QStringList{"--port", "PORT", "--parity", "high", "read", "0"} << 2
                                    << QStringList{} << "--parity" << -1 << 0;
        QTest::newRow("bad stop bits") << none << QStringList{"--port", "PORT", "--stop", "3", "read", "0"} << 2
                                       << QStringList{} << "--stop" << -1 << 0;
        // The unknown option is followed by something that looks like its value. The complaint
        // must be about the option, not about a command named 9.
        QTest::newRow("unknown option") << none << QStringList{"--port", "PORT", "--speed", "9", "read", "0"} << 2
                                        << QStringList{} << "unknown option" << -1 << 0;
        // Known from the tables at once: it takes no value, and the command after it stays the command.
        QTest::newRow("unknown option, no value") << none << QStringList{"--port", "PORT", "--bogus", "read", "0"} << 2
                                                  << QStringList{} << "unknown option --bogus" << -1 << 0;
        // Leaving out the port is a usage error with code 2, while a port that is given but cannot
        // be used gives 3, as in the next row.
        QTest::newRow("no port") << none << QStringList{"read", "0"} << 2 << QStringList{} << "--port" << -1 << 0;
        QTest::newRow("missing device") << none << QStringList{"--port", "/dev/ttyUSB31-none", "read", "0"} << 3
                                        << QStringList{} << "does not exist" << -1 << 0;
        // An exception reply is said at once, by name.
        QTest::newRow("exception") << none << QStringList{"--port", "PORT", "read", "190", "20"} << 1 << QStringList{}
                                   << "Modbus exception 2 (illegal data address)" << -1 << 0;
        // An adapter that echoes what it sends, with and without --echo; flash-free commands alike.
        const QStringList echoing{"--echo", "--wire", "--noise", "0"};
        // The program is told of the echo, so it has to skip the copy of its own request before
        // the reply, and it has nothing to report on stderr.
        QTest::newRow("echo on, read") << echoing << QStringList{"--port", "PORT", "--echo", "read", "27"} << 0
                                       << QStringList{"27 500"} << "" << -1 << 0;
        QTest::newRow("echo on, write") << echoing << QStringList{"--echo", "--port", "PORT", "write", "27", "640"} << 0
                                        << QStringList{} << "" << 27 << 640;
        // The echo is found out during the run: the read still succeeds with code 0, and stderr
        // says that the handling was switched on.
        QTest::newRow("echo off, read") << echoing << QStringList{"--port", "PORT", "read", "27"} << 0
                                        << QStringList{"27 500"}
                                        << "The adapter echoes what it sends: echo handling is on for this link" << -1
                                        << 0;
        // Harder than the read, because the reply to a single-register write repeats the request
        // byte for byte and so looks exactly like an echo.
        QTest::newRow("echo off, write") << echoing << QStringList{"--port", "PORT", "write", "27", "640"} << 0
                                         << QStringList{}
                                         << "The adapter echoes what it sends: echo handling is on for this link" << 27
                                         << 640;
        // The copy of a write on an echoing line where no drive answers is no
        // reply: the read first shows the echo, and the write then waits for a
        // reply after it.
        QTest::newRow("echo off, write, no drive")
            << QStringList{"--echo", "--wire", "--slave", "2"} << QStringList{"--port", "PORT", "write", "27", "640"}
            << 1 << QStringList{} << "Modbus timeout" << 27 << 500;
        // The opposite mistake: --echo is given but nothing is echoed. A program that always
        // dropped the first copy would throw away the only reply to the write, so it must notice
        // and still end with 0.
        QTest::newRow("echo on, adapter silent, write")
            << QStringList{"--wire"} << QStringList{"--echo", "--port", "PORT", "write", "27", "640"} << 0
            << QStringList{} << "The adapter does not echo what it sends: echo handling is off for this link" << 27
            << 640;
        // Slave 0 is every drive; 248-255 are no drive's.
        QTest::newRow("broadcast write") << none << QStringList{"--port", "PORT", "--slave", "0", "write", "27", "640"}
                                         << 0 << QStringList{} << "sent to every drive; a broadcast has no reply" << 27
                                         << 640;
        // Unlike the broadcast write, a read needs a reply and cannot go to every drive at once.
        // It ends with code 1, not the usage code 2.
        QTest::newRow("broadcast read") << none << QStringList{"--port", "PORT", "--slave", "0", "read", "27"} << 1
                                        << QStringList{} << "0 (every drive) takes writes only" << -1 << 0;
        // 248 is the first address above the drives' range; the register check shows that nothing
        // was written.
        QTest::newRow("write to slave 248")
            << none << QStringList{"--port", "PORT", "--slave", "248", "write", "27", "640"} << 1 << QStringList{}
            << "a drive answers at 1 to 247" << 27 << 500;
        QTest::newRow("retries not a count") << none << QStringList{"--port", "PORT", "--retries", "x", "read", "0"}
                                             << 2 << QStringList{} << "--retries needs a count" << -1 << 0;
        // A bare number is looked up as in portByNumber; 0 has no device assigned, which counts as
        // a port failure and gives 3.
        QTest::newRow("unmapped number") << none << QStringList{"--port", "0", "read", "0"} << 3 << QStringList{}
                                         << "No serial device" << -1 << 0;
        // Windows hands any rate to the port's driver, which decides (Wine's pty takes them all).
        if (qEnvironmentVariableIsEmpty("DRAVOLT_CLI_COM"))
            QTest::newRow("unsupported baud") << none << QStringList{"--port", "PORT", "--baud", "12345", "read", "0"}
                                              << 3 << QStringList{} << "12345" << -1 << 0;
    }
    void commands() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, cliArgs);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        QFETCH(int, reg);
        QFETCH(int, value);
        // A new simulator for each row, stopped when the slot returns, so a register written by
        // one row cannot change what the next one reads.
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt(cliArgs, sim.deviceName());
        // QVERIFY2 instead of QCOMPARE, so that a wrong exit code is reported together with the
        // stderr text that explains it.
        QVERIFY2(run.exitCode == exitCode, qPrintable(QString("exit %1, stderr: %2").arg(run.exitCode).arg(run.err)));
        QCOMPARE(run.out, out);
        // An empty err is a strict check: stderr must be empty. Rows that expect success therefore
        // also fail on an unexpected notice, such as the ones about echo.
        if (err.isEmpty())
            QCOMPARE(run.err, QString());
        else
            QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // Asked only after the run has ended, so the value is the one the command left behind.
        if (reg >= 0)
            QCOMPARE(sim.get(reg), value);
    }

    // The poll's read: 26 lines, addresses 0..25 in order.
    void readsTheStatusBlock() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt({"--port", "PORT", "read", "0", "26"}, sim.deviceName());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 26);
        // The pattern takes digits only, so a minus sign, a hex value or a unit after the number
        // fails the match.
        QRegularExpression line("^(\\d+) (\\d+)$");
        for (int i = 0; i < 26; ++i) {
            auto match = line.match(run.out[i]);
            QVERIFY2(match.hasMatch(), qPrintable(run.out[i]));
            QCOMPARE(match.captured(1).toInt(), i);
            QVERIFY(match.captured(2).toInt() <= 65535);
        }
    }

    // Pins the exact bytes on the line, first for a write that works and then for a read that gets
    // no reply.
    void verboseLogsTheTraffic() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt({"-v", "--port", "PORT", "write", "90", "1"}, sim.deviceName());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringList{});
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        // The read of register 0 first tells the write's reply from an adapter's echo.
        QCOMPARE(lines.size(), 4);
        // Only the shape of the time is checked, as in (12:34:56.789), since the value differs
        // with each run.
        QRegularExpression stamp("^\\(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\) ");
        QVERIFY(stamp.match(lines[0]).hasMatch());
        // Slave 01, function 03 (read), start 0000, count 0001, then the CRC with its low byte
        // first. Every byte is followed by a space, the last one too, so the expected text ends
        // with one.
        QVERIFY2(lines[0].endsWith(") TX:01 03 00 00 00 01 84 0A "), qPrintable(lines[0]));
        // The 02 is the number of data bytes, one register. The data and CRC after it are left
        // open, so the test does not depend on what register 0 holds.
        QVERIFY2(lines[1].contains(") RX:01 03 02 "), qPrintable(lines[1]));
        // Function 06 writes one register: 005A is 90, then the value 0001. The reply on the next
        // line is the same frame, which is why the read has to come first.
        QVERIFY2(lines[2].endsWith(") TX:01 06 00 5A 00 01 68 19 "), qPrintable(lines[2]));
        QVERIFY2(lines[3].endsWith(") RX:01 06 00 5A 00 01 68 19 "), qPrintable(lines[3]));

        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        run = runDravolt({"-v", "--port", "PORT", "read", "0"}, sim.deviceName());
        QCOMPARE(run.exitCode, 1);
        const QStringList failed = run.err.split('\n', Qt::SkipEmptyParts);
        // One request line and the error, with no RX line in between, as nothing was received. The
        // error carries no time stamp.
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed[0].endsWith(") TX:01 03 00 00 00 01 84 0A "));
        QCOMPARE(failed[1], QString("Modbus timeout"));
    }

    // Repeats are summed up on stderr at the end, without -v, so that a
    // marginal line shows; a run without any says nothing of them.
    void repeatsAreSummedUp_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("summary");
        // The shared end of each command line. The time-out of 100 ms is what makes the 150 ms
        // reply below a late one.
        const QStringList read{"--port", "PORT", "--timeout", "100", "read", "0"};
        // Every reply is damaged, so the first try and all 3 repeats fail. The summary counts the
        // repeats, 3, not the 4 tries.
        QTest::newRow("three, then the read fails")
            << QStringList{"--fault", "bad-crc"} << (QStringList{"--retries", "3"} + read) << 1
            << "3 repeats on this run";
        // The first reply misses the 100 ms time-out and the repeat succeeds, so one of the 2
        // allowed repeats is used and the exit code is 0.
        QTest::newRow("one, then the late reply")
            << QStringList{"--late-ms", "150", "--late-read", "1", "0", "1"} << (QStringList{"--retries", "2"} + read)
            << 0 << "1 repeat on this run";
        QTest::newRow("none") << QStringList{} << (QStringList{"--retries", "2"} + read) << 0 << QString();
    }
    void repeatsAreSummedUp() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, cliArgs);
        QFETCH(int, exitCode);
        QFETCH(QString, summary);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt(cliArgs, sim.deviceName());
        QVERIFY2(run.exitCode == exitCode, qPrintable(QString("exit %1, stderr: %2").arg(run.exitCode).arg(run.err)));
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        // An empty summary means that the word must not appear at all; otherwise the summary has
        // to be the last line, after any error text.
        if (summary.isEmpty())
            QVERIFY2(!run.err.contains("repeat"), qPrintable(run.err));
        else
            QCOMPARE(lines.last(), summary);
        // One register read gives one line on stdout; a failed read must leave stdout empty.
        QCOMPARE(run.out.size(), exitCode == 0 ? 1 : 0);
    }

    // --log FILE appends the same lines to a file, oldest first, run after
    // run; a file that cannot be opened stops dravolt before it sends.
    void logFileAppends() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString log = dir.filePath("traffic.log");
        // Run with -v so that its stderr can be compared line for line with the file, time stamps
        // included.
        CliResult first = runDravolt({"-v", "--log", log, "--port", "PORT", "write", "90", "1"}, sim.deviceName());
        QCOMPARE(first.exitCode, 0);
        CliResult second = runDravolt({"--port", "PORT", "read", "27", "--log=" + log}, sim.deviceName());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.err, QString());  // without -v nothing on stderr
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // The write's run reads register 0 first (see verboseLogsTheTraffic).
        QCOMPARE(lines.mid(0, 4), first.err.split('\n', Qt::SkipEmptyParts));
        // Four lines from the write's run and two from the read's, so the second run added to the
        // file and did not start it afresh.
        QCOMPARE(lines.size(), 6);
        // 001B is register 27. In the reply below, 01F4 is 500, the value it starts with.
        QVERIFY2(lines[4].endsWith(") TX:01 03 00 1B 00 01 F4 0D "), qPrintable(lines[4]));
        QVERIFY2(lines[5].endsWith(") RX:01 03 02 01 F4 B8 53 "), qPrintable(lines[5]));

        const int before = sim.get(27);
        // The folder "none" does not exist, so the log cannot be opened. The unchanged register 27
        // shows that the write was given up before it was sent.
        CliResult refused = runDravolt({"--log", dir.filePath("none/traffic.log"), "--port", "PORT", "write", "27",
                                        "1"},
                                       sim.deviceName());
        QCOMPARE(refused.exitCode, 4);
        QVERIFY2(refused.err.contains("none/traffic.log"), qPrintable(refused.err));
        QCOMPARE(sim.get(27), before);
    }

    // The number 42 leads to the device through the variable DRAVOLT_COM42. It is set in a copy of
    // the environment made for the child process, so other tests do not see it.
    void portByNumber() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DRAVOLT_COM42", dravoltPort(sim.deviceName()));
        CliResult run = runDravolt({"--port", "42", "read", "27"}, sim.deviceName(), env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringList{"27 500"});
    }

    // A COM name above COM9 in any case opens its port: such names exist
    // only in the device namespace. COM names exist on Windows only, so this
    // runs in the Wine stage, beside the link that makes the pty Wine's COM5.
    void comNameAnyCase_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case") << QString("COM12");
        QTest::newRow("lower case") << QString("com12");
        QTest::newRow("mixed case") << QString("Com12");
        // With the C++ escapes resolved this is \\.\COM12, the full device path.
        QTest::newRow("device namespace") << QString("\\\\.\\COM12");
    }
    void comNameAnyCase() {
        QFETCH(QString, name);
        const QString comLink = qEnvironmentVariable("DRAVOLT_CLI_COM_LINK");
        if (comLink.isEmpty())
            QSKIP("COM names exist on Windows only: the Wine stage runs this");
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // The new link goes into the folder that holds the COM5 link. Its name is lower case for
        // all four rows; only the name given to dravolt changes.
        const QString link = QFileInfo(comLink).dir().filePath("com12");
        // QFile::link fails when the name is taken, so a link left over from an interrupted run
        // has to go first.
        QFile::remove(link);
        QVERIFY(QFile::link(sim.deviceName(), link));
        CliResult run = runDravolt({"--port", name, "read", "27"});
        // Removed before the checks, because a failing QVERIFY2 returns from the slot at once and
        // would leave the link behind.
        QFile::remove(link);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QStringList{"27 500"});
    }

    // Needs no simulator. Help that was asked for is a success: code 0, with the text on stdout,
    // where scripts can read it.
    void help() {
        CliResult run = runDravolt({"--help"}, {});
        QCOMPARE(run.exitCode, 0);
        const QString text = run.out.join('\n');
        for (const char* word : {"read START [COUNT]", "write REG VALUE", "--port", "--baud", "--parity", "--stop",
                                 "--timeout", "--slave", "-v, --verbose", "--log FILE"})
            QVERIFY2(text.contains(word), word);
    }
};

// Builds main() around QCoreApplication, so no display is needed. The .moc include has to stay
// after the class, as Q_OBJECT is used in a .cpp file here.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
