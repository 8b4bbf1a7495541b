#pragma once
// A scripted chip behind a FakePort: answers the probe, the bootstrap
// handshake, the length and the loader, and then decodes every loader block
// into a readable list ("erase 10001000", "program 10001000",
// "data 10001000", "eot", "close 0000F8C1", "read 10001000"), keeps the pages
// it was sent, and acknowledges with 0x55 unless told otherwise.

#include "tests/fakes/FakePort.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class LoaderResponder {
public:
    enum class Phase { Modbus, Handshake, Length, Loader, Blocks };

    Phase phase = Phase::Modbus;

    // ---- bootstrap entry ----
    int probeReplySize = 7;          // 7: the read's reply; 0: no drive on the line; 5: an exception reply
    bool firstProbeSilent = false;   // the first probe gets no answer
    std::vector<uint8_t> bootReply;  // the answer to the boot request; empty: none (the drive restarts at once)
    uint8_t handshakeReply = 0x5D;
    uint8_t lengthAck = 0x01;
    uint8_t loaderAck = 0x01;
    std::size_t loaderLength = 4096;
    bool closeFails = false;  // the closing command cannot be written: the line is gone

    // ---- blocks ----
    // Answer for the n-th block (0-based over all answered blocks) named `name`;
    // nullopt gives the default (0x55, or the read answer). An empty vector: silence.
    std::function<std::optional<std::vector<uint8_t>>(const QString& name, int index)> answer;

    QStringList blocks;                                  // every block, in order
    std::map<uint32_t, std::array<uint8_t, 256>> pages;  // programmed pages by address
    std::vector<uint8_t> lengthBytes;
    std::vector<uint8_t> loaderImage;
    int probes = 0;
    int bootRequests = 0;
    int checksumErrors = 0;

    void attach(dravolt::FakePort& port) {
        port.onWrite = [this](const std::vector<uint8_t>& bytes, dravolt::FakePort& p) { onWrite(bytes, p); };
    }

    // A port factory for ProgrammingRun: every opened port talks to this chip.
    // `failOpen` makes the n-th open (0-based) fail.
    std::unique_ptr<dravolt::SerialPort> open(int baud) {
        bauds.push_back(baud);
        if (static_cast<int>(bauds.size()) - 1 == failOpen)
            return nullptr;
        auto port = std::make_unique<TrackedPort>(openPorts, closeFails);
        attach(port->fake);
        return port;
    }
    std::vector<int> bauds;  // baud rate of every open, in order
    int failOpen = -1;
    int openPorts = 0;  // ports opened and not yet closed

private:
    // A FakePort that counts itself while it is open.
    class TrackedPort final : public dravolt::SerialPort {
    public:
        TrackedPort(int& open, bool closeFails) : open_(open), closeFails_(closeFails) { ++open_; }
        ~TrackedPort() override { --open_; }
        int write(const uint8_t* d, std::size_t n) override {
            if (closeFails_ && n == 16 && d[0] == 0x00 && d[1] == 0x01)
                return -1;
            return fake.write(d, n);
        }
        int read(uint8_t* b, std::size_t n) override { return fake.read(b, n); }
        void setTimeout(double s) override { fake.setTimeout(s); }
        void flushInput() override { fake.flushInput(); }
        void flushOutput() override { fake.flushOutput(); }
        double timeoutSeconds() const override { return fake.timeoutSeconds(); }
        Clock::time_point lastActivity() const override { return fake.lastActivity(); }
        dravolt::SerialSettings settings() const override { return fake.settings(); }
        dravolt::FakePort fake;

    private:
        int& open_;
        bool closeFails_;
    };

    // Register 0 holds 1; the exception is "illegal data address".
    std::vector<uint8_t> probeReply() const {
        switch (probeReplySize) {
        case 7: return {0x01, 0x03, 0x02, 0x00, 0x01, 0x79, 0x84};
        case 5: return {0x01, 0x83, 0x02, 0xC0, 0xF1};
        default: return {};
        }
    }

    static uint32_t bigEndian(const uint8_t* at) {
        return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    }

    void reply(dravolt::FakePort& port, const QString& name, std::vector<uint8_t> standard) {
        int index = static_cast<int>(blocks.size()) - 1;
        if (answer)
            if (auto custom = answer(name, index))
                standard = *custom;
        port.queue(standard);
    }

    void onWrite(const std::vector<uint8_t>& bytes, dravolt::FakePort& port) {
        switch (phase) {
        case Phase::Modbus:
            if (bytes == std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}) {
                ++probes;
                if (!(firstProbeSilent && probes == 1))
                    port.queue(probeReply());
            } else if (bytes == std::vector<uint8_t>{0x01, 0x06, 0x00, 0x5C, 0x00, 0x01, 0x88, 0x18}) {
                ++bootRequests;
                port.queue(bootReply);
                phase = Phase::Handshake;
            }
            return;
        case Phase::Handshake:
            if (bytes == std::vector<uint8_t>{0x6C}) {
                port.queue({handshakeReply});
                phase = Phase::Length;
            }
            return;
        case Phase::Length:
            lengthBytes = bytes;
            port.queue({lengthAck});
            phase = Phase::Loader;
            return;
        case Phase::Loader:
            loaderImage = bytes;
            port.queue({loaderAck});
            phase = Phase::Blocks;
            return;
        case Phase::Blocks: block(bytes, port); return;
        }
    }

    void block(const std::vector<uint8_t>& b, dravolt::FakePort& port) {
        uint8_t sum = 0;
        for (std::size_t i = 1; i + 1 < b.size(); ++i)
            sum ^= b[i];
        if (b.size() < 16 || sum != b.back())
            ++checksumErrors;
        const QString hex8 = b.size() >= 6 ? QString("%1").arg(bigEndian(&b[2]), 8, 16, QChar('0')).toUpper() : "";
        if (b[0] == 0x00 && b.size() == 16) {
            switch (b[1]) {
            case 0:
                blocks << "program " + hex8;
                nextPage_ = bigEndian(&b[2]);
                reply(port, blocks.back(), {0x55});
                return;
            case 1: blocks << "close " + hex8; return;  // nothing is read
            case 3:
                blocks << "erase " + hex8;
                reply(port, blocks.back(), {0x55});
                return;
            case 4:
                blocks << "read " + hex8;
                reply(port, blocks.back(), {0x01, 0x04, b[2], b[3], b[4], b[5], 0xDE, 0xAD, 0xBE, 0xEF});
                return;
            }
        }
        if (b[0] == 0x01 && b.size() == 264) {
            blocks << "data " + QString("%1").arg(nextPage_, 8, 16, QChar('0')).toUpper();
            std::array<uint8_t, 256> page{};
            std::copy(b.begin() + 2, b.begin() + 258, page.begin());
            pages[nextPage_] = page;
            nextPage_ += 256;
            reply(port, blocks.back(), {0x55});
            return;
        }
        if (b[0] == 0x02 && b.size() == 16) {
            blocks << "eot";
            reply(port, blocks.back(), {0x55});
            return;
        }
        blocks << "bad block";
    }

    uint32_t nextPage_ = 0;
};
