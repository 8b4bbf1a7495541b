#pragma once
// Test helper: the command line run to its end with stdout and stderr on one
// fresh pseudo-terminal of a given width, as a person at a terminal sees it.
// What it wrote, in order, CR LF turned into LF.

#include "tests/support/CliRun.h"
#include "tests/support/PtyMaster.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

inline QString runOnPty(const QString& program, const QStringList& arguments, unsigned short columns,
                        const QString& workingDirectory = {}) {
    std::string device;
    const int master = openPtyMaster(device);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = columns;
    ::ioctl(master, TIOCSWINSZ, &size);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Held open here, so that what the program wrote can still be read after it has ended.
    const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    QByteArray seen;
    auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, int(n));
    };
    QProcess process;
    process.setStandardOutputFile(QString::fromStdString(device), QIODevice::Append);
    process.setStandardErrorFile(QString::fromStdString(device), QIODevice::Append);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // Read while it runs: a full pty would hold the program up.
    while (!process.waitForFinished(20) && process.state() != QProcess::NotRunning)
        drain();
    drain();
    ::close(slave);
    ::close(master);
    return QString::fromUtf8(seen).remove('\r');
}

// The command line under test (DRAVOLT_CLI) on the pty.
inline QString runDravoltOnPty(const QStringList& arguments, unsigned short columns,
                               const QString& workingDirectory = {}) {
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("DRAVOLT_CLI"));
    const QString program = command.isEmpty() ? QString() : command.takeFirst();
    return runOnPty(program, command + arguments, columns, workingDirectory);
}
