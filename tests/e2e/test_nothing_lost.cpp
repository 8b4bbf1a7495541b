// Nothing lost: a program killed in the middle of saving a parameter file or
// the settings file leaves the old file intact or the new one complete,
// never a mix of both or a cut file. save_loop saves in a loop, in turns
// with two contents; it is killed at varying moments, again and again.

#include "core/params/ParamFile.h"
#include "core/settings/IniFile.h"
#include "tests/e2e/SaveLoopContents.h"
#include "tests/support/SimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace dravolt;

namespace {
constexpr int kKills = 40;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray stored(const std::string& mode, int which) {
    if (mode == "params") {
        const auto image = saveloop::paramImage(which);
        const std::vector<uint8_t> bytes = EncodeParamFile(image.data());
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    IniFile ini;
    ini.parse(saveloop::settingsText(which));
    return QByteArray::fromStdString(ini.text());
}
}  // namespace

class NothingLostTest : public QObject {
    Q_OBJECT
private slots:
    void killedDuringSave_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("file");
        QTest::newRow("parameter file") << "params"
                                        << "drive.vdcfg";
        QTest::newRow("settings file") << "settings"
                                       << "Dravoltconfig.ini";
    }
    void killedDuringSave() {
        QFETCH(QString, mode);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        const QByteArray first = stored(mode.toStdString(), 0);
        const QByteArray second = stored(mode.toStdString(), 1);
        QVERIFY(first.size() != second.size());
        {
            // An old file to begin with: the second content.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(second);
        }

        for (int kill = 0; kill < kKills; ++kill) {
            QProcess saver;
            saver.start(QStringLiteral(SAVE_LOOP), {mode, path});
            QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
            QVERIFY2(saver.waitForReadyRead(60000), qPrintable(saver.readAllStandardError()));
            QCOMPARE(saver.readLine().trimmed(), QByteArray("ready"));
            // Vary the moment, so that the kills land in every step of a save.
            QThread::usleep(QRandomGenerator::global()->bounded(2000u));
            ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
            QVERIFY(saver.waitForFinished());
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

            const QByteArray left = readFile(path);
            QVERIFY2(left == first || left == second,
                     qPrintable(QString("kill %1 left %2 bytes").arg(kill).arg(left.size())));
            // And the program reads it as one whole set.
            if (mode == "params") {
                std::array<uint16_t, kParamCount> words{};
                ParamFileResult read = ReadParamFile(path.toStdString(), words.data());
                QVERIFY(read.ok);
                QCOMPARE(read.words, kParamCount);
                QVERIFY(words == saveloop::paramImage(0) || words == saveloop::paramImage(1));
            } else {
                IniFile ini;
                QCOMPARE(ini.readFromFile(path.toStdString()), IniFile::ReadResult::Ok);
                QVERIFY(ini.intValue("Language", "Lang") == 1033 || ini.intValue("Language", "Lang") == 2052);
            }
        }
    }

    // The command line reading the drive into a file, killed at varying
    // moments of its run: the file holds the set before the run or the
    // whole new set, never a part of it.
    void cliKilledDuringGet() {
        SimProcess sim({"--noise", "0"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath("drive.vdcfg");
        const QStringList args{"--port", sim.deviceName(), "params", "get", "-o", path};
        // How long a whole run takes once started: the shortest of three, so
        // that a kill at a random moment within it meets a running program.
        qint64 runUs = 0;
        for (int run = 0; run < 3; ++run) {
            QProcess cli;
            cli.start(qEnvironmentVariable("DRAVOLT_CLI"), args);
            QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            const qint64 us = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
            runUs = run == 0 ? us : qMin(runUs, us);
        }

        int killedRunning = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            const QByteArray before = readFile(path);
            const int value = 600 + kill;
            QCOMPARE(sim.command(QString("set 27 %1").arg(value)), QString("ok"));
            QProcess cli;
            cli.start(qEnvironmentVariable("DRAVOLT_CLI"), args);
            QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
            QThread::usleep(QRandomGenerator::global()->bounded(static_cast<quint32>(runUs)));
            ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
            QVERIFY(cli.waitForFinished());
            killedRunning += cli.exitStatus() == QProcess::CrashExit;

            const QByteArray left = readFile(path);
            if (left == before)
                continue;
            // Otherwise the new set, whole.
            std::array<uint16_t, kParamCount> words{};
            const std::vector<uint8_t> bytes(left.begin(), left.end());
            QCOMPARE(DecodeParamFile(bytes, words.data()), kParamCount);
            QVERIFY(EncodeParamFile(words.data()) == bytes);
            QCOMPARE(int(words[27]), value);
        }
        // Many kills must have met a running program, or this tested little.
        QVERIFY2(killedRunning > kKills / 4, qPrintable(QString::number(killedRunning)));
    }
};

QTEST_GUILESS_MAIN(NothingLostTest)
#include "test_nothing_lost.moc"
