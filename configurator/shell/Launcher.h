#pragma once
// Starts other programs and learns when they have ended, without tying their
// life to ours: a program started here keeps running when the configurator
// exits (the updater outlives it).

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <map>

namespace dravolt {

class Launcher {
public:
    ~Launcher();
    // Starts `program` (a path) with `arguments` in our working directory.
    // Returns 0 and a handle on success, or a non-zero failure code.
    int launch(const QString& program, const QStringList& arguments, qint64& handle);
    // True once the program of `handle` has ended (or the handle is unknown).
    bool hasTerminated(qint64 handle);
    // Forgets the handle.
    void retire(qint64 handle);

private:
    // handle (process id) -> what tells of the program's end: a pidfd (-1 when
    // none) on Linux (Launcher.cpp), a process handle on Windows (LauncherWin32.cpp)
    std::map<qint64, qintptr> ends_;
};

}  // namespace dravolt
