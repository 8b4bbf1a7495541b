#include "tests/support/CliRun.h"

#include <QProcess>

CliResult runDravolt(const QStringList& arguments, const QString& device, const QProcessEnvironment& env,
                     const QString& workingDirectory) {
    QStringList args;
    for (const QString& a : arguments)
        args << QString(a).replace("PORT", device);
    QProcess cli;
    cli.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        cli.setWorkingDirectory(workingDirectory);
    cli.start(qEnvironmentVariable("DRAVOLT_CLI"), args);
    CliResult result;
    // A guard against a hung program only; a sound run ends long before.
    if (!cli.waitForFinished(600000) || cli.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = cli.exitCode();
    result.out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(cli.readAllStandardError());
    return result;
}
