#include "configurator/shell/Launcher.h"

#include <QProcess>

#include <windows.h>

namespace dravolt {

namespace {
// A process handle stays bound to the very process, so a reused process id
// cannot fool the end check; without one (no right to open it) the program
// counts as ended.
HANDLE handleOf(qintptr end) { return reinterpret_cast<HANDLE>(end); }
}  // namespace

Launcher::~Launcher() {
    for (auto& [pid, end] : ends_)
        if (end)
            CloseHandle(handleOf(end));
}

int Launcher::launch(const QString& program, const QStringList& arguments, qint64& handle) {
    qint64 pid = 0;
    // Detached: the program is not tied to us and is neither ended nor
    // waited for when we exit.
    if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0)
        return -1;
    handle = pid;
    ends_[pid] = reinterpret_cast<qintptr>(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    return 0;
}

bool Launcher::hasTerminated(qint64 handle) {
    auto it = ends_.find(handle);
    if (it == ends_.end() || !it->second)
        return true;
    return WaitForSingleObject(handleOf(it->second), 0) == WAIT_OBJECT_0;
}

void Launcher::retire(qint64 handle) {
    auto it = ends_.find(handle);
    if (it == ends_.end())
        return;
    if (it->second)
        CloseHandle(handleOf(it->second));
    ends_.erase(it);
}

}  // namespace dravolt
