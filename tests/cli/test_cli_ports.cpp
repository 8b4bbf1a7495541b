// dravolt ports and --port serial:TEXT against a fixture device tree, the
// JSON documents of read, status, scan and ports, and the manual pages and
// completion the build writes from the programs' option tables.

#include "tests/support/CliRun.h"
#include "tests/support/DeviceTreeFixture.h"
#include "tests/support/SimProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// Runs the command line program as a user would and checks its exit code, output lines and error
// text. Each slot with a twin named _data is run by Qt Test once per row of that table. Most tests
// see the adapters of the shared tree_, handed to the child process through fixtureEnv();
// jsonDocuments() talks to a simulator instead. The last two tests check built text rather than
// device access: completion() drives the script in a real bash, and manPageHasEveryOption() holds
// each program's --help against its page.
class CliPortsTest : public QObject {
    Q_OBJECT
private:
    // Starts from the system environment, so that PATH and the like stay in force, and replaces
    // only the device root. The children therefore see the adapters of tree_ and not those plugged
    // into the machine.
    QProcessEnvironment fixtureEnv() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DRAVOLT_DEVICE_ROOT", tree_.root());
        return env;
    }
    // stdout of a run as one JSON document; null on a parse error (reported).
    static QJsonDocument document(const CliResult& run) {
        // The output arrives as a list of lines and is joined again before parsing. A parse error
        // only warns here, because the QVERIFY macros return without a value and do not fit a
        // function that returns one. The null document then yields an empty object, so the
        // caller's own check fails.
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(run.out.join('\n').toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning() << error.errorString() << run.out;
        return doc;
    }
    static QString output(const QString& program, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The GUI programs among those asked for --help need a Qt platform; offscreen lets them
        // start where there is no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        process.waitForFinished(60000);
        // Only stdout is returned. A program that could not be started gives an empty string,
        // which the caller has to catch.
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    // An adapter's serial number is outside text: its escape sequences reach
    // the terminal escaped, in the list and in the message that names it.
    void serialNumberEscaped_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("ports") << QStringList{"ports"} << 0;
        // NONE is in no serial number, so the message lists those there are, the hostile one
        // included.
        QTest::newRow("no adapter matches") << QStringList{"--port", "serial:NONE", "read", "0"} << 3;
        // A10K is part of both the added adapter's serial number and the fixture's own A10K3XYZ,
        // which makes the choice ambiguous.
        QTest::newRow("several adapters match") << QStringList{"--port", "serial:A10K", "read", "0"} << 2;
    }
    void serialNumberEscaped() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        // Uses a tree of its own: an extra adapter in tree_ would upset the count of three in
        // portsJson().
        DeviceTreeFixture tree;
        // In a terminal, the first sequence sets the window title to "owned" and the second clears
        // the screen.
        tree.addAdapter("A10K\x1b]0;owned\x07\x1b[2J");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DRAVOLT_DEVICE_ROOT", tree.root());
        CliResult run = runDravolt(arguments, {}, env);
        QCOMPARE(run.exitCode, exitCode);
        // The list goes to stdout and the complaints to stderr; joining them lets one check serve
        // every row.
        const QString shown = run.out.join('\n') + run.err;
        QVERIFY2(shown.contains("A10K\\x1b]0;owned\\x07\\x1b[2J"), qPrintable(shown));
        // Without this check, output holding both the escaped and the raw form would pass.
        QVERIFY(!shown.contains(QChar(0x1b)) && !shown.contains(QChar(0x07)));
    }

    void portsText() {
        CliResult run = runDravolt({"ports"}, {}, fixtureEnv());
        QCOMPARE(run.exitCode, 0);
        // The first five lines are the whole entry of one adapter, so wording, indent and order
        // are all fixed here.
        QCOMPARE(run.out.mid(0, 5),
                 (QStringList{"33 /dev/ttyUSB0", QString("    by-id:   ") + DeviceTreeFixture::kFtdiById,
                              QString("    by-path: ") + DeviceTreeFixture::kFtdiByPath,
                              "    usb:     0403:6001 FTDI FT232R USB UART", "    serial:  A10K3XYZ"}));
        QVERIFY(run.out.contains("65 /dev/ttyACM0"));
    }

    void portsJson() {
        CliResult run = runDravolt({"ports", "--format", "json"}, {}, fixtureEnv());
        QCOMPARE(run.exitCode, 0);
        const QJsonArray ports = document(run).object().value("ports").toArray();
        QCOMPARE(ports.size(), 3);
        const QJsonObject ftdi = ports[0].toObject();
        QCOMPARE(ftdi.value("number").toInt(), 33);
        QCOMPARE(ftdi.value("by_id").toString(), QString(DeviceTreeFixture::kFtdiById));
        QCOMPARE(ftdi.value("serial").toString(), QString("A10K3XYZ"));
        // isNull() is true for a JSON null but not for an absent member: an adapter without a
        // by-id link must still carry the key.
        QVERIFY(ports[1].toObject().value("by_id").isNull());
    }

    // The text after "serial:" may match any part of a serial number: 3XYZ is the end of A10K3XYZ,
    // A10K the start of two.
    void portBySerial_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("err");  // stderr contains each
        // The fixture's nodes are no devices: the one adapter found is then
        // opened under its real name, which is not there.
        QTest::newRow("one adapter: its device opened") << "serial:3XYZ" << 3 << QStringList{"/dev/ttyUSB0"};
        // With two matches none is opened. Exit code 2 and the list of candidates tell the user to
        // give a longer text, such as A10K3.
        QTest::newRow("ambiguous: the candidates")
            << "serial:A10K" << 2 << QStringList{"/dev/ttyUSB0 (serial A10K3XYZ)", "/dev/ttyUSB1 (serial A10K9ABC)"};
        QTest::newRow("none: the serial numbers there are")
            << "serial:QQQ" << 3 << QStringList{"QQQ", "/dev/ttyACM0 E66138935F2B"};
    }
    void portBySerial() {
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        QFETCH(QStringList, err);
        CliResult run = runDravolt({"--port", port, "read", "94"}, {}, fixtureEnv());
        QCOMPARE(run.exitCode, exitCode);
        // No row gets as far as a register value, so stdout must stay empty and the explanation go
        // to stderr.
        QVERIFY(run.out.isEmpty());
        for (const QString& text : err)
            QVERIFY2(run.err.contains(text), qPrintable(run.err));
    }

    // The rows leave out --port, which jsonDocuments() puts in front of them.
    void jsonDocuments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("key");  // a member of the document
        QTest::newRow("read") << QStringList{"read", "93", "2", "--format", "json"} << "registers";
        QTest::newRow("status") << QStringList{"status", "--format", "json"} << "bus_voltage";
        // One baud rate and two addresses keep the scan short.
        QTest::newRow("scan") << QStringList{"scan", "--bauds", "38400", "--slaves", "1-2", "--format", "json"}
                              << "drives";
    }
    void jsonDocuments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, key);
        // Each row gets a fresh simulator, which has to stay in scope until the run is over.
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runDravolt(QStringList{"--port", "PORT"} + arguments, sim.deviceName());
        QCOMPARE(run.exitCode, 0);
        // A pty takes no low-latency request and has no latency timer: not a word about it.
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        const QJsonObject doc = document(run).object();
        QVERIFY2(doc.contains(key), qPrintable(run.out.join('\n')));
        // Index 1 is the second entry of the list. A missing entry does not crash: it reads as 0
        // and fails the comparison.
        if (key == "registers")
            QCOMPARE(doc.value(key).toArray().at(1).toObject().value("value").toInt(), 104);
        if (key == "drives")
            QCOMPARE(doc.value(key).toArray().at(0).toObject().value("version").toString(), QString("1.04"));
    }

    // A wrong value is refused with exit code 2, and the message names the accepted ones.
    void badFormat() {
        CliResult run = runDravolt({"ports", "--format", "xml"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--format is text or json"), qPrintable(run.err));
    }

    // The words are those typed after the program name. A row passes if its text is among the
    // replies, so others may be offered too: "stat" also begins status.
    void completion_data() {
        QTest::addColumn<QStringList>("words");  // the last one is being completed
        QTest::addColumn<QString>("offered");
        QTest::newRow("command after --port X") << QStringList{"--port", "X", "f"} << "flash";
        QTest::newRow("global option") << QStringList{"--ba"} << "--baud";
        QTest::newRow("global option's other name") << QStringList{"--verb"} << "--verbose";
        QTest::newRow("command's option") << QStringList{"--port", "1", "scan", "--a"} << "--all";
        QTest::newRow("params verb") << QStringList{"params", "di"} << "diff";
        QTest::newRow("station") << QStringList{"--port", "1", "stat"} << "station";
        // The file name between command and option must not hide which command the option belongs
        // to.
        QTest::newRow("station's option")
            << QStringList{"--port", "1", "station", "line.ini", "--ask"} << "--ask-serial";
        QTest::newRow("ports") << QStringList{"--port", "/dev/serial/by-id/"} << DeviceTreeFixture::kFtdiById;
    }
    void completion() {
        QFETCH(QStringList, words);
        QFETCH(QString, offered);
        const QString cli = qEnvironmentVariable("DRAVOLT_CLI");
        const QStringList all = QStringList{"dravolt"} + words;
        QProcess bash;
        QProcessEnvironment env = fixtureEnv();
        // Puts the built program's directory first, so that a call of dravolt by name finds this
        // build before an installed one.
        env.insert("PATH", QFileInfo(cli).path() + ":" + env.value("PATH"));
        bash.setProcessEnvironment(env);
        // Sets by hand what bash sets on a Tab key. For the words --port X f the array is (dravolt
        // --port X f) and the index 3, so the function gets the name, "f" and "X". The words are
        // not quoted: a row must not contain spaces or shell characters.
        bash.start("bash",
                   {"-c", QString("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; "
                                  "_dravolt dravolt \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
                                  "printf '%s\\n' \"${COMPREPLY[@]}\"")
                              .arg(DRAVOLT_COMPLETION, all.join(' '))
                              .arg(all.size() - 1)});
        QVERIFY(bash.waitForFinished(60000));
        // With no replies printf still writes one empty line, which is skipped here.
        const QStringList replies = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(replies.contains(offered),
                 qPrintable(replies.join(' ') + QString::fromUtf8(bash.readAllStandardError())));
    }

    // The row name is also the file name of the page, so it must stay equal to the program's name:
    // "dravolt" opens dravolt.1.
    void manPageHasEveryOption_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("dravolt") << qEnvironmentVariable("DRAVOLT_CLI");
        QTest::newRow("dravolt-sim") << qEnvironmentVariable("DRAVOLT_SIM");
        QTest::newRow("dravolt-configurator") << QString(DRAVOLT_RUN_DIR "/dravolt-configurator");
        QTest::newRow("relodex") << QString(DRAVOLT_RUN_DIR "/relodex");
    }
    void manPageHasEveryOption() {
        QFETCH(QString, program);
        QFile file(QString(DRAVOLT_MAN_DIR "/%1.1").arg(QTest::currentDataTag()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // In roff a minus sign is "\-".
        const QString page = QString::fromUtf8(file.readAll()).replace("\\-", "-");
        const QString help = output(program, {"--help"});
        // An option starts with one or two dashes and a letter, so -1 is none. The lookbehind
        // keeps the dash inside a word such as by-path from starting a match.
        static const QRegularExpression option("(?<![\\w-])--?[a-zA-Z][\\w-]*");
        int count = 0;
        for (auto it = option.globalMatch(help); it.hasNext(); ++count) {
            const QString name = it.next().captured();
            QVERIFY2(page.contains(name), qPrintable(name + " is not in " + file.fileName()));
        }
        // Empty help would go through the loop zero times and pass; this catches a program that
        // did not start.
        QVERIFY2(count >= 3, qPrintable(help));
        QVERIFY(page.startsWith(".TH "));
    }

private:
    // Lives as long as the test object and is shared by the slots. They only read it, so their
    // order does not matter.
    DeviceTreeFixture tree_;
};

// Creates an application object without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CliPortsTest)
#include "test_cli_ports.moc"
