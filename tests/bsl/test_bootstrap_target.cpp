// The simulated chip on its own: what it answers to a good and a bad
// bootstrap entry, and to good, damaged and misplaced loader blocks.

#include "sim/BootstrapTarget.h"
#include "sim/TestLoader.h"
#include "core/bsl/LoaderClient.h"

#include <QtTest>

using namespace dravolt;
using namespace dravolt::sim;
using Bytes = std::vector<uint8_t>;
Q_DECLARE_METATYPE(Bytes)

namespace {

Bytes header(uint8_t mode, uint32_t address, uint32_t length) {
    auto b = bsl::buildHeaderBlock(mode, address, length);
    return Bytes(b.begin(), b.end());
}

Bytes page(uint8_t fill) {
    std::array<uint8_t, 256> bytes;
    bytes.fill(fill);
    auto b = bsl::buildDataBlock(bytes.data(), 0x01);
    return Bytes(b.begin(), b.end());
}

Bytes eot() {
    auto b = bsl::buildEotBlock();
    return Bytes(b.begin(), b.end());
}

struct Chip {
    BootstrapTarget target;
    bool stays = true;

    explicit Chip(BootstrapFaults faults = {}) : target(std::move(faults)) { target.enter(); }

    // Sends bytes, one call per byte when `split` (as a slow line would deliver them).
    Bytes send(const Bytes& bytes, bool split = false) {
        Bytes reply;
        if (split)
            for (uint8_t b : bytes)
                stays = target.receive(&b, 1, reply) && stays;
        else
            stays = target.receive(bytes.data(), bytes.size(), reply);
        return reply;
    }

    // The good entry up to the running loader.
    bool start() {
        return send({0x00}) == Bytes{} && send({0x6C}) == Bytes{0x5D} &&
               send({0x00, 0x10, 0x00, 0x00}) == Bytes{0x01} && send(testLoaderImage(4096)) == Bytes{0x01};
    }
};

}  // namespace

class BootstrapTargetTest : public QObject {
    Q_OBJECT
private slots:
    void entry_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Bytes>("handshake");
        QTest::addColumn<Bytes>("length");
        QTest::addColumn<Bytes>("loader");
        QTest::newRow("good") << "" << Bytes{0x5D} << Bytes{0x01} << Bytes{0x01};
        QTest::newRow("wrong-handshake") << "wrong-handshake" << Bytes{0x5C} << Bytes{} << Bytes{};
        QTest::newRow("refuse-length") << "refuse-length" << Bytes{0x5D} << Bytes{0x02} << Bytes{};
        QTest::newRow("refuse-loader") << "refuse-loader" << Bytes{0x5D} << Bytes{0x01} << Bytes{0x02};
        QTest::newRow("another loader") << "other" << Bytes{0x5D} << Bytes{0x01} << Bytes{0x02};
    }
    void entry() {
        QFETCH(QString, fault);
        QFETCH(Bytes, handshake);
        QFETCH(Bytes, length);
        QFETCH(Bytes, loader);
        BootstrapFaults faults;
        if (fault != "" && fault != "other")
            QVERIFY(parseBootstrapFault(fault.toStdString(), faults));
        Chip chip(faults);
        // A refusal keeps the chip in its bootstrap loader, waiting for a new
        // handshake: only a closing command starts the firmware again.
        auto refusedThenWaits = [&chip] {
            QVERIFY(chip.stays);
            chip.target.setFaults({});
            QVERIFY(chip.start());
        };
        QCOMPARE(chip.send({0x00, 0x6C}, true), handshake);
        if (length.empty())
            return refusedThenWaits();
        QCOMPARE(chip.send({0x00, 0x10, 0x00, 0x00}, true), length);
        if (loader.empty())
            return refusedThenWaits();
        Bytes image = testLoaderImage(4096);
        if (fault == "other")
            image[100] ^= 1;
        QCOMPARE(chip.send(image), loader);
        if (loader != Bytes{0x01})
            refusedThenWaits();
        QVERIFY(chip.stays);
    }

    void blocks() {
        Chip chip;
        QVERIFY(chip.start());
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000), true), Bytes{0x55});
        Bytes damaged = header(3, 0x10002000, 0x1000);
        damaged[15] ^= 0x01;
        QCOMPARE(chip.send(damaged), Bytes{0xFD});                   // checksum error
        QCOMPARE(chip.send(page(0x11)), Bytes{0xFC});                // data before any program header
        QCOMPARE(chip.send({0x07}), Bytes{0xFF});                    // no such block type
        QCOMPARE(chip.send(header(7, 0x10001000, 0)), Bytes{0xFE});  // no such mode
        QCOMPARE(chip.send(header(0, 0x10001080, 0)), Bytes{0xFC});  // not on a page boundary
        QCOMPARE(chip.send(header(0, 0x10000F00, 0)), Bytes{0xFC});  // below the flash
        QCOMPARE(chip.send(header(0, 0x10001F00, 0)), Bytes{0x55});
        QCOMPARE(chip.send(page(0x22), true), Bytes{0x55});  // last page of sector 0
        QCOMPARE(chip.send(page(0x33)), Bytes{0xFA});        // sector 1 is not erased
        QCOMPARE(chip.send(eot()), Bytes{0x55});
        Bytes word = chip.send(header(4, 0x10001F04, 0));
        QCOMPARE(word, (Bytes{0x01, 0x04, 0x10, 0x00, 0x1F, 0x04, 0x22, 0x22, 0x22, 0x22}));
        QVERIFY(chip.stays);
        // The closing command and a Modbus request right behind it in one
        // read: the chip takes the command only, the request is the firmware's.
        const Bytes closing = header(1, 0xF8C1, 0);
        Bytes behind = closing;
        behind.insert(behind.end(), {0x01, 0x03, 0x00, 0x5E, 0x00, 0x01, 0xE5, 0xD8});
        QCOMPARE(chip.send(behind), Bytes{});  // closing: no answer
        QVERIFY(!chip.stays);
        QCOMPARE(chip.target.taken(), closing.size());
        QCOMPARE(chip.target.closings(), 1);

        const auto& flash = chip.target.flash();
        QCOMPARE(int(flash[0]), 0x00);       // erased
        QCOMPARE(int(flash[0xF00]), 0x22);   // programmed
        QCOMPARE(int(flash[0x1000]), 0xFF);  // never erased
    }

    void injectedErrors() {
        BootstrapFaults faults;
        QVERIFY(parseBootstrapFault("header:2=FB", faults));
        QVERIFY(parseBootstrapFault("data:1=0xF9", faults));
        QVERIFY(parseBootstrapFault("eot:1=fd", faults));
        QVERIFY(parseBootstrapFault("protection-once", faults));
        Chip chip(faults);
        QVERIFY(chip.start());
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{0xF8});  // protection, once
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{0xFB});  // the second header
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{0x55});
        QCOMPARE(chip.send(header(0, 0x10001000, 0)), Bytes{0x55});
        QCOMPARE(chip.send(page(0x44)), Bytes{0xF9});
        QCOMPARE(int(chip.target.flash()[0]), 0x00);  // the refused page was not written
        QCOMPARE(chip.send(page(0x44)), Bytes{0x55});
        QCOMPARE(chip.send(eot()), Bytes{0xFD});
        QCOMPARE(chip.send(eot()), Bytes{0x55});
    }

    // A silent block gets no answer and is not carried out; a hang-up is
    // reported once to the caller, which closes the line.
    void silentAndHangup() {
        BootstrapFaults faults;
        QVERIFY(parseBootstrapFault("header:1=silent", faults));
        QVERIFY(parseBootstrapFault("data:1=hangup", faults));
        Chip chip(faults);
        QVERIFY(chip.start());
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{});
        QCOMPARE(int(chip.target.flash()[0]), 0xFF);  // not erased
        QVERIFY(!chip.target.takeHangup());
        QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{0x55});
        QCOMPARE(chip.send(header(0, 0x10001000, 0)), Bytes{0x55});
        QCOMPARE(chip.send(page(0x44)), Bytes{});
        QVERIFY(chip.target.takeHangup());
        QVERIFY(!chip.target.takeHangup());
        QCOMPARE(int(chip.target.flash()[0]), 0x00);  // erased, the page not written
    }

    // A chip that stays protected answers every erase 0xF8 and keeps its flash.
    void protectionWithoutEnd() {
        BootstrapFaults faults;
        QVERIFY(parseBootstrapFault("protection", faults));
        Chip chip(faults);
        QVERIFY(chip.start());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(chip.send(header(3, 0x10001000, 0x1000)), Bytes{0xF8});
        QCOMPARE(int(chip.target.flash()[0]), 0xFF);  // never erased
        QCOMPARE(chip.send(header(0, 0x10001000, 0)), Bytes{0x55});
    }

    void faultTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("data:3=FA") << "data:3=FA" << true;
        QTest::newRow("header:12=0x50") << "header:12=0x50" << true;
        QTest::newRow("index 0") << "data:0=FA" << false;
        QTest::newRow("no byte") << "data:3=" << false;
        QTest::newRow("three digits") << "data:3=FAB" << false;
        QTest::newRow("not hex") << "eot:1=GG" << false;
        QTest::newRow("unknown kind") << "page:1=FA" << false;
        QTest::newRow("protection") << "protection" << true;
        QTest::newRow("silent") << "data:2=silent" << true;
        QTest::newRow("hangup") << "eot:1=hangup" << true;
        QTest::newRow("silent, index 0") << "header:0=silent" << false;
        QTest::newRow("unknown action") << "data:2=quiet" << false;
        QTest::newRow("unknown word") << "refuse-everything" << false;
    }
    void faultTexts() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        BootstrapFaults faults;
        QCOMPARE(parseBootstrapFault(text.toStdString(), faults), ok);
    }
};

QTEST_GUILESS_MAIN(BootstrapTargetTest)
#include "test_bootstrap_target.moc"
