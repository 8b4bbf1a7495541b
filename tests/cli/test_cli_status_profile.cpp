// dravolt status (against dravolt-sim) and dravolt profile (offline): output
// lines, --watch, refused inputs and exit codes.

#include "tests/support/CliRun.h"
#include "tests/support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// Reads stdout lines of a running process until `count` lines came (or it ended).
QStringList readLines(QProcess& p, int count) {
    QStringList lines;
    while (lines.size() < count) {
        // Lines already buffered are taken first, because waitForReadyRead waits for new data and
        // could block although a full line is there. When it times out or the process has ended,
        // the list comes back shorter than count, so callers check the size or the content.
        if (!p.canReadLine() && !p.waitForReadyRead(30000))
            break;
        // Stops at count even if more lines are buffered; they stay in the process for the next
        // call, which lets watchRepeats read block by block.
        while (p.canReadLine() && lines.size() < count)
            lines << QString::fromUtf8(p.readLine()).remove('\r').chopped(1);
    }
    return lines;
}
}  // namespace

// Covers two commands with different needs. The status tests start a simulator, set its registers
// or faults and compare the printed block; the --watch tests keep the program running and change
// the simulator through sim.command between polls. The profile tests need no drive, so their
// expected times, speeds and pulse counts can be worked out by hand from the options. Refused
// options give code 2 for both commands, and a drive that does not reply gives 1.
class CliStatusProfile : public QObject {
    Q_OBJECT
private slots:
    void status_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("out");
        // Without noise the readings stay fixed, so the block can be compared to the last digit.
        QTest::newRow("resting drive") << QStringList{"--noise", "0"}
                                       << QStringList{"Bus voltage:      24.00 V",
                                                      "Speed:            0 RPM",
                                                      "Command pulses:   0",
                                                      "External pulses:  0",
                                                      "Inputs:           IN1=0 IN2=0 IN3=0",
                                                      "Output:           OUT1=0",
                                                      "Drive status:     0",
                                                      "Microstep:        0",
                                                      "Register 25:      0",
                                                      "Alarms:           none"};
        // Tells the decoding of each field apart. 0xFFF6 in register 10 is -10 as a signed 16-bit
        // value. Registers 8 and 9 hold a 32-bit count, low word first: 2 * 65536 + 1 = 131073.
        // 0xFFFF in both 14 and 15 is -1, so that count is signed. The inputs value 5 is binary
        // 101, which sets IN1 and IN3. The alarm word 0x0022 has two bits set and gives two names.
        QTest::newRow("every field") << QStringList{"--noise", "0",     "--set",  "10",    "0xFFF6",  "--set", "8",
                                                    "1",       "--set", "9",      "2",     "--set",   "14",    "0xFFFF",
                                                    "--set",   "15",    "0xFFFF", "--set", "2",       "5",     "--set",
                                                    "3",       "1",     "--set",  "1",     "1",       "--set", "24",
                                                    "4000",    "--set", "25",     "7",     "--alarm", "0x0022"}
                                     << QStringList{"Bus voltage:      24.00 V",
                                                    "Speed:            -10 RPM",
                                                    "Command pulses:   131073",
                                                    "External pulses:  -1",
                                                    "Inputs:           IN1=1 IN2=0 IN3=1",
                                                    "Output:           OUT1=1",
                                                    "Drive status:     1",
                                                    "Microstep:        4000",
                                                    "Register 25:      7",
                                                    "Alarms:           Over current, EEPROM error"};
        // All sixteen bits are set but five names are printed, so bits without a name add nothing
        // to the line.
        QTest::newRow("all alarms") << QStringList{"--noise", "0", "--alarm", "0xFFFF"}
                                    << QStringList{"Bus voltage:      24.00 V",
                                                   "Speed:            0 RPM",
                                                   "Command pulses:   0",
                                                   "External pulses:  0",
                                                   "Inputs:           IN1=0 IN2=0 IN3=0",
                                                   "Output:           OUT1=0",
                                                   "Drive status:     0",
                                                   "Microstep:        0",
                                                   "Register 25:      0",
                                                   "Alarms:           Inner voltage error, Over current, Over "
                                                   "voltage, EEPROM error, Motor phase error"};
    }
    void status() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, out);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt({"--port", "PORT", "status"}, sim.deviceName());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
        QVERIFY(run.err.isEmpty());
    }

    void statusFailure() {
        SimProcess sim({"--fault", "no-reply"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt({"--port", "PORT", "status"}, sim.deviceName());
        QCOMPARE(run.exitCode, 1);
        // A failed poll prints no partial block.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.trimmed(), "Modbus timeout");
    }

    // Each block of --watch is a new poll: a counter changed between two
    // blocks shows in the second.
    void watchRepeats() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QProcess cli;
        startDravolt(cli, {"--port", dravoltPort(sim.deviceName()), "status", "--watch", "0.1"});
        QStringList first = readLines(cli, 10);
        // Reading the first block before the register is changed shows that the count starts at 0,
        // so the 77 seen later must come from a new poll.
        QCOMPARE(first.value(2), "Command pulses:   0");
        QCOMPARE(sim.command("set 8 77"), QString("ok"));
        // Blocks are separated by an empty line; read on until the new value shows.
        bool seen = false;
        // Blocks polled before the change may still be in the pipe and show 0, so up to 50 are
        // read before giving up.
        for (int block = 0; block < 50 && !seen; ++block) {
            // A later block has 11 lines: the empty separator and the ten of the status. The
            // command pulses therefore move from index 2 in the first block to index 3.
            QStringList next = readLines(cli, 11);
            QCOMPARE(next.value(0), QString());
            // value(0) of an empty list is an empty string too, so the check above also passes
            // when nothing came; the size is what catches output that has ended.
            QCOMPARE(next.size(), 11);
            seen = next.value(3) == "Command pulses:   77";
        }
        QVERIFY(seen);
        // The watch has no end of its own, so the program has to be alive still. It is then killed
        // and waited for, as a QProcess should not be destroyed while its child runs.
        QCOMPARE(cli.state(), QProcess::Running);
        cli.kill();
        cli.waitForFinished();
    }

    void watchStopsOnFailure() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QProcess cli;
        startDravolt(cli, {"--port", dravoltPort(sim.deviceName()), "status", "--watch", "0.1"});
        // Waits for one full block, so that the fault hits a watch already under way and not the
        // first poll, which statusFailure covers.
        QCOMPARE(readLines(cli, 10).size(), 10);
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        // The program has to end by itself here; nothing kills it.
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains("Modbus timeout"));
    }

    void statusUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        // /dev/null fills the place of the port, so that these rows are refused for the option
        // under test and not for a missing --port.
        QTest::newRow("watch not a number")
            << QStringList{"--port", "/dev/null", "status", "--watch", "soon"} << "--watch needs seconds";
        QTest::newRow("watch zero") << QStringList{"--port", "/dev/null", "status", "--watch", "0"} << "--watch needs";
        QTest::newRow("no port") << QStringList{"status"} << "--port is needed";
        // --speed belongs to profile, and in the next row --watch belongs to status: an option of
        // another command counts as unknown.
        QTest::newRow("profile option on status")
            << QStringList{"--port", "/dev/null", "status", "--speed", "1"} << "unknown option --speed";
        QTest::newRow("watch on read") << QStringList{"--port", "/dev/null", "read", "0", "--watch", "1"}
                                       << "unknown option --watch";
    }
    void statusUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        CliResult run = runDravolt(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    void profileText() {
        CliResult run = runDravolt(
            {"profile", "--speed", "10", "--acc", "100", "--dec", "50", "--ppr", "1000", "--distance", "100000"});
        QCOMPARE(run.exitCode, 0);
        // Speeding up to 10 r/s at 100 r/s² takes 0.1 s and covers 0.5 revolutions, 500 pulses;
        // slowing down at 50 takes 0.2 s and 1000 pulses. The other 98500 pulses at 10000 per
        // second take 9.85 s, so T is 0.1 + 9.85 + 0.2 = 10.15 s. The last point lies ta after T,
        // at 10.25 s with speed 0.
        QCOMPARE(run.out, (QStringList{"Profile:     trapezoid", "ta:          0.1 s", "td:          0.2 s",
                                       "T:           10.15 s", "Peak speed:  10 r/s", "Sa:          500 pulses",
                                       "Sd:          1000 pulses", "Points (time s, speed r/s):", "  0 0", "  0.1 10",
                                       "  9.95 10", "  10.15 0", "  10.25 0"}));
    }

    void profileJson_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("peak");
        QTest::addColumn<int>("Sa");
        QTest::addColumn<int>("Sd");
        // The peak for a move of 1000 pulses, too short for 10 r/s. Slowing down takes two thirds
        // of the way, 666 whole pulses, and speeding up the other 334. The square of the peak is 2
        // * 50000 * 666 = 66600000 in pulses per second, and dividing the root by 1000 pulses per
        // revolution gives about 8.16 r/s.
        const double vpk = std::sqrt(66600000.0) / 1000;
        // 600 rpm is 10 r/s, and 6000 and 3000 rpm per second are 100 and 50 r/s², so the result
        // has to equal that of profileText.
        QTest::newRow("per-minute units")
            << QStringList{"--speed", "600",  "--speed-unit", "rpm",       "--acc", "6000", "--acc-unit", "rpm-per-s",
                           "--dec",   "3000", "--dec-unit",   "rpm-per-s", "--ppr", "1000", "--distance", "100000"}
            << "trapezoid" << 10.15 << 10.0 << 500 << 1000;
        // Also covers the form with an equals sign between option and value.
        QTest::newRow("triangle") << QStringList{"--speed=10", "--acc=100", "--dec=50", "--ppr=1000", "--distance=1000"}
                                  << "triangle" << vpk / 100 + vpk / 50 << vpk << 334 << 666;
        // 1500 pulses are just the 500 and 1000 of the two ramps. The full speed is reached with
        // no constant stretch, and this limit still counts as a trapezoid, with T = 0.1 + 0.2.
        QTest::newRow("equality") << QStringList{"--speed", "10",    "--acc", "100",        "--dec",
                                                 "50",      "--ppr", "1000",  "--distance", "1500"}
                                  << "trapezoid" << 0.3 << 10.0 << 500 << 1000;
        // A negative distance turns the signs of Sa and Sd, while peak speed and times stay
        // positive. The value -1000 must be taken as a number and not as an option.
        QTest::newRow("reverse") << QStringList{"--speed", "10",    "--acc", "100",        "--dec",
                                                "50",      "--ppr", "1000",  "--distance", "-1000"}
                                 << "triangle" << vpk / 100 + vpk / 50 << vpk << -334 << -666;
    }
    void profileJson() {
        QFETCH(QStringList, args);
        QFETCH(QString, shape);
        QFETCH(double, T);
        QFETCH(double, peak);
        QFETCH(int, Sa);
        QFETCH(int, Sd);
        CliResult run = runDravolt(QStringList{"profile", "--format", "json"} + args);
        QCOMPARE(run.exitCode, 0);
        // The JSON document has to be on a single line, which is why the first line alone can be
        // parsed.
        QCOMPARE(run.out.size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out.first().toUtf8()).object();
        QCOMPARE(o["shape"].toString(), shape);
        // QCOMPARE allows doubles a tiny relative difference, so values computed here need not
        // match the printed ones bit for bit.
        QCOMPARE(o["T"].toDouble(), T);
        QCOMPARE(o["peak_speed"].toDouble(), peak);
        QCOMPARE(o["Sa"].toInt(), Sa);
        QCOMPARE(o["Sd"].toInt(), Sd);
        const QJsonArray points = o["points"].toArray();
        // A triangle has five points as well, so the indexes below hold for both shapes: 1 is the
        // end of the speeding up, 3 the stop at T, 4 the closing point ta later.
        QCOMPARE(points.size(), 5);
        QCOMPARE(points[1].toArray()[1].toDouble(), peak);
        QCOMPARE(points[3].toArray()[0].toDouble(), T);
        QCOMPARE(points[4].toArray()[0].toDouble(), T + o["ta"].toDouble());
    }

    void profileRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        // The valid options without --speed, so that a row adding a bad speed has a single reason
        // to be refused.
        const QStringList rest{"--acc", "100", "--dec", "50", "--ppr", "1000", "--distance", "1000"};
        QTest::newRow("zero speed") << QStringList{"--speed", "0"} + rest << "Speed must be greater than 0";
        QTest::newRow("negative speed") << QStringList{"--speed", "-3"} + rest << "Speed must be greater than 0";
        QTest::newRow("zero acceleration")
            << QStringList{"--speed", "10", "--acc", "0", "--dec", "50", "--ppr", "1000", "--distance", "1"}
            << "Acceleration must be greater than 0";
        QTest::newRow("zero deceleration")
            << QStringList{"--speed", "10", "--acc", "100", "--dec", "0", "--ppr", "1000", "--distance", "1"}
            << "Deceleration must be greater than 0";
        QTest::newRow("zero pulses per revolution")
            << QStringList{"--speed", "10", "--acc", "100", "--dec", "50", "--ppr", "0", "--distance", "1"}
            << "Pulses per revolution";
        QTest::newRow("not a number") << QStringList{"--speed", "fast"} + rest << "--speed needs a number";
        // Number parsers commonly accept inf, so it takes a check of its own to refuse it.
        QTest::newRow("infinite") << QStringList{"--speed", "inf"} + rest << "--speed needs a number";
        QTest::newRow("missing distance")
            << QStringList{"--speed", "10", "--acc", "100", "--dec", "50", "--ppr", "1000"} << "--distance is needed";
        // 2147483648 is one more than the largest signed 32-bit value.
        QTest::newRow("distance past 32 bits")
            << QStringList{"--speed", "10", "--acc", "100", "--dec", "50", "--ppr", "1000", "--distance", "2147483648"}
            << "--distance needs pulses";
        QTest::newRow("unknown unit") << QStringList{"--speed", "10", "--speed-unit", "rph"} + rest
                                      << "--speed-unit is rps or rpm";
        QTest::newRow("unknown format") << QStringList{"--speed", "10", "--format", "xml"} + rest
                                        << "--format is text or json";
    }
    void profileRefused() {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        CliResult run = runDravolt(QStringList{"profile"} + args);
        QCOMPARE(run.exitCode, 2);
        // Refused input leaves stdout empty, so no half-made profile reaches a reader.
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }
};

QTEST_MAIN(CliStatusProfile)
#include "test_cli_status_profile.moc"
