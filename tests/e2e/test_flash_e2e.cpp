// dravolt flash against dravolt-sim: HEX and EHEX images end up in the
// simulated flash byte for byte, a protection error repeats the programming
// (a script's run gives up after --protection-retries), a damaged, cut or
// unprogrammable file, a wrong key, a bad key file or loader is refused before
// the drive is touched, and a file rebuilt during a run changes nothing of it.

#include "tests/e2e/FlashRun.h"
#include "tests/support/RunLines.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

namespace {

// Doubles as the text the tests search for in the program's output, where it must not turn up.
// refusedBeforeTheDriveIsTouched searches for its first eight digits and writes its first sixteen
// as a short key, so a change here must be carried over there.
const char* kKey = "8f3a61c0d2b4e7195a0c3e6f7b2d4c91";  // a test key, nothing more
}  // namespace

class FlashEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The bytes expected in the flash. dataRun fills it while it makes the records, so the file
    // and the expectation cannot drift apart. A run that belongs to another file needs a Memory of
    // its own.
    hextext::Memory memory;
    QString hexPath;
    QString keyPath;

    // Replaces a file of the same name in place; the stream is a temporary and closes at the end
    // of its statement, so the content can be read by another process on return. Binary mode keeps
    // the line ends as given.
    QString write(const QString& name, const std::string& content) {
        QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << content;
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Two regions, a gap inside the first, 16- and 34-byte records.
        long upper = -1;
        // The three calls share `upper` because their records become one file; a new file starts
        // again from -1. This run ends before 0x10001BB8, which leaves a gap of 72 bytes up to
        // 0x10001C00.
        auto lines = hextext::dataRun(0x10001000, 3000, memory, upper);
        // 34 does not divide 512, so records straddle the 512-byte windows: the sixteenth starts
        // 510 bytes in, at 0x10001DFE, and ends in the window that begins at 0x10001E00.
        auto more = hextext::dataRun(0x10001C00, 1500, memory, upper, 34);
        auto far = hextext::dataRun(0x10004010, 2100, memory, upper, 32);
        lines.insert(lines.end(), more.begin(), more.end());
        lines.insert(lines.end(), far.begin(), far.end());
        // Has to come last and cannot be left out: a file without an end record is refused as cut
        // short.
        lines.push_back(hextext::endOfFile());
        hexPath = write("firmware.hex", hextext::join(lines, "\r\n"));
        // The line end after the 32 digits belongs to the test: a key file written by an editor or
        // by echo has one and must be accepted.
        keyPath = write("test.key", std::string(kKey) + "\n");
    }

    void imagesReachTheFlash_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keyVia");  // option, environment or none
        QTest::addColumn<int>("attempts");
        QTest::newRow("hex") << QStringList{} << "hex"
                             << "none" << 1;
        QTest::newRow("ehex, key by option") << QStringList{} << "ehex"
                                             << "option" << 1;
        QTest::newRow("ehex, key by environment") << QStringList{} << "ehex"
                                                  << "environment" << 1;
        QTest::newRow("protection error once") << QStringList{"--bsl-fault", "protection-once"} << "hex"
                                               << "none" << 2;
    }
    void imagesReachTheFlash() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, kind);
        QFETCH(QString, keyVia);
        QFETCH(int, attempts);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DRAVOLT_EHEX_KEY_FILE");
        QStringList keyArgs;
        if (keyVia == "option")
            keyArgs << "--key-file" << keyPath;
        if (keyVia == "environment")
            env.insert("DRAVOLT_EHEX_KEY_FILE", keyPath);

        QString firmware = hexPath;
        if (kind == "ehex") {
            firmware = dir.filePath("firmware.ehex");
            CliResult made = runFlashCli(QStringList{"ehex-encrypt", hexPath, firmware} + keyArgs, {}, env);
            QCOMPARE(made.exitCode, 0);
            QVERIFY(!made.err.contains(kKey) && made.out.isEmpty());
        }

        CliResult run = runFlashCli(QStringList{"--port", "PORT", "--baud", "38400", "--boot-baud", "115200", "flash",
                                                firmware} +
                                        keyArgs,
                                    sim.deviceName(), env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.verdict, dravoltPort(sim.deviceName()) + " ok");
        QStringList expected = entryLines(dravolt::Language::English);
        for (int i = 0; i < attempts - 1; ++i)
            expected << "Erasing sector 0, This may take a few seconds..."
                     << "Erase Flash failed!";  // F8: again
        expected << eraseLines();
        QCOMPARE(run.out, expected);
        QVERIFY(!run.out.join("").contains(kKey) && !run.err.contains(kKey));

        QByteArray flash = dumpFlash(sim, dir.filePath("flash.bin"));
        QString difference = flashDifference(flash, memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // The closing command gave the line back to the drive firmware.
        CliResult read = runFlashCli({"--port", "PORT", "read", "94"}, sim.deviceName());
        QCOMPARE(read.exitCode, 0);
    }

    // Files named in any script: the firmware, its key and the loader are read
    // by their names, the EHEX file and the report are made under theirs.
    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Chinese, hex") << QString("固件") << "hex";
        QTest::newRow("beyond 16 bits, ehex") << QString("\U0001F527 прошивка") << "ehex";
    }
    void fileNames() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString hex = folder.filePath(name + ".hex");
        const QString key = folder.filePath("密钥 " + name + ".key");
        const QString loader = folder.filePath("装载 " + name + ".hex");
        const QString report = folder.filePath("报告 " + name + ".jsonl");
        QVERIFY(QFile::copy(hexPath, hex) && QFile::copy(keyPath, key));
        QVERIFY(QFile::copy(QStringLiteral(DRAVOLT_TEST_LOADER_FILE), loader));
        QStringList keyArgs;
        QString firmware = hex;
        if (kind == "ehex") {
            keyArgs << "--key-file" << key;
            firmware = folder.filePath(name + ".ehex");
            CliResult made = runFlashCli(QStringList{"ehex-encrypt", hex, firmware} + keyArgs);
            QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        }
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runFlashCli(QStringList{"--port", "PORT", "flash", firmware, "--loader", loader, "--report",
                                                report} +
                                        keyArgs,
                                    sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.out, entryLines(dravolt::Language::English) + eraseLines());
        QString difference = flashDifference(dumpFlash(sim, dir.filePath("names.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        QVERIFY2(QDir(folder.path()).entryList(QDir::Files).contains(QFileInfo(report).fileName()),
                 qPrintable(QDir(folder.path()).entryList(QDir::Files).join(", ")));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        QCOMPARE(record["firmware"].toString(), QFileInfo(firmware).fileName());
        QCOMPARE(record["code"].toInt(), 0);
    }

    // Everything that can be checked before the drive is touched is: the
    // simulator receives not one byte, its flash is never erased.
    void refusedBeforeTheDriveIsTouched_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // written to `file` unless null
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("lines");
        using hextext::record;
        const QString start = "Initialising...";
        const QStringList hexCheck{start, "hex file check failed!"};
        const QStringList ehexCheck{start, "Ehex file check failed!"};
        const QString invalid = "Invalid hexfile";
        auto hex = [](std::initializer_list<std::string> lines) {
            return QByteArray::fromStdString(hextext::join(lines));
        };
        const std::string base = hextext::extended(0x1000);
        const std::vector<uint8_t> sixteen(16, 0xA5);

        QTest::newRow("damaged hex") << "damaged.hex" << QByteArray() << QStringList{}
                                     << hexCheck + QStringList{"line 3: checksum wrong", invalid};
        QTest::newRow("missing hex") << "absent.hex" << QByteArray() << QStringList{}
                                     << hexCheck +
                                            QStringList{
                                                "cannot open the firmware file 'FULL/absent.hex': there is no such "
                                                "file; check the file's name and folder",
                                                invalid};
        const QString cut = "the file ends without an end record: it may be cut short";
        QTest::newRow("empty hex") << "empty.hex" << QByteArray("") << QStringList{}
                                   << hexCheck + QStringList{"line 1: " + cut, invalid};
        // A copy cut short at a line end: every record whole, the end record missing.
        QTest::newRow("cut short") << "cut.hex" << hex({base, record(0, 0x1000, sixteen), record(0, 0x1010, sixteen)})
                                   << QStringList{} << hexCheck + QStringList{"line 4: " + cut, invalid};
        QTest::newRow("only an empty data record")
            << "nothing.hex" << hex({":0000000000", hextext::endOfFile()}) << QStringList{}
            << hexCheck + QStringList{"the file holds no data records", invalid};
        QTest::newRow("only an end record") << "end.hex" << hex({base, hextext::endOfFile()}) << QStringList{}
                                            << hexCheck + QStringList{"the file holds no data records", invalid};
        QTest::newRow("an address twice")
            << "twice.hex" << hex({base, record(0, 0x1000, sixteen), record(0, 0x1008, {1, 2, 3, 4})}) << QStringList{}
            << hexCheck + QStringList{"line 3: gives a flash address that an earlier record gave", invalid};
        QTest::newRow("beyond the erased area")
            << "beyond.hex" << hex({base, record(0, 0x1000, sixteen), record(0, 0x8FF8, sixteen)}) << QStringList{}
            << hexCheck + QStringList{"line 3: data outside the erased area 0x10001000-0x10008FFF", invalid};
        QTest::newRow("no extended address") << "low.hex" << hex({record(0, 0x1000, sixteen)}) << QStringList{}
                                             << hexCheck + QStringList{
                                                               "line 1: data outside the erased area "
                                                               "0x10001000-0x10008FFF",
                                                               invalid};
        QTest::newRow("records out of order")
            << "descending.hex" << hex({base, record(0, 0x1010, sixteen), record(0, 0x1000, sixteen)}) << QStringList{}
            << hexCheck +
                   QStringList{"line 3: a record below the bytes before it in the same 512-byte window", invalid};
        QTest::newRow("a character") << "character.hex" << hex({base, ":04100000A5A5Z5A5FF"}) << QStringList{}
                                     << hexCheck + QStringList{"line 2: a character that does not belong in a record",
                                                               invalid};
        QTest::newRow("a length") << "length.hex" << hex({base, ":08100000A5A5A5A5FF"}) << QStringList{}
                                  << hexCheck +
                                         QStringList{"line 2: its length does not match its byte count", invalid};
        QTest::newRow("ehex of another key")
            << "other.ehex" << QByteArray() << QStringList{"--key-file", "KEY"}
            << ehexCheck + QStringList{"record 1: no record here (another key, or a damaged file)", invalid};
        QTest::newRow("hex read as ehex")
            << "plain.ehex" << QByteArray() << QStringList{"--key-file", "KEY"}
            << ehexCheck + QStringList{"record 1: no record here (another key, or a damaged file)", invalid};
        QTest::newRow("missing key file")
            << "other.ehex" << QByteArray() << QStringList{"--key-file", "DIR/none.key"}
            << QStringList{start, "ERROR: cannot read the EHEX key file 'DIR/none.key': No such file or directory."};
        QTest::newRow("malformed key file")
            << "other.ehex" << QByteArray() << QStringList{"--key-file", "DIR/short.key"}
            << QStringList{start, "ERROR: the EHEX key file 'DIR/short.key' must hold exactly 32 hex digits."};

        // The loader is built before the drive is sent into its bootstrap
        // loader, where a loader that cannot be sent would strand it.
        const QStringList loaderFailed{start, "ERROR: Opening 'XMC1x_ASCLoader.hex' failed!"};
        QTest::newRow("loader missing") << "firmware.hex" << QByteArray() << QStringList{"--loader", "DIR/none.hex"}
                                        << loaderFailed +
                                               QStringList{
                                                   "cannot open the loader file 'FULL/none.hex': there is no such "
                                                   "file; put the loader there, or name it with "
                                                   "--loader FILE"};
        QTest::newRow("loader empty") << "firmware.hex" << QByteArray() << QStringList{"--loader", "DIR/empty.hex"}
                                      << loaderFailed + QStringList{"line 1: " + cut};
        QTest::newRow("loader over 4096 bytes")
            << "firmware.hex" << QByteArray() << QStringList{"--loader", "DIR/oversized.hex"}
            << loaderFailed + QStringList{"line 258: more data than the loader's 4096 bytes"};
        QTest::newRow("loader cut short")
            << "firmware.hex" << QByteArray() << QStringList{"--loader", "DIR/cut-loader.hex"}
            << loaderFailed + QStringList{"line 3: " + cut};
        QTest::newRow("loader checksum wrong")
            << "firmware.hex" << QByteArray() << QStringList{"--loader", "DIR/damaged.hex"}
            << loaderFailed + QStringList{"line 3: checksum wrong"};
    }
    void refusedBeforeTheDriveIsTouched() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, options);
        QFETCH(QStringList, lines);
        hextext::Memory small;
        long upper = -1;
        std::string hex = hextext::join(hextext::dataRun(0x10001000, 1000, small, upper));
        std::string damaged = hex;
        damaged[100] = damaged[100] == '5' ? '6' : '5';
        write("damaged.hex", damaged);
        write("plain.ehex", hex);
        write("short.key", "8f3a61c0d2b4e719\n");
        write("other.key", "00000000000000000000000000000001\n");
        write("empty.hex", "");
        hextext::Memory unused;
        upper = -1;
        write("oversized.hex", hextext::join(hextext::dataRun(0x20000000, 5000, unused, upper)));
        write("cut-loader.hex", hextext::join({hextext::extended(0x2000), hextext::record(0, 0x0200, {1, 2, 3})}));
        if (!content.isNull())
            write(file, content.toStdString());
        CliResult made = runFlashCli(
            {"ehex-encrypt", hexPath, dir.filePath("other.ehex"), "--key-file", dir.filePath("other.key")});
        QCOMPARE(made.exitCode, 0);

        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString firmware = file == "firmware.hex" ? hexPath : dir.filePath(file);
        QStringList args{"--port", "PORT", "flash", firmware};
        for (QString option : options)
            args << option.replace("KEY", keyPath).replace("DIR", dir.path());
        // DIR is the folder as given; FULL/NAME the file as a message names
        // it, by its full path in the system's own form.
        static const QRegularExpression full("FULL/([^']+)");
        for (QString& line : lines) {
            line.replace("DIR", dir.path());
            const QRegularExpressionMatch named = full.match(line);
            if (named.hasMatch())
                line.replace(named.capturedStart(), named.capturedLength(),
                             dravoltPath(dir.filePath(named.captured(1))));
        }
        CliResult run = runFlashCli(args, sim.deviceName());
        // A file that cannot be opened is a file error, named by its full path.
        const int named = int(lines.indexOf(QRegularExpression("cannot open the .*")));
        QCOMPARE(run.out, lines);
        QCOMPARE(run.exitCode, named >= 0 ? 4 : 1);
        const QString failure = named >= 0 ? lines[named] : lines.last();
        QVERIFY2(run.err.contains(failure), qPrintable(run.err));
        QCOMPARE(run.verdict, dravoltPort(sim.deviceName()) + " failed: " + failure);
        QVERIFY(!run.err.contains("8f3a61c0") && !run.out.join("").contains("8f3a61c0"));
        QCOMPARE(sim.command("received"), QString("0"));
        QCOMPARE(sim.command("mode"), QString("modbus"));
        QVERIFY(neverErased(dumpFlash(sim, dir.filePath("untouched.bin"))));
    }

    // An empty data record carries no byte: before the data it opens no
    // region at address 0 (which the loader would refuse after the erase).
    void emptyDataRecordIsSkipped() {
        QFile original(hexPath);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QString firmware = write("empty-record.hex", ":0000000000\r\n" + original.readAll().toStdString());
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        CliResult run = runFlashCli({"--port", "PORT", "flash", firmware}, sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.out, entryLines(dravolt::Language::English) + eraseLines());
        QCOMPARE(flashDifference(dumpFlash(sim, dir.filePath("empty-record.bin")), memory), QString());
    }

    // The file rebuilt on disk once the erase has begun, on the timed line:
    // the drive gets the bytes the run read and checked at its start, and
    // the report's SHA-256 and stage are theirs.
    void fileRebuiltDuringTheRun() {
        const QString firmware = dir.filePath("rebuilt.hex");
        // QFile::copy fails if the target exists; on a first run there is nothing to remove, so
        // the result is not checked.
        QFile::remove(firmware);
        QVERIFY(QFile::copy(hexPath, firmware));
        QFile original(hexPath);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The copy is identical to firmware.hex, so this is the hash of what the run reads at its
        // start.
        const QString sha = QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256).toHex();
        hextext::Memory other;
        long upper = -1;
        auto lines = hextext::dataRun(0x10001000, 3000, other, upper, 16, 99);  // other bytes, same addresses
        lines.push_back(hextext::endOfFile());
        // If both images were equal, the comparison at the end would pass whichever file had been
        // flashed.
        QVERIFY(other != memory);
        const QString report = dir.filePath("rebuilt.jsonl");

        SimProcess sim({"--wire"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // Started directly because the test has to act while the run is under way; runFlashCli
        // returns only with the exit code.
        QProcess cli;
        cli.setWorkingDirectory(flashWorkFolder());
        startDravolt(cli, {"--port", dravoltPort(sim.deviceName()), "flash", firmware, "--report", report});
        QVERIFY(cli.waitForStarted());
        // The erase has begun with its first line; the loader then still erases for seconds.
        QByteArray out;
        // Output may arrive in pieces, so it is gathered until the line is whole. The wait has no
        // time limit, but it returns false once the process ends, so a run that stops before the
        // erase fails the test here.
        while (!out.contains("Erasing sector 0")) {
            QVERIFY2(cli.waitForReadyRead(-1), out.constData());
            out += cli.readAllStandardOutput();
        }
        // The new file is complete and valid. A run that read it again would raise no complaint,
        // and only the flash and the hash checked below would show it.
        write("rebuilt.hex", hextext::join(lines, "\r\n"));
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);

        QCOMPARE(flashDifference(dumpFlash(sim, dir.filePath("rebuilt.bin")), memory), QString());
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        QCOMPARE(record["sha256"].toString(), sha);
        QCOMPARE(record["step"].toString(), QString("done"));
        QCOMPARE(record["code"].toInt(), 0);
    }

    // Nothing is flashed here: the dump made when the simulator quits must show a flash that was
    // never erased.
    void flashDumpAtExit() {
        const QString path = dir.filePath("at-exit.bin");
        SimProcess sim({"--flash-dump", path});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        // With the file from the start gone, one found later can only have been written at exit.
        QVERIFY(QFile::remove(path));  // written once at start
        // Positions count from 1, so 0 is refused. The simulator answers with an error and keeps
        // running, as the reply to quit shows.
        QCOMPARE(sim.command("bsl-fault data:0=FA").left(6), QString("error "));
        QCOMPARE(sim.command("quit"), QString("ok"));
        // The dump is opened only after the process has ended, when it is completely written.
        QCOMPARE(sim.waitForExit(), 0);
        QFile dump(path);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QVERIFY(neverErased(dump.readAll()));
    }

    void fileKindMustFitTheName() {
        CliResult run = runFlashCli({"--port", "/dev/null", "--kind", "ehex", "flash", hexPath});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("Wrong file kind!"));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FlashEndToEnd)
#include "test_flash_e2e.moc"
