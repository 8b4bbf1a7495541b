// Reading and downloading all parameters, the drive commands, single edits
// and the file load, against dravolt-sim on a pty.

#include "TransferLink.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "tests/support/ImageFill.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace dravolt;
using namespace paramtest;

// Runs ParamTransfer against a simulated drive in its own process and checks the frames sent, the
// console messages, the waits and the words left on both sides. Words pass from the drive into the
// image held by DriveLink and on to the ParamTable; a download sends the image back, while a
// single edit is stored only once its writes have succeeded. The macro starts most tests with a
// fresh simulator, link and progress log, so they share no state. It declares these in the
// caller's scope and contains QVERIFY2, so it needs a void function and fits once per scope.
#define START_SIM(sim, link, ...)                          \
    SimProcess sim(__VA_ARGS__);                           \
    QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));  \
    TransferLink link;                                     \
    QVERIFY2(link.open(sim.device()), link.error.c_str()); \
    ProgressLog progress;                                  \
    link.transfer.progress = &progress

namespace {
// Matches a console line that begins with the time in brackets down to milliseconds, as in
// (09:05:07.120), and captures the text after it.
const QRegularExpression kReadFailure(R"(^\(\d\d:\d\d:\d\d\.\d{3}\) (.*)$)");

// Gives the table's words as one value, so that a test can compare the table before and after a
// call.
ParamWords tableWords(const ParamTable& table) { return ParamTableWords(table); }
}  // namespace

class ParamTransferTest : public QObject {
    Q_OBJECT
private slots:
    void readAll() {
        START_SIM(sim, link, {"--noise", "0"});
        // These words are set in the simulator alone, so they can reach the image and the table
        // only through the read.
        QCOMPARE(sim.command("set 83 65534"), QString("ok"));
        QCOMPARE(sim.command("set 131 65535"), QString("ok"));
        QCOMPARE(sim.command("set 199 7"), QString("ok"));
        link.drive.setSlaveAddr(9);  // shadowed by the source for every frame
        link.drive.askSlaveOf([] { return 1; });

        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
        // Each frame is slave 01, function 03, start register, count and CRC. 0x0064 is 100, so
        // two blocks of 100 cover the 200 registers.
        QCOMPARE(link.requests(), (QStringList{"TX:01 03 00 00 00 64 44 21 ", "TX:01 03 00 64 00 64 05 FE "}));
        QCOMPARE(link.messages(), QStringList{"Parameters read success."});
        QCOMPARE(link.drive.image().RegValue()[83], uint16_t(65534));
        QCOMPARE(link.table.value(83), uint16_t(65534));
        QCOMPARE(link.table.value(131), uint16_t(65535));
        QCOMPARE(link.table.value(199), uint16_t(7));
        QCOMPARE(link.table.value(94), uint16_t(104));  // "Driver Ver" of the simulator
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
        // One report for each block: 100 of 200 registers, then 200 of 200.
        QCOMPARE(progress.percents, (QList<double>{50, 100}));
    }

    void readAllWithLinkClosed() {
        // Built by hand without TransferLink, because no port may be open in this test.
        RecordingConsole console;
        RecordingDelay delay;
        DriveLink drive(console, delay);
        ParamTable table(drive.image());
        ParamTransfer transfer(drive, table);
        drive.image().StoreRegValue(26, 99);
        int refills = 0;
        transfer.refillTable = [&refills] { ++refills; };
        QCOMPARE(transfer.ReadAllPara(), TransferResult::LinkClosed);
        QCOMPARE(transfer.RefreshParaPanel(), TransferResult::LinkClosed);
        // The two calls together refill the table once, and it then shows the image's 99 although
        // nothing was read from a drive.
        QCOMPARE(refills, 1);
        QCOMPARE(table.value(26), uint16_t(99));
        QCOMPARE(drive.image().RegValue()[26], uint16_t(99));
        QVERIFY(console.lines.empty());
        QCOMPARE(transfer.WriteAllReg(), TransferResult::LinkClosed);
        QCOMPARE(transfer.EEPROM_CB(DriveCommand::SaveToDriver), TransferResult::LinkClosed);
        QCOMPARE(transfer.writeParameter(27, 600), TransferResult::LinkClosed);
        QVERIFY(console.lines.empty());
    }

    // A failed first block: the time of day in the form of every console
    // line (the hour with its leading zero) and the error text; the second block is not asked for.
    void readFailure_data() {
        // The texts are compared whole, so their spelling counts exactly as it stands.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("no reply") << "no-reply"
                                  << "Modbus timeout";
        QTest::newRow("bad CRC") << "bad-crc"
                                 << "Modbus CRC error";
        QTest::newRow("wrong slave") << "wrong-slave"
                                     << "Modbus invail device";
        QTest::newRow("short reply") << "short-reply"
                                     << "Modbus Missing data";
    }
    void readFailure() {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        START_SIM(sim, link, {"--fault", fault});
        // The filler marks the words that no reply has overwritten.
        fillRegValue(link.drive.image(), 0xEEEE);
        const ParamWords before = tableWords(link.table);
        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Failed);
        // A single request shows that the failure of the first block ended the read.
        QCOMPARE(link.requests().size(), 1);
        const QString last = QString::fromStdString(link.console.newest());
        auto match = kReadFailure.match(last);
        QVERIFY2(match.hasMatch(), qPrintable(last));
        QCOMPARE(match.captured(1), text);
        QCOMPARE(tableWords(link.table), before);
        QCOMPARE(link.drive.image().RegValue()[50], uint16_t(0xEEEE));
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        // A failed read still has to close its progress with "end".
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
    }

    // The second block fails: the image, and so the parameter table, keeps
    // all its old words, the first block's too.
    void secondBlockFails() {
        START_SIM(sim, link, {"--noise", "0"});
        // 26 lies in the first block and 160 in the second. Both now differ from the filler in the
        // image, so storing either block would show.
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        QCOMPARE(sim.command("set 160 1500"), QString("ok"));
        fillRegValue(link.drive.image(), 0xEEEE);
        const ParamWords before = tableWords(link.table);
        // The first report comes between the two blocks, so the fault is armed after the first
        // reply and before the second request.
        progress.onPercent = [&sim](double) { sim.command("fault no-reply"); };

        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Failed);
        QCOMPARE(link.requests().size(), 2);
        QVERIFY(kReadFailure.match(QString::fromStdString(link.console.newest())).captured(1) == "Modbus timeout");
        // The first block had already arrived, yet none of its words may be here: the image
        // changes only when both blocks are in.
        for (std::size_t i = 0; i < 200; ++i)
            QCOMPARE(link.drive.image().RegValue()[i], uint16_t(0xEEEE));
        QCOMPARE(tableWords(link.table), before);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
    }

    // The bus guard: four looks, 0.1 s apart, then the requester's message
    // and nothing sent; a bus freed during a wait is taken.
    void busGuard_data() {
        QTest::addColumn<int>("requester");   // 0 read all, 1 drive command, 2 edit, 3 download
        QTest::addColumn<int>("freedAfter");  // waits after which the bus is free; 0 never
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("waits");
        QTest::newRow("read all, busy") << 0 << 0 << "Bus busy,Time out" << 4;
        QTest::newRow("drive command, busy") << 1 << 0 << "Bus busy,Time out,Save fail" << 4;
        QTest::newRow("edit, busy") << 2 << 0 << "Bus busy,Time out,Save fail" << 4;
        QTest::newRow("download, busy") << 3 << 0 << "Bus busy,Time out,Save fail" << 4;
        QTest::newRow("download, freed after 2 waits") << 3 << 2 << "" << 2;
        QTest::newRow("read all, freed after 3 waits") << 0 << 3 << "" << 3;
        QTest::newRow("edit, freed after 1 wait") << 2 << 1 << "" << 1;
    }
    void busGuard() {
        QFETCH(int, requester);
        QFETCH(int, freedAfter);
        QFETCH(QString, message);
        QFETCH(int, waits);
        START_SIM(sim, link, {"--noise", "0"});
        // The test itself takes the bus, in the place of another requester.
        link.drive.bus().TakeBus();
        // Runs at each wait that lets events through, and the count decides at which one the bus
        // is let go. With freedAfter = 2 the second wait frees it and the next look succeeds, so
        // two waits are expected.
        link.delay.onEventPause = [&] {
            if (freedAfter && link.delay.withEvents == freedAfter)
                link.drive.bus().ReleaseBus();
        };
        TransferResult result = TransferResult::Done;
        switch (requester) {
        case 0: result = link.transfer.ReadAllPara(); break;
        case 1: result = link.transfer.EEPROM_CB(DriveCommand::SaveToDriver); break;
        case 3: result = link.transfer.DownloadAllPara(); break;
        default: result = link.transfer.writeParameter(27, 600);
        }
        if (message.isEmpty()) {
            QCOMPARE(result, TransferResult::Done);
            // A drive command makes one more such wait of its own, as driveCommands shows; it is
            // not part of the guard and is taken off.
            QCOMPARE(link.delay.withEvents - (requester == 1 ? 1 : 0), waits);
            QVERIFY(!link.requests().isEmpty());
            QCOMPARE(link.drive.bus().BusBusy(), 0);
        } else {
            QCOMPARE(result, TransferResult::BusBusy);
            QCOMPARE(link.delay.withEvents, waits);
            // Four waits of 0.1 s each.
            QCOMPARE(link.delay.total, 0.4);
            QCOMPARE(link.messages(), QStringList{message});
            QVERIFY(link.requests().isEmpty());
            // The guard comes before the progress display, so a requester that never gets the bus
            // does not even begin one.
            QCOMPARE(progress.events, QStringList{});
            QCOMPARE(link.drive.bus().BusBusy(), 1);  // still the other requester's
        }
    }

    // A download writes the 194 registers that are not action registers in
    // order, read-only and hidden ones included, 10 ms apart, and copies the
    // image into the table.
    void download() {
        START_SIM(sim, link, {"--noise", "0"});
        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
        // The read above filled the image with the drive's words; clearing the logs makes the
        // counts below cover the download alone.
        link.console.lines.clear();
        progress.percents.clear();
        progress.events.clear();
        link.drive.image().StoreRegValue(26, 77);
        link.drive.image().StoreRegValue(83, 65534);
        link.drive.image().StoreRegValue(125, 0x5678);
        link.drive.image().StoreRegValue(126, 0x0012);
        link.drive.image().StoreRegValue(190, 1);  // hidden

        QCOMPARE(link.transfer.DownloadAllPara(), TransferResult::Done);
        QStringList expected;
        // Six action registers are left out, so 200 - 6 = 194 frames are due, in rising order of
        // register.
        for (int reg = 0; reg < 200; ++reg)
            if (!IsActionRegister(std::size_t(reg)))
                expected << writeFrame(reg, link.drive.image().RegValue()[static_cast<std::size_t>(reg)]);
        QCOMPARE(expected.size(), 194);
        QCOMPARE(link.requests(), expected);
        QCOMPARE(link.messages(), QStringList{});
        // One wait for each write, and none of them lets events run.
        QCOMPARE(link.delay.plain, 194);
        QCOMPARE(link.delay.withEvents, 0);
        // 194 * 0.01 = 1.94; the tolerance takes up the rounding error of adding 0.01 so many
        // times.
        QVERIFY(qAbs(link.delay.total - 1.94) < 1e-9);
        QCOMPARE(progress.percents.size(), 194);
        QCOMPARE(progress.percents.first(), 0.0);
        // The percentage is the register number over 200, not the share of writes done: register
        // 199 gives 99.5, and 100 is not reported.
        QCOMPARE(progress.percents.last(), 99.5);
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(sim.get(26), 77);
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(sim.get(125), 0x5678);
        QCOMPARE(sim.get(126), 0x12);
        QCOMPARE(sim.get(190), 1);
        QCOMPARE(tableWords(link.table)[26], uint16_t(77));
        QCOMPARE(tableWords(link.table)[190], uint16_t(1));
    }

    // Whatever the image holds in an action register (a file read back
    // from a drive after a command, or edited), a download does not write it:
    // the drive neither clears, moves, saves, restores nor boots into its
    // loader, and keeps the register's word; every other register is written.
    void downloadSkipsActionRegisters_data() {
        // Together the rows name the six registers that a download leaves out.
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::newRow("clear 16") << 16 << 1;
        QTest::newRow("motion command 18, a jog") << 18 << int(kJogForward);
        QTest::newRow("clear pulse counter 85") << 85 << 1;
        QTest::newRow("save to EEPROM 90") << 90 << 1;
        QTest::newRow("restore defaults 91") << 91 << 1;
        QTest::newRow("boot request 92") << 92 << 1;
    }
    void downloadSkipsActionRegisters() {
        QFETCH(int, reg);
        QFETCH(int, value);
        START_SIM(sim, link, {"--noise", "0"});
        QCOMPARE(sim.command("set 27 640"), QString("ok"));
        // Taken before the load, so that the end of the test can show the register still holds the
        // same word.
        const int driveWord = sim.get(reg);
        QTemporaryDir dir;
        ParamWords words = paramStartWords();
        words[std::size_t(reg)] = uint16_t(value);
        // The drive holds 640 here, so 612 proves that the download took place even though the
        // action register was passed over.
        words[27] = 612;
        const std::string path = dir.filePath("set.vdcfg").toStdString();
        QVERIFY(WriteParamFile(path, words.data()).ok);

        QVERIFY(link.transfer.loadFromDisk(path));
        QCOMPARE(link.requests().size(), 2 + 194);  // the drive read first, then the download
        // For register 16 the first 15 characters are "TX:01 06 00 10 ", that is slave, function
        // and address without the value, so a write of any value to it is caught.
        for (const QString& frame : link.requests())
            QVERIFY2(!frame.startsWith(writeFrame(reg, value).left(15)), qPrintable(frame));
        QCOMPARE(sim.get(27), 612);  // not restored to its default by 91
        QCOMPARE(sim.get(reg), driveWord);
        QCOMPARE(sim.get(1), 0);  // no move or jog runs
        // The drive still answers as a drive, not as its loader, and the
        // image and table keep the file's word.
        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
        QCOMPARE(int(link.table.value(94)), 104);
        // The read just above put the drive's word into the image, so the file is loaded again
        // before its own word is looked for there.
        QVERIFY(link.transfer.loadFromDisk(path));
        QCOMPARE(int(link.drive.image().RegValue()[std::size_t(reg)]), value);
        QCOMPARE(int(link.table.value(std::size_t(reg))), value);
    }

    // A download that fails stops there, says where, and still copies the
    // image into the table.
    void downloadFails_data() {
        QTest::addColumn<int>("failAt");
        QTest::newRow("at register 0") << 0;
        QTest::newRow("at register 101") << 101;
    }
    void downloadFails() {
        QFETCH(int, failAt);
        START_SIM(sim, link, {"--noise", "0"});
        QCOMPARE(link.transfer.ReadAllPara(), TransferResult::Done);
        link.console.lines.clear();
        progress.percents.clear();
        progress.events.clear();
        // Gives the writable registers from 17 up new words, 1 for odd and 0 for even numbers, for
        // the download to carry.
        for (std::size_t reg = 17; reg < 200; ++reg)
            if (ParamMap()[reg].access == ACCESS_RW)
                link.drive.image().StoreRegValue(reg, static_cast<uint16_t>(reg % 2 ? 1 : 0));
        // Kept from before the download, to be compared with the table and the drive afterwards.
        const ParamWords image = [&] {
            ParamWords w{};
            std::copy_n(link.drive.image().RegValue().begin(), kParamCount, w.begin());
            return w;
        }();
        // No register comes before 0 whose progress report could arm the fault, so it is armed up
        // front.
        if (failAt == 0)
            QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        else
            progress.onPercent = [&](double percent) {
                // The report for a register follows its write and is 100 * reg / 200. For failAt =
                // 101 the fault is armed at 50.0, once register 100 is written, and 101 is the
                // first to go unanswered.
                if (percent == 100.0 * (failAt - 1) / 200)
                    sim.command("fault no-reply");
            };

        QCOMPARE(link.transfer.DownloadAllPara(), TransferResult::Failed);
        QCOMPARE(link.transfer.failedRegister(), failAt);
        // The failed write was sent as well. For 101, registers 0 to 100 less the six action
        // registers make 95 writes, and the failed one is the 96th.
        QCOMPARE(link.requests().size(), downloadWritesBefore(failAt) + 1);
        QCOMPARE(link.messages(), (QStringList{"Modbus timeout", "Download fail!",
                                               QString("Download stopped at register %1").arg(failAt)}));
        // The table takes the whole image, including the words that the drive never received.
        QCOMPARE(tableWords(link.table), image);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
        QCOMPARE(progress.events, (QStringList{"begin", "end"}));
        QCOMPARE(sim.command("fault none"), QString("ok"));
        // Registers above the failed one were not written.
        for (int reg : {26, 60, 100, 102, 160, 188}) {
            // With failAt = 101 the first three registers hold the image's words and the last
            // three their start values; with failAt = 0 all six keep their start values.
            const ParamDef& def = ParamMap()[static_cast<std::size_t>(reg)];
            const int expected = reg < failAt ? image[static_cast<std::size_t>(reg)] : def.startValue;
            QCOMPARE(sim.get(reg), expected);
        }
    }

    void driveCommands_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("line");
        QTest::newRow("save to driver") << true << 90 << "Save parameters to EEPROM in driver";
        QTest::newRow("restore to default") << false << 91 << "Restore parameters to default";
    }
    void driveCommands() {
        QFETCH(bool, save);
        QFETCH(int, reg);
        QFETCH(QString, line);
        START_SIM(sim, link, {"--noise", "0"});
        // 77 and 5 differ from the defaults 50 and 2, so a restore has to change both registers.
        QCOMPARE(sim.command("set 26 77"), QString("ok"));
        QCOMPARE(sim.command("set 20 5"), QString("ok"));
        int refills = 0;
        link.transfer.refillTable = [&refills] { ++refills; };

        QCOMPARE(link.transfer.EEPROM_CB(save ? DriveCommand::SaveToDriver : DriveCommand::RestoreToDefault),
                 TransferResult::Done);
        QCOMPARE(link.requests().first(), writeFrame(reg, 1));
        QCOMPARE(link.requests().size(), 3);  // the command, then both read blocks
        QCOMPARE(link.messages(), (QStringList{line, "Parameters read success."}));
        QCOMPARE(link.delay.withEvents, 1);
        // This is the command's own wait of 2 s; the bus guard adds none while the bus is free.
        QCOMPARE(link.delay.total, 2.0);
        QCOMPARE(refills, 1);
        if (save) {
            // Asks for the simulator's EEPROM content, because the live register would hold 77
            // even without a save.
            QCOMPARE(sim.command("eeprom 26"), QString("77"));
            QCOMPARE(link.table.value(26), uint16_t(77));
        } else {
            // The table shows what the drive reads back after restoring.
            QCOMPARE(link.table.value(26), uint16_t(50));
            QCOMPARE(link.table.value(20), uint16_t(2));
            QCOMPARE(link.table.value(160), uint16_t(1400));
        }
    }

    void driveCommandFails() {
        START_SIM(sim, link, QStringList{});
        // Armed only after START_SIM, because opening the link needs an answer from the drive.
        QCOMPARE(sim.command("fault no-reply"), QString("ok"));
        int refills = 0;
        link.transfer.refillTable = [&refills] { ++refills; };
        QCOMPARE(link.transfer.EEPROM_CB(DriveCommand::RestoreToDefault), TransferResult::Failed);
        QCOMPARE(link.requests(), QStringList{writeFrame(91, 1)});
        QCOMPARE(link.messages(), (QStringList{"Restore parameters to default", "Modbus timeout"}));
        // The 2 s wait is taken even though the write failed. No read-back and no refill follow,
        // so the table keeps what it showed.
        QCOMPARE(link.delay.total, 2.0);
        QCOMPARE(refills, 0);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
    }

    // One edited value: the words written, and stored only on success.
    void edits_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QList<int>>("words");  // written to reg, reg + 1
        // A negative value is written as its 16-bit pattern: 65536 - 2 = 65534.
        QTest::newRow("Home offset -2") << 83 << qint64(-2) << QList<int>{65534};
        QTest::newRow("Home offset -32768") << 83 << qint64(-32768) << QList<int>{0x8000};
        QTest::newRow("Idle time 60000") << 27 << qint64(60000) << QList<int>{60000};
        QTest::newRow("Position table3 -1") << 131 << qint64(-1) << QList<int>{65535, 65535};
        // 65536 is 0x00010000: the low word 0 goes to 73 first, then the high word 1 to 74.
        QTest::newRow("PP Pulse 65536") << 73 << qint64(65536) << QList<int>{0, 1};
        // -1073741824 is 0xC0000000 in two's complement, hence the low word 0 and the high word
        // 0xC000.
        QTest::newRow("PP Pulse lowest") << 73 << qint64(-1073741824) << QList<int>{0, 0xC000};
        QTest::newRow("Pulse mode 1-CW+CCW") << 19 << qint64(1) << QList<int>{1};
        QTest::newRow("App 16-USER 10") << 20 << qint64(16) << QList<int>{16};
    }
    void edits() {
        QFETCH(int, reg);
        QFETCH(qint64, value);
        QFETCH(QList<int>, words);
        START_SIM(sim, link, {"--noise", "0"});
        QCOMPARE(link.transfer.writeParameter(reg, value), TransferResult::Done);
        QStringList expected;
        for (int k = 0; k < words.size(); ++k)
            expected << writeFrame(reg + k, words[k]);
        QCOMPARE(link.requests(), expected);
        QCOMPARE(link.messages(), QStringList{});  // nothing on success
        // A successful edit must show in three places: the drive, the table and the image.
        for (int k = 0; k < words.size(); ++k) {
            QCOMPARE(sim.get(reg + k), words[k]);
            QCOMPARE(int(link.table.value(static_cast<std::size_t>(reg + k))), words[k]);
            QCOMPARE(int(link.drive.image().RegValue()[static_cast<std::size_t>(reg + k)]), words[k]);
        }
        QCOMPARE(link.drive.bus().BusBusy(), 0);
    }

    // Edits that send nothing, or fail: nothing stored.
    void editsRefused_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("message");
        using R = TransferResult;
        // This row and the next two end as ReadOnly without any message, while the out-of-range
        // rows name the value and its bounds on the console.
        QTest::newRow("read-only Driver ID") << 93 << qint64(5) << "" << int(R::ReadOnly) << 0 << "";
        QTest::newRow("high word has no row") << 74 << qint64(5) << "" << int(R::ReadOnly) << 0 << "";
        QTest::newRow("hidden register") << 18 << qint64(5) << "" << int(R::ReadOnly) << 0 << "";
        QTest::newRow("above Filter time's max") << 28 << qint64(513) << "" << int(R::OutOfRange) << 0
                                                 << "Out of range, not written: Filter time 513 (1 ... 512)";
        QTest::newRow("below Home offset's min") << 83 << qint64(-32769) << "" << int(R::OutOfRange) << 0
                                                 << "Out of range, not written: Home offset -32769 (-32768 ... 32767)";
        // 1073741824 is 0x40000000, one above the maximum. The bounds apply to the joined 32-bit
        // value, not to its words.
        QTest::newRow("32-bit above 0x3FFFFFFF") << 131 << qint64(1073741824) << "" << int(R::OutOfRange) << 0
                                                 << "Out of range, not written: Position table3 1073741824 "
                                                    "(-1073741824 ... 1073741823)";
        QTest::newRow("no label 17 for App")
            << 20 << qint64(21) << "" << int(R::OutOfRange) << 0 << "Out of range, not written: App 21 (0 ... 20)";
        // From here on the value itself is acceptable, so a frame goes out and the armed fault
        // decides the result.
        QTest::newRow("write fails") << 83 << qint64(-2) << "bad-crc" << int(R::Failed) << 1 << "Modbus CRC error";
        // -1 needs two frames in this 32-bit parameter; a count of one shows that the high word is
        // not tried after the low word failed.
        QTest::newRow("low word fails: no high word")
            << 131 << qint64(-1) << "no-reply" << int(R::Failed) << 1 << "Modbus timeout";
    }
    void editsRefused() {
        QFETCH(int, reg);
        QFETCH(qint64, value);
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(int, sent);
        QFETCH(QString, message);
        START_SIM(sim, link, QStringList{});
        // Armed once the link has learned the adapter from its first read.
        if (!fault.isEmpty())
            QCOMPARE(sim.command("fault " + fault), QString("ok"));
        const ParamWords before = tableWords(link.table);
        const auto image = link.drive.image().RegValue();
        // Compared as int because the data column holds the result as int.
        QCOMPARE(int(link.transfer.writeParameter(reg, value)), result);
        QCOMPARE(link.requests().size(), sent);
        QCOMPARE(link.messages(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(tableWords(link.table), before);
        QVERIFY(link.drive.image().RegValue() == image);
        QCOMPARE(link.drive.bus().BusBusy(), 0);
    }

    // The high word is written only after the low word succeeded; when the
    // high word fails, neither word is stored.
    void highWordFails() {
        // START_SIM does not fit here: the fault is armed from inside the console, so the
        // DriveLink below is built on a console of this test's own.
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        TransferLink link;  // its console and delay only; the port is the master's below
        // The first write succeeds; then the drive stops answering.
        struct FlipOnFirstRx final : Console {
            // Both pointers are borrowed and must be set before the first line arrives; what they
            // point to has to outlive this console.
            SimProcess* sim;
            Console* next;
            bool flipped = false;
            // Passes each line on first, so that link still records it, then arms the fault at the
            // first line with "RX:". The reply to that request is already in, so it is the
            // following request that goes unanswered; `flipped` keeps this from happening twice.
            void line(const std::string& text) override {
                next->line(text);
                if (!flipped && text.find("RX:") != std::string::npos) {
                    flipped = true;
                    sim->command("fault no-reply");
                }
            }
        };
        FlipOnFirstRx console;
        console.sim = &sim;
        console.next = &link.console;
        DriveLink drive(console, link.delay);
        ModbusMaster& master = drive.master();
        std::string error;
        auto port = openSerialPort(sim.device(), SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        port->setTimeout(kTimeout);
        master.openLink(std::move(port), 0);
        // A read first shows the link the adapter does not echo (see TransferLink::open).
        console.flipped = true;
        QCOMPARE(int(master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
        // With `flipped` false again, the next reply, the one to the low word, arms the fault. Had
        // it stayed false during the read above, that reply would have done so and the low word
        // would have failed.
        console.flipped = false;
        link.console.lines.clear();
        ParamTable table(drive.image());
        ParamTransfer transfer(drive, table);

        QCOMPARE(transfer.writeParameter(131, -1), TransferResult::Failed);
        // -1 is 0xFFFF in both halves. The second frame is there because the first was answered.
        QCOMPARE(link.requests(), (QStringList{writeFrame(131, 65535), writeFrame(132, 65535)}));
        QCOMPARE(link.messages(), QStringList{"Modbus timeout"});
        // The write of the low word succeeded, yet it is not stored on this side, so table and
        // image do not end up with half of a 32-bit value.
        QCOMPARE(table.value(131), uint16_t(0));
        QCOMPARE(table.value(132), uint16_t(0));
        QCOMPARE(drive.image().RegValue()[131], uint16_t(0));
    }

    // A file that cannot be read sends nothing, and the console says why.
    void unreadableFileIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        // DIR stands for the temporary directory, whose name is known only at run time; the test
        // body puts it in.
        QTest::newRow("file gone") << "gone.vdcfg"
                                   << "Load from disk fail! cannot read DIR/gone.vdcfg: No such file or directory";
        QTest::newRow("no file chosen") << ""
                                        << "Load from disk fail! no file chosen";
        QTest::newRow("a folder") << "folder.vdcfg"
                                  << "Load from disk fail! cannot read DIR/folder.vdcfg: Is a directory";
    }
    void unreadableFileIsReported() {
        QFETCH(QString, name);
        QFETCH(QString, line);
        START_SIM(sim, link, {"--noise", "0"});
        QTemporaryDir dir;
        // A directory with a parameter file's name gives a path that exists but cannot be read as
        // a file.
        QVERIFY(QDir(dir.path()).mkdir("folder.vdcfg"));
        fillRegValue(link.drive.image(), 7);
        // An empty name has to stay an empty path; joined with the directory it would name a
        // location inside it and miss the "no file chosen" case.
        QVERIFY(!link.transfer.loadFromDisk(name.isEmpty() ? std::string() : dir.filePath(name).toStdString()));
        // Not even the read that comes before a download is sent, so the file has to pass before
        // the drive is asked for anything.
        QVERIFY(link.requests().isEmpty());
        QCOMPARE(link.messages(), QStringList{line.replace("DIR", dir.path())});
        QVERIFY(std::all_of(link.drive.image().RegValue().begin(), link.drive.image().RegValue().end(),
                            [](uint16_t w) { return w == 7; }));
    }

    // Loading a file with the link open downloads it.
    void loadFromDisk() {
        START_SIM(sim, link, {"--noise", "0"});
        QTemporaryDir dir;
        // Starting from the start values keeps the set complete and in range, with two registers
        // changed: 26, and 83 holding the pattern of -2.
        ParamWords words = paramStartWords();
        words[26] = 88;
        words[83] = 65534;
        const std::string path = dir.filePath("set.vdcfg").toStdString();
        QVERIFY(WriteParamFile(path, words.data()).ok);

        QVERIFY(link.transfer.loadFromDisk(path));
        QCOMPARE(link.requests().size(), 2 + 194);  // the drive read first, then the download
        QCOMPARE(sim.get(26), 88);
        QCOMPARE(sim.get(83), 65534);
        QCOMPARE(link.table.value(83), uint16_t(65534));
        // Loading twice downloads twice.
        QVERIFY(link.transfer.loadFromDisk(path));
        // The log still holds the first load, so 2 * 196 = 392 frames. The second load writes the
        // 194 registers again although the drive already holds those words.
        QCOMPARE(link.requests().size(), 2 * (2 + 194));
    }
};

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(ParamTransferTest)
#include "test_param_transfer.moc"
