// The programs on dravolt-sim's timed line (--wire), where every byte costs
// its wire time at the port's baud rate: reading and downloading all
// parameters and whole flash runs (HEX and EHEX) succeed at every baud rate
// with the programs' own time-outs, and a short time-out still means the
// drive's silence, not the length of the line.

#include "core/modbus/Modbus.h"
#include "core/link/LinkSettings.h"
#include "tests/e2e/FlashRun.h"
#include "tests/support/RunLines.h"
#include "tests/fakes/RecordingConsole.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace dravolt;

namespace {
const char* kKey = "8f3a61c0d2b4e7195a0c3e6f7b2d4c91";  // a test key, nothing more

void addBaudRates() {
    QTest::addColumn<int>("baud");
    for (int baud : {9600, 19200, 38400, 57600, 115200})
        QTest::newRow(qPrintable(QString::number(baud))) << baud;
}
}  // namespace

class TimedLine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString& name, const std::string& content) {
        QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << content;
        return path;
    }

    // One whole `dravolt flash` run of a small image at `baud` both ways.
    void flashRun(const QString& kind) {
        QFETCH(int, baud);
        // Two regions, of their own bytes for each row.
        hextext::Memory memory;
        long upper = -1;
        const uint32_t seed = uint32_t(baud) + uint32_t(kind.size());
        auto lines = hextext::dataRun(0x10001000, 256, memory, upper, 16, seed);
        auto more = hextext::dataRun(0x10004010, 100, memory, upper, 32, seed);
        lines.insert(lines.end(), more.begin(), more.end());
        lines.push_back(hextext::endOfFile());
        QString firmware = write(kind + "-small.hex", hextext::join(lines, "\r\n"));
        QStringList keyArgs;
        if (kind == "ehex") {
            keyArgs << "--key-file" << write("test.key", std::string(kKey) + "\n");
            const QString plain = firmware;
            firmware = dir.filePath("small.ehex");
            QCOMPARE(runFlashCli(QStringList{"ehex-encrypt", plain, firmware} + keyArgs).exitCode, 0);
        }

        SimProcess sim({"--wire"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString rate = QString::number(baud);
        CliResult run =
            runFlashCli(QStringList{"--port", "PORT", "--baud", rate, "--boot-baud", rate, "flash", firmware} + keyArgs,
                        sim.deviceName());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out.join('\n') + run.err));
        QCOMPARE(run.out.mid(0, entryLines(Language::English).size()), entryLines(Language::English));
        const QString difference = flashDifference(dumpFlash(sim, dir.filePath("flash.bin")), memory);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The closing command gave the line back to the drive firmware (a
        // request sent now arrives behind it on the line).
        CliResult read = runFlashCli({"--port", "PORT", "--baud", rate, "read", "94"}, sim.deviceName());
        QCOMPARE(read.out, QStringList{"94 104"});
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // All parameters read into a file and downloaded again by `dravolt` with
    // its default time-out (100 ms): the 205-byte reply to a read of 100
    // registers alone takes 214 ms at 9600.
    void parameters_data() { addBaudRates(); }
    void parameters() {
        QFETCH(int, baud);
        SimProcess sim({"--wire", "--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        const QString rate = QString::number(baud);
        const QString file = dir.filePath(QString("drive-%1.vdcfg").arg(baud));

        CliResult get = runDravolt({"--port", "PORT", "--baud", rate, "params", "get", "-o", file}, sim.deviceName());
        QVERIFY2(get.exitCode == 0, qPrintable(get.err));
        QCOMPARE(sim.command("set 83 7"), QString("ok"));
        CliResult put = runDravolt({"--port", "PORT", "--baud", rate, "params", "put", file}, sim.deviceName());
        QVERIFY2(put.exitCode == 0, qPrintable(put.err));
        QCOMPARE(sim.get(83), 0);
        CliResult diff = runDravolt({"--port", "PORT", "--baud", rate, "params", "diff", file, "--drive"},
                                    sim.deviceName());
        QVERIFY2(diff.exitCode == 0, qPrintable(diff.out.join('\n') + diff.err));
    }

    // Whole runs at the programs' time-outs (0.3 s at the drive's rate, 1.0 s
    // at the bootstrap's): the loader alone is 4.27 s on the wire at 9600.
    void hexFlashRuns_data() { addBaudRates(); }
    void hexFlashRuns() { flashRun("hex"); }
    void ehexFlashRuns_data() { addBaudRates(); }
    void ehexFlashRuns() { flashRun("ehex"); }

    // A read of 26 registers at 9600 takes 68 ms on the wire, more than the
    // 50 ms time-out: it succeeds because the time-out starts once the
    // request has left and runs beyond the reply's own wire time. A drive
    // that stays silent still fails after the time-out.
    void shortTimeoutMeansTheDrivesSilence() {
        SimProcess sim({"--wire"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        RecordingConsole console;
        ModbusMaster master(console);
        LinkSettings link;
        link.port = sim.device();
        link.serial.baud = 9600;
        link.timeoutSeconds = 0.05;
        LinkOpened opened;
        std::string error;
        QVERIFY2(openMasterLink(master, link, opened, error), error.c_str());
        QCOMPARE(int(master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(master.Modbus03Read(1, 0, 100)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(master.Modbus06Write(1, 83, 5)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        QCOMPARE(int(master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_TIMEOUT));
    }
};

QTEST_GUILESS_MAIN(TimedLine)
#include "test_timed_line.moc"
