// The command line's progress display, on a real pty and on a pipe: drawn
// over itself on the terminal, kept or cleared at the end, and nothing at all
// where no person watches.

#include "cli/ProgressBar.h"

#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using dravolt::cli::ProgressBar;

namespace {

// Plays the steps on a bar: a number is a percentage, "begin", "end",
// "programming" (a new stretch of work) or "show:TEXT".
void play(ProgressBar& bar, const QStringList& steps) {
    for (const QString& step : steps) {
        if (step == "begin")
            bar.begin();
        else if (step == "end")
            bar.end();
        else if (step == "programming")
            bar.programmingStarted();
        else if (step.startsWith("show:"))
            bar.show(step.mid(5).toStdString());
        else
            bar.setPercent(step.toDouble());
    }
}

// Everything written to `fd` until its writer is closed.
QByteArray readToEnd(int fd) {
    QByteArray bytes;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)  // a pty's master reads EIO once its follower is closed
            return bytes;
        bytes.append(chunk, static_cast<int>(got));
    }
}

QByteArray bar(int filled, const char* figure) {
    return "\r[" + QByteArray(filled, '#') + QByteArray(40 - filled, '.') + "] " + figure;
}

}  // namespace

class ProgressBarTest : public QObject {
    Q_OBJECT
private slots:
    void drawnOnATerminal_data() {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("kept, each percentage once") << true << QStringList{"0", "50", "50.2", "99.6", "end"}
                                                    << bar(0, "  0%") + bar(20, " 50%") + bar(40, "100%") + "\n";
        QTest::newRow("cleared, from 0 at the start")
            << false << QStringList{"begin", "37.5", "end"} << bar(0, "  0%") + bar(15, " 38%") + "\r\033[K";
        QTest::newRow("drawn again after a new stretch")
            << true << QStringList{"100", "programming", "100", "end"} << bar(40, "100%") + bar(40, "100%") + "\n";
        QTest::newRow("a line of text, cleared before a result and at the end")
            << false << QStringList{"show:scanning 9600 baud, slave 1 (1/2)   ", "end", "show:slave 2", "end", "end"}
            << QByteArray("\rscanning 9600 baud, slave 1 (1/2)   \r\033[K\rslave 2\r\033[K");
        QTest::newRow("nothing drawn, nothing ended") << true << QStringList{"end"} << QByteArray();
    }
    void drawnOnATerminal() {
        QFETCH(bool, kept);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, shown);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const int follower = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(follower >= 0);
        termios raw{};
        QVERIFY(::tcgetattr(follower, &raw) == 0);
        ::cfmakeraw(&raw);  // the bytes as written: no "\n" made "\r\n"
        QVERIFY(::tcsetattr(follower, TCSANOW, &raw) == 0);
        std::FILE* stream = ::fdopen(follower, "w");
        QVERIFY(stream);
        {
            ProgressBar progress(stream, kept ? ProgressBar::AtEnd::Kept : ProgressBar::AtEnd::Cleared);
            play(progress, steps);
        }
        std::fclose(stream);
        const QByteArray got = readToEnd(master);
        ::close(master);
        QCOMPARE(got, shown);
    }

    // A script reading stderr through a pipe gets none of it.
    void nothingOffATerminal() {
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        std::FILE* stream = ::fdopen(ends[1], "w");
        QVERIFY(stream);
        {
            ProgressBar progress(stream, ProgressBar::AtEnd::Kept);
            play(progress, {"begin", "50", "show:scanning", "100", "end"});
        }
        std::fclose(stream);
        const QByteArray got = readToEnd(ends[0]);
        ::close(ends[0]);
        QCOMPARE(got, QByteArray());
    }
};

QTEST_GUILESS_MAIN(ProgressBarTest)
#include "test_progress_bar.moc"
