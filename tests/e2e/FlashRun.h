#pragma once
// Runs `dravolt flash` (and friends) against a dravolt-sim process: the CLI
// works in the build folder so that it finds the generated loader
// XMC1300/XMC1x_ASCLoader.hex where the updater looks.

#include "tests/bsl/HexText.h"
#include "tests/support/CliRun.h"
#include "tests/support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

inline CliResult runFlashCli(const QStringList& arguments, const QString& device = {},
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return runDravolt(arguments, device, env, DRAVOLT_BUILD_DIR);
}

// The flash model of the simulator, read through its flash-dump command.
inline QByteArray dumpFlash(SimProcess& sim, const QString& path) {
    if (sim.command("flash-dump " + path) != "ok")
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr uint32_t kSimFlashStart = 0x10001000;
constexpr uint32_t kErasedEnd = 0x10009000;

// Where the dump differs from a flash erased over 32 KB and programmed with
// `memory`: empty when it does not.
inline QString flashDifference(const QByteArray& dump, const hextext::Memory& memory) {
    if (dump.size() != 0x10000)
        return QString("dump of %1 bytes").arg(dump.size());
    for (int i = 0; i < dump.size(); ++i) {
        const uint32_t address = kSimFlashStart + uint32_t(i);
        auto it = memory.find(address);
        const uint8_t expected = it != memory.end() ? it->second : address < kErasedEnd ? 0x00 : 0xFF;
        if (uint8_t(dump[i]) != expected)
            return QString("byte at %1 is %2, expected %3")
                .arg(address, 8, 16)
                .arg(uint8_t(dump[i]), 2, 16)
                .arg(expected, 2, 16);
    }
    return {};
}

inline bool neverErased(const QByteArray& dump) {
    return dump.size() == 0x10000 && dump.count(char(0xFF)) == dump.size();
}
