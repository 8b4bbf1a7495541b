#pragma once
// A program started from a menu command (the updater, the calculator): its
// command is dimmed while it runs and available again once it has ended.

#include "configurator/shell/Launcher.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QAction;

namespace dravolt {

class LaunchedProgram {
public:
    static constexpr int kNotRunning = 0xFF;

    explicit LaunchedProgram(Launcher& launcher) : launcher_(launcher) {}
    // The menu command that starts it.
    void setCommand(QAction* command) { command_ = command; }
    // Starts `program` with `arguments`; false when it could not be started.
    bool start(const QString& program, const QStringList& arguments = {});
    // At each tick of the watching timer: notices the program's end.
    void watch();
    // 0 while running, kNotRunning, or the launcher's failure code.
    int status() const { return status_; }

private:
    Launcher& launcher_;
    QAction* command_ = nullptr;
    int status_ = kNotRunning;
    qint64 handle_ = 0;
};

}  // namespace dravolt
