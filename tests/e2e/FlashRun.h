#pragma once
// Runs `dravolt flash` (and friends) against a dravolt-sim process. The CLI
// works in a folder of its own that holds a copy of the simulator's loader
// where the updater looks (XMC1300/XMC1x_ASCLoader.hex): the build keeps that
// loader beside the simulator only.

#include "tests/support/CliRun.h"
#include "tests/support/FlashDump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <string>

// Writes `content` to the file `name` in `dir`; its path.
inline QString writeTestFile(const QTemporaryDir& dir, const QString& name, const std::string& content) {
    const QString path = dir.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << content;
    return path;
}

// The working folder of the flash runs, made once per test program.
inline QString flashWorkFolder() {
    static QTemporaryDir folder;
    static const bool filled = folder.isValid() && QDir(folder.path()).mkpath("XMC1300") &&
                               QFile::copy(QStringLiteral(DRAVOLT_TEST_LOADER_FILE),
                                           folder.filePath("XMC1300/XMC1x_ASCLoader.hex"));
    return filled ? folder.path() : QString();
}

// The run's lines stay in `out`; a flash's verdict, its last line, goes to
// `verdict`.
inline CliResult runFlashCli(const QStringList& arguments, const QString& device = {},
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    CliResult run = runDravolt(arguments, device, env, flashWorkFolder());
    const int port = int(arguments.indexOf("--port"));
    if (arguments.contains("flash") && port >= 0 && port + 1 < arguments.size() && !run.out.isEmpty()) {
        const QString name = arguments[port + 1] == "PORT" ? dravoltPort(device) : arguments[port + 1];
        if (run.out.last() == name + " ok" || run.out.last().startsWith(name + " failed: "))
            run.verdict = run.out.takeLast();
    }
    return run;
}
