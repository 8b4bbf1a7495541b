#include "tests/support/CliRun.h"

#include <QFile>
#include <QProcess>

void startDravolt(QProcess& cli, const QStringList& arguments) {
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("DRAVOLT_CLI"));
    if (command.isEmpty())
        qFatal("DRAVOLT_CLI names the command line under test (ctest sets it; see tests/CMakeLists.txt)");
    const QString program = command.takeFirst();
    cli.start(program, command + arguments);
}

QString dravoltPort(const QString& device) {
    const QString link = qEnvironmentVariable("DRAVOLT_CLI_COM_LINK");
    const QString name = qEnvironmentVariable("DRAVOLT_CLI_COM");
    if (device.isEmpty() || link.isEmpty() || name.isEmpty())
        return device;
    QFile::remove(link);
    QFile::link(device, link);
    return name;
}

QString dravoltPath(const QString& path) {
    if (!qEnvironmentVariable("DRAVOLT_CLI").startsWith("wine "))
        return path;
    return "Z:" + QString(path).replace('/', '\\');
}

CliResult runDravolt(const QStringList& arguments, const QString& device, const QProcessEnvironment& env,
                     const QString& workingDirectory) {
    const QString port = arguments.contains("PORT") ? dravoltPort(device) : device;
    QStringList args;
    for (const QString& a : arguments)
        args << QString(a).replace("PORT", port);
    QProcess cli;
    cli.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        cli.setWorkingDirectory(workingDirectory);
    startDravolt(cli, args);
    CliResult result;
    // A guard against a hung program only, shorter than QtTest's own five
    // minutes so that what the program printed is still shown; a sound run
    // ends long before.
    constexpr int kHangGuardMs = 270000;
    const bool ended = cli.waitForFinished(kHangGuardMs);
    if (!ended) {
        cli.kill();
        cli.waitForFinished();
    }
    // Windows programs end their lines with CR LF.
    result.out = QString::fromUtf8(cli.readAllStandardOutput()).remove('\r').split('\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(cli.readAllStandardError()).remove('\r');
    if (!ended)
        result.err += QString("\n(%1 did not end within %2 s: the test ended it)\n")
                          .arg(arguments.join(' '))
                          .arg(kHangGuardMs / 1000);
    else if (cli.exitStatus() == QProcess::NormalExit)
        result.exitCode = cli.exitCode();
    return result;
}
