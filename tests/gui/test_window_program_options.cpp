// The window programs answer --help, --version and --man, and refuse an
// unknown option, before any window system is touched: the real programs,
// run to their end.

#include "tests/support/ProcessEnd.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Finished {
    // Stays -1 unless the program ended normally. No row expects -1, so a hang, a crash or a
    // failed start fails its row.
    int exitCode = -1;
    QString out;
    QString err;
};

// A program that opened its window instead of answering does not end by
// itself: the hang guard ends it, and its exit code stays -1.
Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Finished finished;
    constexpr int kHangGuardMs = 60000;
    // The wait also returns false when the program could not be started. A crash does end the
    // wait, so the exit status is asked as well: the exit code means something only after a normal
    // exit.
    if (!process.waitForFinished(kHangGuardMs) || process.exitStatus() != QProcess::NormalExit) {
        endProcess(process, kHangGuardMs);
        return finished;
    }
    finished.exitCode = process.exitCode();
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

}  // namespace

class TestWindowProgramOptions : public QObject {
    Q_OBJECT

private slots:
    // outStart is only the beginning of the standard output, while err is the whole of the
    // standard error. An empty outStart stands for no output at all.
    void answers_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outStart");
        QTest::addColumn<QString>("err");
        for (const auto& [variable, name] :
             {std::pair{"DRAVOLT_RELODEX", "relodex"}, std::pair{"DRAVOLT_CONFIGURATOR", "dravolt-configurator"}}) {
            const QString program = QString::fromLatin1(name);
            QTest::addRow("%s --help", name)
                << variable << QStringList{"--help"} << 0 << "Usage: " + program + " [OPTIONS]\n"
                << QString();
            QTest::addRow("%s --version", name)
                << variable << QStringList{"--version"} << 0 << program + " " DRAVOLT_VERSION "\n"
                << QString();
            // The hyphen is escaped for the manual page, so dravolt-configurator gives ".TH
            // DRAVOLT\-CONFIGURATOR 1 ". The prefix ends there, and the rest of the page is not
            // compared.
            QTest::addRow("%s --man", name) << variable << QStringList{"--man"} << 0
                                            << ".TH " + program.toUpper().replace("-", "\\-") + " 1 " << QString();
            QTest::addRow("%s unknown option", name)
                << variable << QStringList{"--bogus"} << 2 << QString()
                << program + ": unknown option --bogus (see " + program + " --help)\n";
        }
        // Relodex takes the port the configurator starts it with; the configurator takes none.
        QTest::newRow("relodex --port without its value")
            << "DRAVOLT_RELODEX" << QStringList{"--port"} << 2 << QString()
            << "relodex: --port needs a value (see relodex --help)\n";
        // The word after --port must be taken as its value, so that --version behind it is still
        // read and answered with exit code 0.
        QTest::newRow("relodex --port before --version")
            << "DRAVOLT_RELODEX" << QStringList{"--port", "rfc2217:127.0.0.1:4001", "--version"} << 0
            << "relodex " DRAVOLT_VERSION "\n"
            << QString();
        QTest::newRow("dravolt-configurator --port")
            << "DRAVOLT_CONFIGURATOR" << QStringList{"--port", "1"} << 2 << QString()
            << "dravolt-configurator: unknown option --port (see dravolt-configurator --help)\n";
    }

    void answers() {
        QFETCH(QString, variable);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outStart);
        QFETCH(QString, err);
        // An unset variable reads as an empty string, and the check below then names it instead of
        // trying to start a program without a name.
        const QString program = qEnvironmentVariable(variable.toLatin1().constData());
        QVERIFY2(!program.isEmpty(), qPrintable(variable + " names no program"));
        const Finished finished = run(program, arguments);
        // Compared first, because a failed comparison leaves the test: a hang is then reported as
        // -1, not as missing output.
        QCOMPARE(finished.exitCode, exitCode);
        // Every text starts with the empty string, so startsWith would accept any output here. The
        // rows for refusals need an exact comparison.
        if (outStart.isEmpty())
            QCOMPARE(finished.out, QString());
        else
            QVERIFY2(finished.out.startsWith(outStart), qPrintable(finished.out.left(200)));
        QCOMPARE(finished.err, err);
    }
};

// The test itself runs without a GUI application, so it needs no display of its own.
QTEST_GUILESS_MAIN(TestWindowProgramOptions)
#include "test_window_program_options.moc"
