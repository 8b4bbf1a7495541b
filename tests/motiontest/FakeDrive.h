#pragma once
// A fake drive behind a FakePort for tests of the configurator's requesters:
// it echoes writes (storing them in `regs`) and answers reads from `regs`.
// `silent` makes it stop answering, as an unplugged drive would.
// FakeDriveLink is a drive link to one, made afresh by reset().

#include "core/DriveRegisters.h"
#include "core/link/DriveLink.h"
#include "core/link/LinkSettings.h"
#include "tests/fakes/FakePort.h"
#include "platform/Console.h"
#include "platform/Delay.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

struct FakeDrive {
    std::array<uint16_t, dravolt::kRegisterImageSize> regs{};
    std::vector<std::pair<int, int>> writes;  // (register, value) of each write, in order
    int reads = 0;
    bool silent = false;

    void attach(dravolt::FakePort& port) {
        port.onWrite = [this](const std::vector<uint8_t>& frame, dravolt::FakePort& p) {
            if (silent || frame.size() != 8)
                return;
            const int address = frame[2] << 8 | frame[3];
            const int value = frame[4] << 8 | frame[5];
            if (frame[1] == 0x06) {
                writes.emplace_back(address, value);
                regs[address] = static_cast<uint16_t>(value);
                p.queue(frame);
            } else if (frame[1] == 0x03) {
                ++reads;
                std::vector<uint8_t> reply{frame[0], 0x03, static_cast<uint8_t>(2 * value)};
                for (int k = 0; k < value; ++k) {
                    reply.push_back(regs[address + k] >> 8);
                    reply.push_back(regs[address + k] & 0xFF);
                }
                uint16_t crc = dravolt::ModbusCRC16(reply.data(), static_cast<uint16_t>(reply.size()));
                reply.push_back(crc & 0xFF);
                reply.push_back(crc >> 8);
                p.queue(reply);
            }
        };
    }
};

struct FakeDriveLink {
    dravolt::RecordingConsole console;
    dravolt::RecordingDelay delay;
    dravolt::FakePort* port = nullptr;  // owned by the master's link
    FakeDrive drive;
    std::unique_ptr<dravolt::DriveLink> link;
    dravolt::ModbusMaster* master = nullptr;

    void reset() {
        console.lines.clear();
        delay = dravolt::RecordingDelay();
        drive = FakeDrive();
        link = std::make_unique<dravolt::DriveLink>(console, delay);
        master = &link->master();
        auto fake = std::make_unique<dravolt::FakePort>();
        port = fake.get();
        drive.attach(*port);
        dravolt::attachLink(*master, std::move(fake), 1, {});
        // The configurator reads the drive's status first: the reply, no copy
        // of the request ahead of it, shows an adapter that does not echo.
        master->Modbus03Read(1, dravolt::kRegAlarm, 1);
        drive.reads = 0;
        port->written.clear();
        port->writes.clear();
        console.lines.clear();
    }
};
