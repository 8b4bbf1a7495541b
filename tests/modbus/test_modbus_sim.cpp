// The Modbus master against dravolt-sim over a real pty: every result code
// from the simulator's fault switches, wrong slave, a late reply that is never
// taken for another request's, an echoing adapter, the silence between
// frames, and a port that goes away.

#include "core/modbus/Modbus.h"
#include "core/link/LinkSettings.h"
#include "core/params/ParamTable.h"
#include "core/params/ParamTransfer.h"
#include "core/link/DriveLink.h"
#include "platform/serial/LineSilence.h"
#include "tests/support/ImageFill.h"
#include "tests/support/SimProcess.h"
#include "tests/fakes/RecordingConsole.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace dravolt;

namespace {
constexpr double kTimeout = 0.1;  // the configurator's default ComTimeOut

// A drive link on the simulator's pty, time-out as the configurator sets it.
struct Link {
    RecordingConsole console;
    SleepDelay delay;
    DriveLink drive{console, delay};
    ModbusMaster& master = drive.master();
    RegisterImage& image = drive.image();
    std::string error;

    bool open(const std::string& device, const SerialSettings& settings = {}) {
        LinkSettings link;
        link.port = device;
        link.serial = settings;
        link.timeoutSeconds = kTimeout;
        LinkOpened opened;
        return openMasterLink(master, link, opened, error);
    }
};
// Registers 0-199 of the simulated drive hold 1000 + their number, so that
// a value shows where it was read from.
bool numberRegisters(SimProcess& sim) {
    for (int reg = 0; reg < 200; ++reg)
        if (sim.command(QString("set %1 %2").arg(reg).arg(1000 + reg)) != "ok")
            return false;
    return true;
}

// The timed line's rates a case runs at.
void addBaudRows() {
    QTest::addColumn<int>("baud");
    QTest::newRow("9600") << 9600;
    QTest::newRow("115200") << 115200;
}
}  // namespace

class ModbusSim : public QObject {
    Q_OBJECT
private slots:
    void results_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("notice");  // the line that says why, after TX and RX
        const QStringList none;
        const QString otherSlave = "Reply from slave address 2, not 1: not taken";
        const QString pastTheMap = "Modbus exception 2 (illegal data address)";
        QTest::newRow("0 read") << none << false << 1 << 20 << 0 << QString();
        QTest::newRow("0 write") << none << true << 1 << 27 << 0 << QString();
        QTest::newRow("0 other slave address") << QStringList{"--slave", "17"} << false << 17 << 20 << 0 << QString();
        QTest::newRow("2 read, reply from another slave")
            << QStringList{"--fault", "wrong-slave"} << false << 1 << 20 << 2 << otherSlave;
        QTest::newRow("3 write, reply from another slave")
            << QStringList{"--fault", "wrong-slave"} << true << 1 << 27 << 3 << otherSlave;
        QTest::newRow("3 read, bad CRC") << QStringList{"--fault", "bad-crc"} << false << 1 << 20 << 3 << QString();
        QTest::newRow("3 write, bad CRC") << QStringList{"--fault", "bad-crc"} << true << 1 << 27 << 3 << QString();
        QTest::newRow("4 read, short reply")
            << QStringList{"--fault", "short-reply"} << false << 1 << 20 << 4 << QString();
        QTest::newRow("4 write, short reply")
            << QStringList{"--fault", "short-reply"} << true << 1 << 27 << 4 << QString();
        QTest::newRow("4 read, exception past the map") << none << false << 1 << 190 << 4 << pastTheMap;
        QTest::newRow("4 write, exception past the map") << none << true << 1 << 200 << 4 << pastTheMap;
        QTest::newRow("5 read, no reply") << QStringList{"--fault", "no-reply"} << false << 1 << 20 << 5 << QString();
        QTest::newRow("5 write, no reply") << QStringList{"--fault", "no-reply"} << true << 1 << 27 << 5 << QString();
        QTest::newRow("5 read, late reply")
            << QStringList{"--fault", "late-reply", "--late-ms", "300"} << false << 1 << 20 << 5 << QString();
        QTest::newRow("5 read, another slave addressed")
            << QStringList{"--slave", "2"} << false << 1 << 20 << 5 << QString();
        QTest::newRow("5 write, another slave addressed")
            << QStringList{"--slave", "2"} << true << 1 << 27 << 5 << QString();
    }
    void results() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, write);
        QFETCH(int, slave);
        QFETCH(int, address);
        QFETCH(int, result);
        QFETCH(QString, notice);
        // A write's reply is a copy of its request: the link tells it from an
        // echo once a read of the drive has shown whether the adapter echoes.
        // And a link's first request first waits out replies to requests from
        // before the link. So every row arms its fault only after a first read.
        QStringList startArgs = simArgs;
        QString fault;
        if (const auto at = startArgs.indexOf("--fault"); at >= 0) {
            fault = startArgs[at + 1];
            startArgs.remove(at, 2);
        }
        const auto slaveAt = simArgs.indexOf("--slave");
        const int driveSlave = slaveAt >= 0 ? simArgs[slaveAt + 1].toInt() : 1;
        SimProcess sim(startArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY2(link.open(sim.device()), link.error.c_str());
        auto& master = link.master;
        QCOMPARE(int(master.Modbus03Read(uint16_t(driveSlave), 26, 1)), int(ModbusResult::MB_SUCCESS));
        if (!fault.isEmpty())
            QCOMPARE(sim.command("fault " + fault), QString("ok"));
        link.console.lines.clear();
        fillRegValue(link.image, 0xBEEF);

        QElapsedTimer clock;
        clock.start();
        ModbusResult got = write ? master.Modbus06Write(uint16_t(slave), uint16_t(address), 600)
                                 : master.Modbus03Read(uint16_t(slave), uint16_t(address), 20);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(int(got), result);

        // TX always; RX whenever a byte came.
        const auto& lines = link.console.lines;
        QCOMPARE(lines.size(),
                 std::size_t((result == int(ModbusResult::MB_TIMEOUT) ? 1 : 2) + (notice.isEmpty() ? 0 : 1)));
        QVERIFY(lines[0].find("TX:") != std::string::npos);
        if (result != int(ModbusResult::MB_TIMEOUT))
            QVERIFY(lines[1].find("RX:") != std::string::npos);
        if (!notice.isEmpty())
            QCOMPARE(QString::fromStdString(lines[2]), notice);
        // A short or missing reply is only known once the time-out ran out;
        // an exception is complete after its five bytes.
        if (notice.startsWith("Modbus exception"))
            QVERIFY2(elapsed < qint64(kTimeout * 1000), qPrintable(QString::number(elapsed)));
        else if (result == int(ModbusResult::MB_MISSING_DATA) || result == int(ModbusResult::MB_TIMEOUT))
            QVERIFY2(elapsed >= qint64(kTimeout * 1000) - 5, qPrintable(QString::number(elapsed)));

        if (!write && result == int(ModbusResult::MB_SUCCESS)) {
            QCOMPARE(link.image.RegValue()[26], uint16_t(50));      // "Idle current"
            QCOMPARE(link.image.RegValue()[27], uint16_t(500));     // "Idle time"
            QCOMPARE(link.image.RegValue()[28], uint16_t(128));     // "Filter time"
            QCOMPARE(link.image.RegValue()[19], uint16_t(0xBEEF));  // outside the read
        } else if (!write) {
            for (auto word : link.image.RegValue())
                QCOMPARE(word, uint16_t(0xBEEF));
        }
        if (write && result == int(ModbusResult::MB_SUCCESS))
            QCOMPARE(sim.get(address), 600);
    }

    // A reply that comes after the time-out is never taken for another
    // request's: every register lands in its own place or the read fails. The
    // drive answers the first read of registers 0-99 late and works one request
    // at a time, so the replies to the reads after it come behind the late one;
    // all reads ask for 100 registers, so only place tells them apart.
    void lateReplyIsNeverTaken_data() { addBaudRows(); }
    void lateReplyIsNeverTaken() {
        QFETCH(int, baud);
        SimProcess sim({"--wire", "--late-ms", "300", "--late-read", "1", "0", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QVERIFY(numberRegisters(sim));
        SerialSettings settings;
        settings.baud = baud;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        link.master.port()->setTimeout(0.2);
        auto& master = link.master;
        QCOMPARE(int(master.Modbus03Read(1, 0, 100)), int(ModbusResult::MB_TIMEOUT));
        int successes = 0;
        for (int round = 0; round < 6; ++round) {
            const uint16_t start = round % 2 ? 0 : 100;
            fillRegValue(link.image, 0);
            if (master.Modbus03Read(1, start, 100) != ModbusResult::MB_SUCCESS)
                continue;
            ++successes;
            for (int reg = start; reg < start + 100; ++reg)
                QCOMPARE(int(link.image.RegValue()[reg]), 1000 + reg);
        }
        QVERIFY(successes >= 4);  // the line is clean again after the late reply
    }

    // The link is closed after a read whose reply comes late and opened again
    // at once (Disconnect and Connect): the new link's read of as many
    // registers must not take that reply for its own.
    void lateReplyIsNotTakenAfterAReconnect_data() { addBaudRows(); }
    void lateReplyIsNotTakenAfterAReconnect() {
        QFETCH(int, baud);
        SimProcess sim({"--wire", "--late-ms", "500", "--late-read", "1", "100", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QVERIFY(numberRegisters(sim));
        SerialSettings settings;
        settings.baud = baud;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        auto& master = link.master;
        QCOMPARE(int(master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(master.Modbus03Read(1, 100, 100)), int(ModbusResult::MB_TIMEOUT));
        master.closeLink();
        QVERIFY(link.open(sim.device(), settings));
        // A longer time-out, so that the late reply comes while this read waits.
        link.master.port()->setTimeout(0.4);
        fillRegValue(link.image, 0);
        QCOMPARE(int(master.Modbus03Read(1, 0, 100)), int(ModbusResult::MB_SUCCESS));
        for (int reg = 0; reg < 100; ++reg)
            QCOMPARE(int(link.image.RegValue()[reg]), 1000 + reg);
    }

    // The same through the parameter upload: read, fail, upload again.
    void uploadAgainAfterALateReply() {
        SimProcess sim({"--late-ms", "300", "--late-read", "1", "100", "100"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QVERIFY(numberRegisters(sim));
        Link link;
        QVERIFY(link.open(sim.device()));
        ParamTable table(link.image);
        ParamTransfer transfer(link.drive, table);
        QCOMPARE(transfer.ReadAllPara(), TransferResult::Failed);
        // At once again, while the drive still works on the late one: each
        // upload either fails or brings every register to its own place.
        int successes = 0;
        for (int upload = 0; upload < 6; ++upload) {
            fillRegValue(link.image, 0);
            if (transfer.ReadAllPara() != TransferResult::Done)
                continue;
            ++successes;
            for (int reg = 0; reg < 200; ++reg)
                QCOMPARE(int(link.image.RegValue()[reg]), 1000 + reg);
        }
        QVERIFY(successes >= 3);
    }

    // Every reply comes later than the time-out, by a little or by more than
    // half of it, and reads are repeated: a repeat takes the late reply of its
    // first try, and its own reply, later still, must not answer the next
    // block. Blocks of 100 registers alternate, so only place tells them
    // apart: each read brings its own registers or fails.
    void everyReplyLate_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("lateByMs");
        QTest::addColumn<int>("retries");
        // Each late by more than the quiet wait after a failure, so that the
        // first try's reply reaches its repeat.
        const struct {
            int baud;
            int timeoutMs;
            int lateByMs;
        } lines[] = {{9600, 300, 30}, {9600, 300, 200}, {115200, 60, 25}, {115200, 60, 40}};
        for (const auto& line : lines)
            for (int retries : {1, 3})
                QTest::addRow("%d baud, %d ms late of %d, %d retries", line.baud, line.lateByMs, line.timeoutMs,
                              retries)
                    << line.baud << line.timeoutMs << line.lateByMs << retries;
    }
    void everyReplyLate() {
        QFETCH(int, baud);
        QFETCH(int, timeoutMs);
        QFETCH(int, lateByMs);
        QFETCH(int, retries);
        SimProcess sim({"--wire", "--late-ms", QString::number(timeoutMs + lateByMs)});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QVERIFY(numberRegisters(sim));
        QCOMPARE(sim.command("fault late-reply"), QString("ok"));
        SerialSettings settings;
        settings.baud = baud;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        auto& master = link.master;
        master.port()->setTimeout(timeoutMs / 1000.0);
        master.setRetries(retries);
        for (int round = 0; round < 4; ++round) {
            const uint16_t start = round % 2 ? 100 : 0;
            fillRegValue(link.image, 0);
            const bool read = master.Modbus03Read(1, start, 100) == ModbusResult::MB_SUCCESS;
            for (int reg = start; reg < start + 100; ++reg)
                QCOMPARE(int(link.image.RegValue()[reg]), read ? 1000 + reg : 0);
        }
        const auto& lines = link.console.lines;
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Repeat 1 of") != std::string::npos; }));
    }

    // The link learns from the first read whether the adapter echoes, told
    // or not, follows that from then on and says so once where it differs
    // from the setting.
    void echoLearnedFromReads_data() {
        QTest::addColumn<bool>("adapterEchoes");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("baud");
        QTest::newRow("echoes, not told, 9600") << true << false << 9600;
        QTest::newRow("echoes, not told, 115200") << true << false << 115200;
        QTest::newRow("silent, told it echoes") << false << true << 115200;
        QTest::newRow("echoes, told") << true << true << 115200;
        QTest::newRow("silent, not told") << false << false << 115200;
    }
    void echoLearnedFromReads() {
        QFETCH(bool, adapterEchoes);
        QFETCH(bool, told);
        QFETCH(int, baud);
        SimProcess sim(adapterEchoes ? QStringList{"--wire", "--echo"} : QStringList{"--wire"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        SerialSettings settings;
        settings.baud = baud;
        settings.adapterEcho = told;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        auto& master = link.master;
        QVERIFY(!master.echoLearned());
        QCOMPARE(int(master.Modbus03Read(1, 26, 3)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(link.image.RegValue()[27]), 500);
        QCOMPARE(master.echoLearned(), std::optional<bool>(adapterEchoes));
        QCOMPARE(master.port()->settings().adapterEcho, adapterEchoes);
        QCOMPARE(int(master.Modbus06Write(1, 27, 612)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(sim.get(27), 612);
        QCOMPARE(int(master.Modbus03Read(1, 26, 3)), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(link.image.RegValue()[27]), 612);
        const auto& lines = link.console.lines;
        const auto said = [&lines](const char* text) { return std::count(lines.begin(), lines.end(), text); };
        QCOMPARE(said("The adapter echoes what it sends: echo handling is on for this link"),
                 adapterEchoes && !told ? 1 : 0);
        QCOMPARE(said("The adapter does not echo what it sends: echo handling is off for this link"),
                 !adapterEchoes && told ? 1 : 0);
    }

    // A write's reply is a copy of its request, as an adapter's echo is:
    // before the first write the link reads one register to learn which it
    // hears, so a write the drive applied is never reported failed (and a
    // move sent again), and an echo alone is never a success.
    void writeBeforeTheEchoIsKnown_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stored");  // register 27 afterwards
        QTest::addColumn<bool>("echoes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("echoing line, no drive at the address")
            << QStringList{"--wire", "--echo", "--slave", "2"} << false << int(ModbusResult::MB_TIMEOUT) << 500 << true
            << "The adapter echoes what it sends: echo handling is on for this link";
        QTest::newRow("told it echoes, adapter silent")
            << QStringList{"--wire"} << true << int(ModbusResult::MB_SUCCESS) << 612 << false
            << "The adapter does not echo what it sends: echo handling is off for this link";
        QTest::newRow("echoing line, not told")
            << QStringList{"--wire", "--echo"} << false << int(ModbusResult::MB_SUCCESS) << 612 << true
            << "The adapter echoes what it sends: echo handling is on for this link";
        QTest::newRow("echoing line, told")
            << QStringList{"--wire", "--echo"} << true << int(ModbusResult::MB_SUCCESS) << 612 << true << QString();
    }
    void writeBeforeTheEchoIsKnown() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, told);
        QFETCH(int, result);
        QFETCH(int, stored);
        QFETCH(bool, echoes);
        QFETCH(QString, notice);
        SimProcess sim(simArgs);
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        SerialSettings settings;
        settings.baud = 115200;
        settings.adapterEcho = told;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        QCOMPARE(int(link.master.Modbus06Write(1, 27, 612)), result);
        QCOMPARE(sim.get(27), stored);
        QCOMPARE(link.master.echoLearned(), std::optional<bool>(echoes));
        const auto& lines = link.console.lines;
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines[0].find("TX:01 03 00 00 00 01 84 0A ") != std::string::npos, lines[0].c_str());
        const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("The adapter ") && line.find("echo handling is") != std::string::npos;
        });
        QCOMPARE(int(said), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QVERIFY(std::find(lines.begin(), lines.end(), notice.toStdString()) != lines.end());
    }

    // Slave 0 reaches every drive and none answers: a write goes out and is
    // done at once, said so.
    void broadcastWriteIsNotAwaited() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        link.master.port()->setTimeout(2.0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(link.master.Modbus06Write(0, 27, 640)), int(ModbusResult::MB_SUCCESS));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(sim.get(27), 640);
        const auto& lines = link.console.lines;
        QCOMPARE(lines.size(), std::size_t(2));
        QVERIFY(lines[0].find("TX:00 06 00 1B 02 80 ") != std::string::npos);
        QCOMPARE(lines[1], std::string("sent to every drive; a broadcast has no reply"));
    }

    // An adapter that echoes what it sends: its echo is read back and the
    // reply taken; when the link was not told, the first read shows the echo
    // and the link says it turned echo handling on.
    void echoingAdapter_data() {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<int>("baud");
        QTest::newRow("echo on, 9600") << true << 9600;
        QTest::newRow("echo on, 115200") << true << 115200;
        QTest::newRow("echo off, 115200") << false << 115200;
    }
    void echoingAdapter() {
        QFETCH(bool, echo);
        QFETCH(int, baud);
        SimProcess sim({"--wire", "--echo"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        SerialSettings settings;
        settings.baud = baud;
        settings.adapterEcho = echo;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        const ModbusResult read = link.master.Modbus03Read(1, 26, 3);
        const ModbusResult write = link.master.Modbus06Write(1, 27, 612);
        QCOMPARE(int(read), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(int(link.image.RegValue()[27]), 500);
        QCOMPARE(int(write), int(ModbusResult::MB_SUCCESS));
        QCOMPARE(sim.get(27), 612);
        const auto& lines = link.console.lines;
        QCOMPARE(std::count(lines.begin(), lines.end(),
                            "The adapter echoes what it sends: echo handling is on for this link"),
                 echo ? 0 : 1);
    }

    // No request starts less than 3.5 characters after the last byte on the
    // line; the simulator counts those that do. A request written at once
    // after a reply, bypassing the master, shows that the count counts.
    void silenceBetweenFrames_data() {
        QTest::addColumn<int>("baud");
        QTest::newRow("9600") << 9600;
        QTest::newRow("115200") << 115200;
    }
    void silenceBetweenFrames() {
        QFETCH(int, baud);
        SimProcess sim({"--wire"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        SerialSettings settings;
        settings.baud = baud;
        Link link;
        QVERIFY(link.open(sim.device(), settings));
        for (int round = 0; round < 20; ++round) {
            QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
            QCOMPARE(int(link.master.Modbus06Write(1, 27, uint16_t(500 + round))), int(ModbusResult::MB_SUCCESS));
        }
        QCOMPARE(sim.command("early-requests"), QString("0"));

        // A request written while a long reply is still on the line counts,
        // however late a busy machine wakes the simulator.
        const auto request = BuildRequest(1, kFnReadHolding, 0, 100);
        uint8_t reply[2 * 205];
        SerialPort& port = *link.master.port();
        awaitFrameSilence(port);
        QCOMPARE(port.write(request.data(), request.size()), 8);
        QCOMPARE(port.read(reply, 10), 10);
        QCOMPARE(port.write(request.data(), request.size()), 8);
        QCOMPARE(port.read(reply + 10, sizeof reply - 10), int(sizeof reply - 10));
        QCOMPARE(sim.command("early-requests"), QString("1"));
    }

    // Garbage on the line costs one transaction; the silence of its time-out
    // resynchronises the drive.
    void garbageCostsOneTransaction() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        // Past the link's first request, which waits for a quiet line.
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
        const uint8_t garbage[] = {0x01, 0x03, 0x00};
        QCOMPARE(link.master.port()->write(garbage, sizeof garbage), 3);
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_TIMEOUT));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
    }

    void switchesChangeAtRunTime() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        Link link;
        QVERIFY(link.open(sim.device()));
        QCOMPARE(sim.command("fault bad-crc"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_CRC_ERROR));
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_TIMEOUT));
        QCOMPARE(sim.command("fault none"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
        QVERIFY(sim.command("fault sideways").startsWith("error"));
    }

    // The host closes and reopens the port (as the updater does to change its
    // settings); the drive still answers. A hang-up of the drive's side is a
    // port error for the host, never bytes.
    void portClosedReopenedAndHungUp() {
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        for (int round = 0; round < 3; ++round) {
            Link link;
            QVERIFY2(link.open(sim.device()), link.error.c_str());
            QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_SUCCESS));
            QCOMPARE(int(link.master.Modbus06Write(1, 27, uint16_t(700 + round))), int(ModbusResult::MB_SUCCESS));
        }
        QCOMPARE(sim.get(27), 702);

        Link link;
        QVERIFY(link.open(sim.device()));
        link.master.port()->setTimeout(2.0);
        QCOMPARE(sim.command("hangup"), QString("ok"));
        QCOMPARE(int(link.master.Modbus03Read(1, 0, 26)), int(ModbusResult::MB_PORT_ERROR));
        for (const auto& line : link.console.lines)
            QVERIFY(line.find("RX:") == std::string::npos);
        QCOMPARE(sim.command("quit"), QString("ok"));
        QCOMPARE(sim.waitForExit(), 0);
    }
};

QTEST_GUILESS_MAIN(ModbusSim)
#include "test_modbus_sim.moc"
