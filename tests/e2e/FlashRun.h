#pragma once
// Runs `dravolt flash` (and friends) against a dravolt-sim process: the CLI
// works in the build folder so that it finds the generated loader
// XMC1300/XMC1x_ASCLoader.hex where the updater looks.

#include "tests/support/CliRun.h"
#include "tests/support/FlashDump.h"

inline CliResult runFlashCli(const QStringList& arguments, const QString& device = {},
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return runDravolt(arguments, device, env, DRAVOLT_BUILD_DIR);
}
