#pragma once
// Test helper: the dravolt command line run to its end. DRAVOLT_CLI is its
// command (a path, or "wine PATH/dravolt.exe" for the Windows build); with
// DRAVOLT_CLI_COM_LINK and DRAVOLT_CLI_COM set, the device is reached through
// that link under that port name (the pty as Wine's COM5).
//
//     CliResult run = runDravolt({"--port", "PORT", "read", "94"}, sim.deviceName());
//     QCOMPARE(run.out, QStringList{"94 104"});

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliResult {
    int exitCode = -1;  // -1: it did not end normally
    QStringList out;    // stdout lines, blank ones left out
    QString err;
    // A flash's last stdout line, "PORT ok" or "PORT failed: WHY", taken out
    // of `out` by runFlashCli (tests/e2e/FlashRun.h); empty when there was none.
    QString verdict;
};

// "PORT" in the arguments becomes `device`. An empty working directory keeps
// the test's own.
CliResult runDravolt(const QStringList& arguments, const QString& device = {},
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     const QString& workingDirectory = {});

// Starts the command line with `arguments` in `cli`.
void startDravolt(QProcess& cli, const QStringList& arguments);

// The port the command line is given for `device` (see above).
QString dravoltPort(const QString& device);

// How the command line names the file at `path` in its messages: the path
// itself, or under Wine its drive-letter form ("Z:\\tmp\\x.hex").
QString dravoltPath(const QString& path);
