// A stream is a terminal only when a person's terminal is behind it: a pty
// is, a pipe, a file and /dev/null are not; escapes go where a terminal is.

#include "platform/Terminal.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A descriptor of each kind to open a stream on (-1 when it cannot be made);
// a pty's follower in `fd`, its master, which keeps it a terminal, in `master`.
struct Opened {
    int fd = -1;
    int master = -1;
    ~Opened() {
        if (master >= 0)
            ::close(master);
    }
};

void openKind(const QString& kind, const QTemporaryDir& dir, Opened& opened) {
    if (kind == "pty") {
        opened.master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (opened.master >= 0 && ::grantpt(opened.master) == 0 && ::unlockpt(opened.master) == 0)
            opened.fd = ::open(::ptsname(opened.master), O_RDWR | O_NOCTTY);
    } else if (kind == "pipe") {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            opened.fd = ends[1];
        }
    } else if (kind == "file") {
        opened.fd = ::open(dir.filePath("out.txt").toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    } else {
        opened.fd = ::open("/dev/null", O_WRONLY);
    }
}

}  // namespace

class TerminalTest : public QObject {
    Q_OBJECT
private slots:
    void terminalOrNot_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("pty") << "pty" << true;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("file") << "file" << false;
        QTest::newRow("/dev/null") << "null" << false;
    }
    void terminalOrNot() {
        QFETCH(QString, kind);
        QFETCH(bool, terminal);
        QTemporaryDir dir;
        Opened opened;
        openKind(kind, dir, opened);
        QVERIFY(opened.fd >= 0);
        std::FILE* stream = ::fdopen(opened.fd, "w");
        QVERIFY(stream);
        QCOMPARE(dravolt::isTerminal(stream), terminal);
        QCOMPARE(dravolt::terminalTakesEscapes(stream), terminal);
        std::fclose(stream);
    }
};

QTEST_GUILESS_MAIN(TerminalTest)
#include "test_terminal.moc"
