// Interoperability with libmodbus, a Modbus implementation we did not write:
// our master against libmodbus's RTU slave, and libmodbus's master against
// dravolt-sim, each through ptys.

#include "core/modbus/Modbus.h"
#include "core/params/ParamTable.h"
#include "tests/interop/NullModem.h"
#include "tests/support/SimProcess.h"
#include "tests/fakes/RecordingConsole.h"

#include <QtTest>
#include <atomic>
#include <cerrno>
#include <modbus.h>
#include <thread>

using namespace dravolt;

namespace {
// libmodbus's RTU slave (address 1, 200 holding registers, register i holding
// 3i + 1) on one end of a null modem, answering from its own thread.
class LibmodbusSlave {
public:
    // Any setup step that fails leaves the constructor before the thread is started, so running()
    // tells whether the whole setup worked. The destructor still releases whatever was made up to
    // that point.
    explicit LibmodbusSlave(const std::string& device) {
        ctx_ = modbus_new_rtu(device.c_str(), 38400, 'N', 8, 1);
        mapping_ = modbus_mapping_new(0, 0, 200, 0);
        // The null checks must stand first, since the calls after them use the context. The
        // libmodbus calls return 0 on success and -1 on failure.
        if (!ctx_ || !mapping_ || modbus_set_slave(ctx_, 1) != 0 || modbus_connect(ctx_) != 0)
            return;
        // Register 0 holds 1 and register 199 holds 598. No two are alike and none is 0, so a
        // reply shifted by one register, or an image entry that was not filled in, shows up in the
        // comparison.
        for (int i = 0; i < 200; ++i)
            mapping_->tab_registers[i] = uint16_t(3 * i + 1);
        // Wake up now and then to notice the end of the test.
        modbus_set_indication_timeout(ctx_, 0, 50000);
        // The thread works on this object's context and mapping through the captured pointer, so
        // both must stay alive until it has been joined.
        thread_ = std::thread([this] {
            uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop_) {
                // libmodbus returns -1 on a time-out or an error and 0 for a request meant for
                // another slave. Neither is answered: the loop looks at stop_ and listens again.
                int n = modbus_receive(ctx_, request);
                if (n > 0)
                    modbus_reply(ctx_, request, n, mapping_);
            }
        });
    }
    // The order matters: raise the flag, join the thread, then free. Freeing first would pull the
    // context and the mapping from under a receive or a reply still running.
    ~LibmodbusSlave() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        if (mapping_)
            modbus_mapping_free(mapping_);
    }
    bool running() const { return thread_.joinable(); }

private:
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// libmodbus's RTU master on a device.
struct LibmodbusMaster {
    explicit LibmodbusMaster(const std::string& device, int slave = 1) {
        ctx = modbus_new_rtu(device.c_str(), 38400, 'N', 8, 1);
        // The chain stops at the first failure, so a null context is never passed on. The tests
        // check connected before they use ctx.
        connected = ctx && modbus_set_slave(ctx, slave) == 0 && modbus_connect(ctx) == 0;
        if (connected)
            modbus_set_response_timeout(ctx, 1, 0);
    }
    ~LibmodbusMaster() {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    modbus_t* ctx = nullptr;
    bool connected = false;
};
}  // namespace

// QTest runs the private slots as tests. A slot with a _data twin runs once per row, and QFETCH
// takes the row's cells by column name and type.
class Libmodbus : public QObject {
    Q_OBJECT
private slots:
    // Our master, libmodbus answering.
    void ourMasterAgainstLibmodbusSlave_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("address");
        // For a read this is the number of registers, for a write the value sent. The result
        // column is the number of a ModbusResult: 0 success, 4 missing data, 5 time-out.
        QTest::addColumn<int>("countOrValue");
        QTest::addColumn<int>("result");
        QTest::newRow("read 26 from 0") << false << 1 << 0 << 26 << 0;
        QTest::newRow("read 100 from 0") << false << 1 << 0 << 100 << 0;
        QTest::newRow("read 100 from 100") << false << 1 << 100 << 100 << 0;
        QTest::newRow("read the last one") << false << 1 << 199 << 1 << 0;
        QTest::newRow("write 27") << true << 1 << 27 << 600 << 0;
        QTest::newRow("write 0xFFFF") << true << 1 << 83 << 0xFFFF << 0;
        QTest::newRow("save command") << true << 1 << 90 << 1 << 0;
        // Registers 199 and 200 are asked for and 200 does not exist. The exception reply has 5
        // bytes where the data would have taken 5 + 2 * 2 = 9, hence missing data (4).
        QTest::newRow("read past its registers: exception") << false << 1 << 199 << 2 << 4;
        QTest::newRow("write past its registers: exception") << true << 1 << 200 << 1 << 4;
        QTest::newRow("another slave: silence") << false << 2 << 0 << 26 << 5;
    }
    void ourMasterAgainstLibmodbusSlave() {
        QFETCH(bool, write);
        QFETCH(int, slave);
        QFETCH(int, address);
        QFETCH(int, countOrValue);
        QFETCH(int, result);
        // Locals are destroyed in reverse order, so the cable outlasts the slave and the master
        // that have its two ends open.
        NullModem cable;
        QVERIFY(cable.ok());
        LibmodbusSlave peer(cable.endB);
        QVERIFY(peer.running());
        std::string error;
        auto port = openSerialPort(cable.endA, SerialSettings{}, error);
        QVERIFY2(port, error.c_str());
        // Rows that expect silence or a short reply get 0.3 s, to keep the run quick; the others
        // get 2 s, so that a busy machine does not fail them. This has to come before the port is
        // moved into the master.
        port->setTimeout(result == int(ModbusResult::MB_TIMEOUT) || result == int(ModbusResult::MB_MISSING_DATA) ? 0.3
                                                                                                                 : 2.0);
        RecordingConsole console;
        RegisterImage image;
        ModbusMaster master(console);
        master.onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image);
        master.openLink(std::move(port), 0);

        if (write) {
            // A read first shows the link the adapter does not echo: a write's
            // reply is a copy of the request, as an echo would be.
            QCOMPARE(int(master.Modbus03Read(1, 0, 1)), int(ModbusResult::MB_SUCCESS));
            QCOMPARE(int(master.Modbus06Write(uint16_t(slave), uint16_t(address), uint16_t(countOrValue))), result);
            if (result == int(ModbusResult::MB_SUCCESS)) {
                // The reply to a write only repeats the request. Reading the register back shows
                // that the slave really stored the value.
                QCOMPARE(int(master.Modbus03Read(1, uint16_t(address), 1)), 0);
                QCOMPARE(int(image.RegValue()[std::size_t(address)]), countOrValue);
            }
        } else {
            QCOMPARE(int(master.Modbus03Read(uint16_t(slave), uint16_t(address), uint16_t(countOrValue))), result);
            // The expected result is part of the loop condition, so rows that expect a failure
            // compare no registers.
            for (int i = address; result == int(ModbusResult::MB_SUCCESS) && i < address + countOrValue; ++i)
                QCOMPARE(int(image.RegValue()[std::size_t(i)]), 3 * i + 1);
        }
        if (result == int(ModbusResult::MB_MISSING_DATA)) {
            // libmodbus's exception reply: illegal data address.
            uint8_t function = write ? 0x86 : 0x83;
            // An exception reply is the slave address, the function with its top bit set (0x03
            // becomes 0x83), the exception code and the CRC, low byte first. The CRC covers the
            // first three bytes.
            uint8_t body[] = {1, function, 2, 0, 0};
            uint16_t crc = ModbusCRC16(body, 3);
            body[3] = uint8_t(crc & 0xFF);
            body[4] = uint8_t(crc >> 8);
            // Said at once, by name, above the reply.
            QCOMPARE(console.newest(), std::string("Modbus exception 2 (illegal data address)"));
            QVERIFY2(console.newest(1).ends_with(FormatFrameHex("RX:", body, 5)), console.newest(1).c_str());
        }
    }

    // libmodbus's master, dravolt-sim answering.
    void libmodbusMasterAgainstSimulator() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        LibmodbusMaster peer(sim.device());
        QVERIFY(peer.connected);

        uint16_t words[125] = {};
        QCOMPARE(modbus_read_registers(peer.ctx, 0, 26, words), 26);
        QCOMPARE(words[11], uint16_t(2400));
        QCOMPARE(words[18], uint16_t(220));
        QCOMPARE(words[24], uint16_t(0));
        const auto& map = ParamMap();
        // A single read may ask for at most 125 registers, so the 200 are fetched as 0 to 99 and
        // 100 to 199.
        for (int block = 0; block < 2; ++block) {
            QCOMPARE(modbus_read_registers(peer.ctx, 100 * block, 100, words), 100);
            for (int i = 0; i < 100; ++i) {
                int reg = 100 * block + i;
                // These three need not equal their start values: 11 was compared with 2400 above,
                // and 94 follows --driver-ver, as the next test shows.
                if (reg != 11 && reg != 93 && reg != 94)
                    QCOMPARE(words[i], map[std::size_t(reg)].startValue);
            }
        }
        // 60 registers are within libmodbus's own limit, so the request does go out, and errno
        // carries the simulator's exception.
        QCOMPARE(modbus_read_registers(peer.ctx, 150, 60, words), -1);  // past 199
        QCOMPARE(errno, int(EMBXILADD));

        QCOMPARE(modbus_write_register(peer.ctx, 27, 600), 1);
        QCOMPARE(sim.get(27), 600);
        QCOMPARE(modbus_write_register(peer.ctx, 83, 0xFFFF), 1);
        QCOMPARE(sim.get(83), 65535);
        QCOMPARE(modbus_write_register(peer.ctx, 200, 1), -1);
        QCOMPARE(errno, int(EMBXILADD));
        QCOMPARE(modbus_read_registers(peer.ctx, 199, 2, words), -1);
        QCOMPARE(errno, int(EMBXILADD));
        QCOMPARE(modbus_read_input_registers(peer.ctx, 0, 1, words), -1);  // function 4
        QCOMPARE(errno, int(EMBXILFUN));
        // Still in step after the exceptions.
        QCOMPARE(modbus_read_registers(peer.ctx, 27, 1, words), 1);
        QCOMPARE(words[0], uint16_t(600));

        QCOMPARE(sim.command("fault bad-crc"), QString("ok"));
        QCOMPARE(modbus_read_registers(peer.ctx, 0, 1, words), -1);
        QCOMPARE(errno, int(EMBBADCRC));
        QCOMPARE(sim.command("fault none"), QString("ok"));

        // The simulator has been answering at address 1, so nobody answers at 2. The wait is cut
        // from 1 s to 0.2 s because it runs to its end.
        modbus_set_slave(peer.ctx, 2);
        modbus_set_response_timeout(peer.ctx, 0, 200000);
        QCOMPARE(modbus_read_registers(peer.ctx, 0, 1, words), -1);
        QCOMPARE(errno, int(ETIMEDOUT));
    }

    void libmodbusMasterAtAnotherAddress() {
        // Both sides are given address 9, so an answer shows that the simulator follows --slave
        // and does not stay at 1.
        SimProcess sim({"--slave", "9", "--driver-ver", "0x0123"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        LibmodbusMaster peer(sim.device(), 9);
        QVERIFY(peer.connected);
        uint16_t word = 0;
        QCOMPARE(modbus_read_registers(peer.ctx, 94, 1, &word), 1);
        QCOMPARE(word, uint16_t(0x0123));
    }
};

QTEST_GUILESS_MAIN(Libmodbus)
#include "test_libmodbus.moc"
