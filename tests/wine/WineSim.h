#pragma once
// The simulator the windows-gui stage of scripts/test starts beside the tests
// under Wine: its device is linked to the COM port named in DRAVOLT_WINE_COM.

#include <QString>
#include <QtGlobal>

// The number of that port ("COM5" -> 5); 0 when the variable is not set.
inline int wineSimPortNumber() {
    const QString port = qEnvironmentVariable("DRAVOLT_WINE_COM");
    return port.startsWith("COM", Qt::CaseInsensitive) ? port.mid(3).toInt() : 0;
}
