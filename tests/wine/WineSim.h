#pragma once
// The simulator the windows-gui stage of scripts/test starts beside the tests
// under Wine: its device is linked to the COM port named in DRAVOLT_WINE_COM.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <functional>

// The number of that port ("COM5" -> 5); 0 when the variable is not set.
inline int wineSimPortNumber() {
    const QString port = qEnvironmentVariable("DRAVOLT_WINE_COM");
    return port.startsWith("COM", Qt::CaseInsensitive) ? port.mid(3).toInt() : 0;
}

// Long enough never to matter; the waits end at the awaited event.
constexpr int kHangGuardMs = 60000;

// Waits, with events running, until `done` holds. No time limit: a run takes
// as long as its pauses take.
inline void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(10);
}

// The simulator's flash image as it last wrote it; empty before that.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
