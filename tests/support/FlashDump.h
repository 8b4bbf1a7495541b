#pragma once
// The simulator's flash model as a test sees it: read through its flash-dump
// command and compared with the memory a HEX file describes.

#include "tests/bsl/HexText.h"
#include "tests/support/SimProcess.h"

#include <QByteArray>
#include <QFile>
#include <QString>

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
