#include "tests/support/SimProcess.h"

#include "tests/support/ProcessEnd.h"

#include <QProcessEnvironment>

namespace {
// Guard against a simulator that hangs without output, so a broken build
// fails the test instead of stalling the run; never reached by a sound one.
constexpr int kHangGuardMs = 60000;
}  // namespace

SimProcess::SimProcess(const QStringList& arguments) {
    const QString program = QProcessEnvironment::systemEnvironment().value("DRAVOLT_SIM");
    if (program.isEmpty()) {
        error_ = "DRAVOLT_SIM is not set";
        return;
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    if (!process_.waitForStarted(kHangGuardMs)) {
        error_ = "cannot start " + program + ": " + process_.errorString();
        return;
    }
    const QString line = readLine();
    if (!line.startsWith("ready ")) {
        error_ = "no ready line from " + program + " (got \"" + line + "\")";
        return;
    }
    device_ = line.mid(6);
    ready_ = true;
}

SimProcess::~SimProcess() { endProcess(process_, kHangGuardMs); }

QString SimProcess::readLine() {
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(kHangGuardMs)) {
            if (!process_.canReadLine())
                return QString::fromUtf8(process_.readAll()).trimmed();
        }
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QString SimProcess::command(const QString& line) {
    if (process_.state() != QProcess::Running) {
        error_ = "the simulator is not running";
        return {};
    }
    process_.write((line + "\n").toUtf8());
    process_.waitForBytesWritten(kHangGuardMs);
    QString reply = readLine();
    if (reply.isEmpty())
        error_ = "no reply to \"" + line + "\"";
    return reply;
}

int SimProcess::get(int reg) {
    bool ok = false;
    int value = command(QString("get %1").arg(reg)).toInt(&ok);
    return ok ? value : -1;
}

int SimProcess::waitForExit() {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kHangGuardMs))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
