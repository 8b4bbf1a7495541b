#pragma once
// Test helper: the dravolt command line (path from DRAVOLT_CLI) run to its end.
//
//     CliResult run = runDravolt({"--port", "PORT", "read", "94"}, sim.deviceName());
//     QCOMPARE(run.out, QStringList{"94 104"});

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliResult {
    int exitCode = -1;  // -1: it did not end normally
    QStringList out;    // stdout lines, blank ones left out
    QString err;
};

// "PORT" in the arguments becomes `device`. An empty working directory keeps
// the test's own.
CliResult runDravolt(const QStringList& arguments, const QString& device = {},
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     const QString& workingDirectory = {});
