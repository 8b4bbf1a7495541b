#pragma once
// The configurator's console box as a test reads it: the lines, newest
// first, each without the time of day every line begins with. A line
// without one keeps its text behind "no time of day: ", so that no
// comparison with the text alone passes it.

#include "core/modbus/TrafficLines.h"

#include <QPlainTextEdit>
#include <QStringList>

inline QStringList consoleTexts(const QPlainTextEdit* box) {
    const QString text = box->toPlainText();
    QStringList lines;
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split('\n')) {
        const std::string raw = line.toStdString();
        lines << (dravolt::StartsWithTrafficTimestamp(raw)
                      ? QString::fromStdString(raw.substr(dravolt::kTrafficTimestampLength))
                      : "no time of day: " + line);
    }
    return lines;
}
