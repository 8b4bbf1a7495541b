#pragma once
// Ends a process a test started, by its process id: SIGTERM, then SIGKILL
// when it does not end within the guard (a hang guard, never a time limit).

#include <QProcess>
#include <csignal>

inline void endProcess(QProcess& process, int guardMs) {
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(guardMs)) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(guardMs);
    }
}
