#include "configurator/shell/Launcher.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dravolt {

namespace {
// A pidfd stays bound to the very process, so a reused process id cannot fool
// the end check; without one we fall back to probing the id.
int openPidfd(qint64 pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    return -1;
#endif
}
}  // namespace

Launcher::~Launcher() {
    for (auto& [pid, fd] : ends_) {
        if (fd >= 0)
            ::close(static_cast<int>(fd));
    }
}

int Launcher::launch(const QString& program, const QStringList& arguments, qint64& handle) {
    qint64 pid = 0;
    // Detached: the program is not our child and is neither killed nor
    // waited for when we exit.
    if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0)
        return -1;
    handle = pid;
    ends_[pid] = openPidfd(pid);
    return 0;
}

bool Launcher::hasTerminated(qint64 handle) {
    auto it = ends_.find(handle);
    if (it == ends_.end())
        return true;
    if (it->second >= 0) {
        pollfd p{static_cast<int>(it->second), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    return ::kill(static_cast<pid_t>(handle), 0) != 0 && errno == ESRCH;
}

void Launcher::retire(qint64 handle) {
    auto it = ends_.find(handle);
    if (it == ends_.end())
        return;
    if (it->second >= 0)
        ::close(static_cast<int>(it->second));
    ends_.erase(it);
}

}  // namespace dravolt
