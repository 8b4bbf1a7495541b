#pragma once
// Test helper: `dravolt station` running, its stdout read line by line while
// it goes on, ended by its pid (killed when the test ends first).

#include "tests/support/CliRun.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

// A station run, its stdout read line by line while it goes on.
class Station {
public:
    explicit Station(const QStringList& arguments, const QString& folder) {
        process.setWorkingDirectory(folder);
        startDravolt(process, arguments);
    }
    ~Station() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The next line; false once the program has ended and everything was read.
    bool next(QString& line) {
        for (;;) {
            if (process.canReadLine()) {
                line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                return true;
            }
            if (process.state() == QProcess::NotRunning) {
                const QString rest = QString::fromUtf8(process.readAll()).trimmed();
                if (rest.isEmpty())
                    return false;
                line = rest;
                lines << line;
                return true;
            }
            process.waitForReadyRead(1000);
        }
    }
    // Reads until a line that equals `wanted` (or starts with it, `prefix`).
    bool until(const QString& wanted, bool prefix = false) {
        QString line;
        while (next(line))
            if (prefix ? line.startsWith(wanted) : line == wanted)
                return true;
        return false;
    }
    int finish() {
        QString line;
        while (next(line)) {
        }
        process.waitForFinished();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }

    QProcess process;
    QStringList lines;
};
