// Drives behind a serial server on the network: dravolt through Debian's
// ser2net (a server none of us wrote) on loopback, an RFC 2217 and a raw TCP
// accepter each in front of its own simulator pty (ser2net keeps a device
// for a moment after a connection ends, so two accepters never share one).

#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "tests/e2e/FlashRun.h"
#include "tests/support/BaudCapProxy.h"
#include "tests/support/RunLines.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kGuardMs = 60000;                         // a guard against a hang, never a time limit
const char* kKey = "8f3a61c0d2b4e7195a0c3e6f7b2d4c91";  // a test key, nothing more
const QString kPortError = "Modbus port error (serial port closed or unplugged)";

// One drive behind one accepter.
struct ServedDrive {
    SimProcess sim;
    std::unique_ptr<Ser2net> server;
    ServedDrive(Ser2net::Kind kind, const QStringList& simArgs, const std::string& address = "127.0.0.1",
                const std::string& lineOptions = "local")
        : sim(simArgs) {
        if (sim.isReady())
            server = std::make_unique<Ser2net>(
                std::vector<Ser2net::Accepter>{{kind, sim.device(), address, lineOptions}});
    }
    bool ready() const { return sim.isReady() && server && server->isReady(); }
    QString why() const { return !sim.isReady() ? sim.errorText() : server ? server->errorText() : QString(); }
    QString port() const { return server->portName(0); }
};

}  // namespace

class NetworkPortsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    hextext::Memory memory;
    QString hexPath;
    QString ehexPath;
    QString keyPath;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // 30 KB in two regions, as a firmware image is laid out.
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 20000, memory, upper);
        auto more = hextext::dataRun(0x10006000, 10720, memory, upper, 32);
        lines.insert(lines.end(), more.begin(), more.end());
        lines.push_back(hextext::endOfFile());
        hexPath = writeTestFile(dir, "firmware.hex", hextext::join(lines, "\r\n"));
        keyPath = writeTestFile(dir, "test.key", std::string(kKey) + "\n");
        ehexPath = dir.filePath("firmware.ehex");
        CliResult made = runFlashCli({"ehex-encrypt", hexPath, ehexPath, "--key-file", keyPath});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    }

    void read_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217) << "127.0.0.1" << QStringList{};
        QTest::newRow("raw TCP") << int(Ser2net::Tcp) << "127.0.0.1" << QStringList{};
        QTest::newRow("RFC 2217 on IPv6") << int(Ser2net::Rfc2217) << "::1" << QStringList{};
        QTest::newRow("RFC 2217, timed line") << int(Ser2net::Rfc2217) << "127.0.0.1" << QStringList{"--wire"};
        QTest::newRow("raw TCP, timed line") << int(Ser2net::Tcp) << "127.0.0.1" << QStringList{"--wire"};
    }
    void read() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QStringList, simArgs);
        ServedDrive drive(Ser2net::Kind(kind), simArgs, address.toStdString());
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        QCOMPARE(drive.sim.command("set 94 104"), QString("ok"));
        QCOMPARE(drive.sim.command("set 95 0xFFFF"), QString("ok"));
        CliResult run = runDravolt({"--port", drive.port(), "-v", "read", "94", "2"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, (QStringList{"94 104", "95 65535"}));
        // -v names the connection and its round trip.
        QVERIFY2(QRegularExpression(QRegularExpression::escape(drive.port()) + " \\((RFC 2217|raw TCP) server\\), "
                                                                               "round trip [0-9]+\\.[0-9] ms")
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.err));
    }

    // Each ends at once with one line and the port's exit code.
    // A server that cannot be reached is a port not opened (exit 3); a form
    // without host or port is the user's to fix (exit 2).
    void noServer_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused") << "rfc2217:127.0.0.1:PORT" << 3 << ": connection refused";
        QTest::newRow("refused, raw TCP, IPv6") << "tcp:[::1]:PORT" << 3 << ": connection refused";
        QTest::newRow("unknown host") << "rfc2217:no-such-host.invalid:7000" << 3
                                      << ": unknown host no-such-host.invalid";
        QTest::newRow("no port number") << "tcp:127.0.0.1" << 2 << "A serial server is named tcp:HOST:PORT";
        QTest::newRow("empty port number") << "tcp:127.0.0.1:" << 2 << "A serial server is named tcp:HOST:PORT";
        QTest::newRow("no host") << "tcp::7000" << 2 << "A serial server is named tcp:HOST:PORT";
        QTest::newRow("port out of range") << "rfc2217:127.0.0.1:70000" << 2 << "A serial server is named rfc2217:";
    }
    void noServer() {
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        // A port nothing listens on: one ser2net had, ended.
        int freePort = 0;
        {
            SimProcess sim;
            QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
            Ser2net gone({{Ser2net::Tcp, sim.device(), port.contains("[::1]") ? "::1" : "127.0.0.1"}});
            QVERIFY2(gone.isReady(), qPrintable(gone.errorText()));
            freePort = gone.port(0);
        }
        port.replace("PORT", QString::number(freePort));
        CliResult run = runDravolt({"--port", port, "read", "94"});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.trimmed().count('\n'), 0);
        QVERIFY2(run.err.contains(line), qPrintable(run.err));
    }

    // Every command of the command line goes through the server as through
    // a serial port: a parameter set read, written back and verified, the
    // status poll, and a scan.
    void commands_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217);
        QTest::newRow("raw TCP") << int(Ser2net::Tcp);
    }
    void commands() {
        QFETCH(int, kind);
        ServedDrive drive(Ser2net::Kind(kind), {"--wire", "--baud", "38400", "--slave", "7"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        const QString port = drive.port();
        const QString file = dir.filePath(QString("params-%1.txt").arg(kind));
        CliResult got = runDravolt({"--port", port, "--slave", "7", "params", "get", "-o", file});
        QVERIFY2(got.exitCode == 0, qPrintable(got.err));
        // Change one register on the drive; putting the file back restores it.
        QCOMPARE(drive.sim.command("set 100 1234"), QString("ok"));
        const int before = drive.sim.get(101);
        CliResult put = runDravolt({"--port", port, "--slave", "7", "params", "put", file, "--verify"});
        QVERIFY2(put.exitCode == 0, qPrintable(put.out.join('\n') + put.err));
        QVERIFY(drive.sim.get(100) != 1234);
        QCOMPARE(drive.sim.get(101), before);

        CliResult status = runDravolt({"--port", port, "--slave", "7", "status", "--format", "json"});
        QVERIFY2(status.exitCode == 0, qPrintable(status.err));
        QCOMPARE(status.out.size(), 1);
        QVERIFY(QJsonDocument::fromJson(status.out[0].toUtf8()).isObject());

        // RFC 2217 sets each rate on the server's line in turn; a raw
        // server's line keeps its own, so its addresses are tried once.
        CliResult scan = runDravolt({"--port", port, "scan", "--bauds", "19200,38400", "--slaves", "5-8"});
        QVERIFY2(scan.exitCode == 0, qPrintable(scan.err));
        if (kind == Ser2net::Rfc2217) {
            QCOMPARE(scan.out, QStringList{"38400 7 1.04"});
            QVERIFY2(!scan.err.contains("server"), qPrintable(scan.err));
        } else {
            QCOMPARE(scan.out, QStringList{"19200 7 1.04"});
            QVERIFY2(scan.err.contains("keeps its own line settings"), qPrintable(scan.err));
        }
    }

    // What a real line does, through the server: every reply later than the
    // time-out, taken for no other request (the file holds every register in
    // its place, or there is none); an adapter that echoes what it sends,
    // which the program was not told about and learns from a read.
    void lineFaults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("echo");
        QTest::newRow("RFC 2217, every reply late") << int(Ser2net::Rfc2217) << false;
        QTest::newRow("raw TCP, every reply late") << int(Ser2net::Tcp) << false;
        QTest::newRow("RFC 2217, an echoing line") << int(Ser2net::Rfc2217) << true;
        QTest::newRow("raw TCP, an echoing line") << int(Ser2net::Tcp) << true;
    }
    void lineFaults() {
        QFETCH(int, kind);
        QFETCH(bool, echo);
        constexpr int kTimeoutMs = 300;
        const QStringList simArgs = echo ? QStringList{"--wire", "--noise", "0", "--echo"}
                                         : QStringList{"--wire", "--noise", "0", "--late-ms",
                                                       QString::number(kTimeoutMs + 40)};
        ServedDrive drive(Ser2net::Kind(kind), simArgs);
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        if (echo) {
            CliResult wrote = runDravolt({"--port", drive.port(), "write", "100", "1234"});
            QVERIFY2(wrote.exitCode == 0, qPrintable(wrote.err));
            QCOMPARE(drive.sim.get(100), 1234);
            CliResult read = runDravolt({"--port", drive.port(), "read", "100", "1"});
            QVERIFY2(read.exitCode == 0, qPrintable(read.err));
            QCOMPARE(read.out, QStringList{"100 1234"});
            return;
        }
        for (int reg = 0; reg < 200; ++reg)
            QCOMPARE(drive.sim.command(QString("set %1 %2").arg(reg).arg(3000 + reg)), QString("ok"));
        QCOMPARE(drive.sim.command("fault late-reply"), QString("ok"));
        const QString path = dir.filePath(QString("late-%1.vdcfg").arg(kind));
        QFile::remove(path);
        CliResult run = runDravolt({"--port", drive.port(), "--timeout", QString::number(kTimeoutMs), "--retries", "2",
                                    "params", "get", "-o", path});
        if (run.exitCode != 0) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY(!QFile::exists(path));
        } else {
            dravolt::ParamWords words{};
            QVERIFY(dravolt::ReadParamFile(path.toStdString(), words.data()).ok);
            for (int reg = 0; reg < 200; ++reg)
                QCOMPARE(int(words[reg]), 3000 + reg);
        }
        QVERIFY2(run.err.contains(QRegularExpression("\\d+ repeats? on this run")), qPrintable(run.err));
    }

    // Flashing through RFC 2217: the boot request at the drive's rate, the
    // loader's handshake, the loader and the pages at another one, all set
    // on the server's line; the closing command gives the drive back.
    void flash_data() {
        QTest::addColumn<bool>("ehex");
        QTest::addColumn<QString>("bootBaud");
        QTest::newRow("hex, 38400 then 115200") << false << "115200";
        QTest::newRow("ehex, 38400 then 57600") << true << "57600";
    }
    void flash() {
        QFETCH(bool, ehex);
        QFETCH(QString, bootBaud);
        ServedDrive drive(Ser2net::Rfc2217, {"--wire"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        QStringList args{"--port",      drive.port(), "--baud", "38400",
                         "--boot-baud", bootBaud,     "flash",  ehex ? ehexPath : hexPath};
        if (ehex)
            args << "--key-file" << keyPath;
        CliResult run = runFlashCli(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.out, entryLines(dravolt::Language::English) + eraseLines());
        const QString difference = flashDifference(dumpFlash(drive.sim, dir.filePath("flash.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        CliResult read = runDravolt({"--port", drive.port(), "read", "94"});
        QCOMPARE(read.exitCode, 0);
    }

    // A drive left in its bootstrap loader is recovered through the server:
    // the run starts with the handshake at the bootstrap rate.
    void recover() {
        ServedDrive drive(Ser2net::Rfc2217, {"--wire", "--in-bootstrap"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        CliResult run = runFlashCli({"--port", drive.port(), "--boot-baud", "115200", "flash", hexPath, "--recover"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.out,
                 QStringList{"Initialising..."} + entryLines(dravolt::Language::English).mid(2) + eraseLines());
        const QString difference = flashDifference(dumpFlash(drive.sim, dir.filePath("recovered.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A line whose rate cannot be set is no line to flash on: the run
    // refuses before the drive hears anything, and says why.
    void flashRefused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("bootBaud");
        QTest::addColumn<QString>("why");
        QTest::newRow("raw TCP, another bootstrap rate") << int(Ser2net::Tcp) << "115200"
                                                         << "keeps its own baud rate, so the bootstrap rate (115200)";
        QTest::newRow("a server that refuses the COM-port option") << int(Ser2net::Telnet) << "38400"
                                                                   << "refuses the COM-port option";
    }
    void flashRefused() {
        QFETCH(int, kind);
        QFETCH(QString, bootBaud);
        QFETCH(QString, why);
        ServedDrive drive(Ser2net::Kind(kind), {});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        CliResult run = runFlashCli({"--port", drive.port(), "--boot-baud", bootBaud, "flash", hexPath});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.join('\n').contains(why), qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(drive.sim.command("mode"), QString("modbus"));
        QCOMPARE(drive.sim.command("received"), QString("0"));
    }

    // A server that caps the line at 57600 answers SET-BAUDRATE 115200 with
    // 57600: the bootstrap rate is refused before the boot request, and a
    // recovery through it is refused the same way, saying the rate and what to do.
    void bootRateCappedByTheServer_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QString>("mode");
        QTest::newRow("flash") << QStringList{} << QStringList{} << "modbus";
        QTest::newRow("recover") << QStringList{"--in-bootstrap"} << QStringList{"--recover"} << "bootstrap";
    }
    void bootRateCappedByTheServer() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, option);
        QFETCH(QString, mode);
        ServedDrive drive(Ser2net::Rfc2217, simArgs);
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        BaudCapProxy capped(drive.server->port(0), 57600);
        QVERIFY(capped.isReady());
        CliResult run = runFlashCli(
            QStringList{"--port", capped.portName(), "--baud", "38400", "--boot-baud", "115200", "flash", hexPath} +
            option);
        QCOMPARE(run.exitCode, 3);
        const QString said = run.out.join('\n');
        QVERIFY2(said.contains(capped.portName() + ": the server did not set the line as asked (it answers 57600 "
                                                   "baud, not 115200)") &&
                     said.contains("nothing was sent to the drive. Choose a bootstrap baud rate the port takes."),
                 qPrintable(said + run.err));
        QCOMPARE(drive.sim.command("mode"), mode);
        QCOMPARE(drive.sim.command("received"), QString("0"));
    }

    // Raw TCP flashes when the server's rate is both rates; a server that
    // refuses the COM-port option still reads, and says it once.
    void refusingServerStillReads() {
        ServedDrive drive(Ser2net::Telnet, {});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        CliResult run = runDravolt({"--port", drive.port(), "read", "94"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringList{"94 104"});
        QVERIFY2(run.err.contains("refuses the COM-port option"), qPrintable(run.err));
        QCOMPARE(run.err.trimmed().count('\n'), 0);
    }
    void rawTcpFlashesAtOneRate() {
        ServedDrive drive(Ser2net::Tcp, {"--wire"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        CliResult run = runFlashCli(
            {"--port", drive.port(), "--baud", "38400", "--boot-baud", "38400", "flash", hexPath});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        const QString difference = flashDifference(dumpFlash(drive.sim, dir.filePath("tcp.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A server whose line is set to XON/XOFF would take 0x11 and 0x13 out of
    // the frames: the port sets flow control to none, and a value of 0x1313
    // reads whole.
    void flowControlNone_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("timed line, 9600") << QStringList{"--wire", "--baud", "9600"};
        QTest::newRow("timed line, 115200") << QStringList{"--wire", "--baud", "115200"};
    }
    void flowControlNone() {
        QFETCH(QStringList, simArgs);
        ServedDrive drive(Ser2net::Rfc2217, simArgs + QStringList{"--set", "27", "4883"}, "127.0.0.1", "local,xonxoff");
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        const int baud = simArgs.contains("--baud") ? simArgs.last().toInt() : 38400;
        CliResult run = runDravolt({"--port", drive.port(), "--baud", QString::number(baud), "read", "27"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QStringList{"27 4883"});
        QCOMPARE(run.err, QString());
    }

    // A server that turns a second client away says why before it closes:
    // both kinds of port say its words, then the port's error.
    void serverInUse_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217);
        QTest::newRow("raw TCP") << int(Ser2net::Tcp);
    }
    void serverInUse() {
        QFETCH(int, kind);
        ServedDrive drive(Ser2net::Kind(kind), {});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        // The first client holds the device, waiting for a reply that does not come.
        QCOMPARE(drive.sim.command("fault no-reply"), QString("ok"));
        QProcess holder;
        startDravolt(holder, {"--port", drive.port(), "--timeout", "50000", "read", "0", "100"});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(drive.sim.command("received").toInt() >= 8, kGuardMs);
        CliResult run = runDravolt({"--port", drive.port(), "read", "94"});
        holder.kill();
        holder.waitForFinished(kGuardMs);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(drive.port() + ": the server closed the connection (it says: Port already in use)."),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains("Reply from"), qPrintable(run.err));
    }

    // The server dies while a read waits for the drive's answer: the read
    // ends at once with the port's error (the drive, silent here, would
    // otherwise hold it for the whole time-out), and once the server is back
    // the next run reads again.
    void serverKilledMidRead_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RFC 2217") << int(Ser2net::Rfc2217);
        QTest::newRow("raw TCP") << int(Ser2net::Tcp);
    }
    void serverKilledMidRead() {
        QFETCH(int, kind);
        ServedDrive drive(Ser2net::Kind(kind), {"--wire"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        // The drive hears the request and stays silent: dravolt waits for
        // the whole (long) time-out unless the port fails first.
        QCOMPARE(drive.sim.command("fault no-reply"), QString("ok"));
        QProcess cli;
        startDravolt(cli, {"--port", drive.port(), "--timeout", "50000", "read", "0", "100"});
        QVERIFY(cli.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(drive.sim.command("received").toInt() >= 8, kGuardMs);
        drive.server->kill();
        QVERIFY(cli.waitForFinished(kGuardMs));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(err.contains(kPortError), qPrintable(err));

        QCOMPARE(drive.sim.command("fault none"), QString("ok"));
        CliResult gone = runDravolt({"--port", drive.port(), "read", "94"});
        QCOMPARE(gone.exitCode, 3);
        QVERIFY2(gone.err.contains("connection refused"), qPrintable(gone.err));
        QVERIFY2(drive.server->restart(), qPrintable(drive.server->errorText()));
        CliResult back = runDravolt({"--port", drive.port(), "read", "94"});
        QVERIFY2(back.exitCode == 0, qPrintable(back.err));
        QCOMPARE(back.out, QStringList{"94 104"});
    }

    // The server dies while the pages are programmed (the loader here asks
    // for them again and again, so the run is still at it whenever the
    // server goes): the run ends with the port's error, says where the drive
    // was left, and its report line names the step.
    void serverKilledMidFlash() {
        ServedDrive drive(Ser2net::Rfc2217, {"--wire", "--bsl-fault", "protection"});
        QVERIFY2(drive.ready(), qPrintable(drive.why()));
        const QString report = dir.filePath("killed.jsonl");
        QProcess cli;
        cli.setWorkingDirectory(flashWorkFolder());
        startDravolt(cli, {"--port", drive.port(), "--boot-baud", "115200", "flash", hexPath, "--protection-retries",
                           "1000000", "--report", report});
        QVERIFY(cli.waitForStarted());
        // The loader (4 KB) is in and the first erase requests came.
        QTRY_VERIFY_WITH_TIMEOUT(drive.sim.command("received").toInt() > 4096 + 200, kGuardMs);
        drive.server->kill();
        QVERIFY(cli.waitForFinished(kGuardMs));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 1);
        // As for an adapter unplugged there: the loader's answer is missing
        // ("Unknown error"), and the drive waits in its loader for --recover;
        // the verdict comes last.
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() > 3, qPrintable(out + err));
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList{"Unknown error",
                              "Stopped at step \"erase and programming\": the drive waits in its "
                              "bootstrap loader: power it off and on, then run again with --recover",
                              drive.port() + " failed: Unknown error"}));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll().trimmed()).object();
        QCOMPARE(record["port"].toString(), drive.port());
        QCOMPARE(record["step"].toString(), QString("erase and programming"));
        QCOMPARE(record["result"].toString(), QString("Unknown error"));
    }

    // Several --port at once: two drives, each behind its own accepter of
    // one server, flashed side by side; each line is led by its port.
    void flashSeveral() {
        SimProcess first({"--wire"});
        SimProcess second({"--wire"});
        QVERIFY2(first.isReady() && second.isReady(), qPrintable(first.errorText() + second.errorText()));
        Ser2net server({{Ser2net::Rfc2217, first.device()}, {Ser2net::Rfc2217, second.device()}});
        QVERIFY2(server.isReady(), qPrintable(server.errorText()));
        CliResult run = runFlashCli(
            {"--port", server.portName(0), "--port", server.portName(1), "--boot-baud", "115200", "flash", hexPath});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        for (std::size_t i = 0; i < 2; ++i) {
            QVERIFY2(run.out.contains(server.portName(i) + " ok"), qPrintable(run.out.join('\n')));
            QVERIFY(run.out.contains("[" + server.portName(i) + "] Bootload success!"));
        }
        for (SimProcess* sim : {&first, &second}) {
            const QString difference = flashDifference(dumpFlash(*sim, dir.filePath("several.bin")), memory);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }
};

QTEST_GUILESS_MAIN(NetworkPortsTest)
#include "test_network_ports.moc"
