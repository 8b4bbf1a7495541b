// Files written whole or not at all: the temporary file beside the target is
// created exclusively, so no file of the user's is ever overwritten or removed
// on the way, and a failed write leaves the target as it was.

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dravolt;

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}
}  // namespace

class TestWholeFile : public QObject {
    Q_OBJECT
private slots:
    // New and replaced files hold exactly the bytes; a replaced file keeps
    // its permissions; nothing else is left in the folder.
    void writesAndReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("set.ini");
        std::string error;
        QVERIFY(WriteWholeFile(path.toStdString(), std::string("first\r\n"), error));
        QCOMPARE(contents(path), QByteArray("first\r\n"));

        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const std::string binary("\x00\x01\xff second", 10);
        QVERIFY(WriteWholeFile(path.toStdString(), binary, error));
        QCOMPARE(contents(path), QByteArray(binary.data(), static_cast<int>(binary.size())));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
    }

    // Files that carry the names a temporary file could take (the fixed
    // NAME.tmp of old, and the helper's own pattern for this process) are the
    // user's: they stay as they were, and the target is still written.
    // A name that is a symbolic link: the file it points to gets the bytes
    // and the link stays a link; no temporary file is left anywhere.
    void replacesThroughLinks_data() {
        QTest::addColumn<QStringList>("links");  // "NAME>TARGET" in order; the first NAME is the one saved
        QTest::addColumn<QString>("file");       // where the bytes end up
        QTest::newRow("relative link") << QStringList{"set.vdcfg>real.vdcfg"} << "real.vdcfg";
        QTest::newRow("into another folder") << QStringList{"set.vdcfg>sub/real.vdcfg"} << "sub/real.vdcfg";
        QTest::newRow("absolute link") << QStringList{"set.vdcfg>DIR/sub/real.vdcfg"} << "sub/real.vdcfg";
        QTest::newRow("a chain of links")
            << QStringList{"set.vdcfg>sub/middle", "sub/middle>../real.vdcfg"} << "real.vdcfg";
        QTest::newRow("a link to no file yet") << QStringList{"set.vdcfg>sub/new.vdcfg"} << "sub/new.vdcfg";
    }
    void replacesThroughLinks() {
        QFETCH(QStringList, links);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        put(dir.filePath("real.vdcfg"), "old");
        put(dir.filePath("sub/real.vdcfg"), "old");
        for (QString link : links) {
            link.replace("DIR", dir.path());
            const QString name = dir.filePath(link.section('>', 0, 0));
            QVERIFY(::symlink(link.section('>', 1).toUtf8().constData(), name.toUtf8().constData()) == 0);
        }
        const QString saved = dir.filePath(links.first().section('>', 0, 0));
        std::string error;
        QVERIFY2(WriteWholeFile(saved.toStdString(), std::string("new"), error), error.c_str());
        QCOMPARE(contents(dir.filePath(file)), QByteArray("new"));
        QVERIFY(QFileInfo(saved).isSymLink());
        for (const QString& folder : {dir.path(), dir.filePath("sub")})
            QVERIFY2(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(".tmp").isEmpty(), qPrintable(folder));
    }

    // Names up to the longest a folder takes are saved and replaced: the
    // temporary name beside them stays within that limit too.
    void namesNearTheLimit_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("255 characters") << QString(251, 'p') + ".hex";
        QTest::newRow("240 characters") << QString(236, 'p') + ".hex";
        QTest::newRow("84 three-byte characters") << QString(84, QChar(0x53C2));
    }
    void namesNearTheLimit() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const std::string path = dir.filePath(name).toStdString();
        std::string error;
        QVERIFY2(WriteWholeFile(path, std::string("first"), error), error.c_str());
        QVERIFY2(WriteWholeFile(path, std::string("second"), error), error.c_str());
        QCOMPARE(contents(dir.filePath(name)), QByteArray("second"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files), QStringList{name});
    }

    void leavesFilesNamedLikeTemporariesAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.ehex");
        QStringList others{"out.ehex.tmp"};
        for (int attempt = 0; attempt < 3; ++attempt)
            others << QString(".out.ehex.%1.%2.tmp").arg(::getpid()).arg(attempt);
        for (const QString& name : others)
            put(dir.filePath(name), "user's " + name.toUtf8());

        std::string error;
        QVERIFY2(WriteWholeFile(path.toStdString(), std::string("new"), error), error.c_str());
        QCOMPARE(contents(path), QByteArray("new"));
        for (const QString& name : others)
            QCOMPARE(contents(dir.filePath(name)), "user's " + name.toUtf8());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), others.size() + 1);
    }

    // A write that cannot finish reports the path and leaves the target and
    // the folder as they were.
    void failureLeavesTargetAsItWas_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("targetIsFolder");
        QTest::newRow("target is a folder") << "kept" << true;
        QTest::newRow("folder missing") << "no-such-folder/file.par" << false;
    }
    void failureLeavesTargetAsItWas() {
        QFETCH(QString, target);
        QFETCH(bool, targetIsFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath(target);
        if (targetIsFolder) {
            QVERIFY(QDir(dir.path()).mkpath(target));
            put(dir.filePath(target + "/inside"), "old");
        }
        put(dir.filePath("neighbour"), "mine");
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        std::string error;
        QVERIFY(!WriteWholeFile(path.toStdString(), std::string("new bytes"), error));
        QVERIFY2(error.rfind(path.toStdString() + ": ", 0) == 0, error.c_str());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(contents(dir.filePath("neighbour")), QByteArray("mine"));
        if (targetIsFolder)
            QCOMPARE(contents(dir.filePath(target + "/inside")), QByteArray("old"));
    }

    // A line cut short (the file may grow no further, as on a full disk)
    // is reported, and the next line, from the same console or from another
    // program appending to the file, starts on a line of its own.
    void cutLineIsEnded_data() {
        QTest::addColumn<bool>("sameConsole");
        QTest::newRow("next line from the same console") << true;
        QTest::newRow("next line from another program") << false;
    }
    void cutLineIsEnded() {
        QFETCH(bool, sameConsole);
        QTemporaryDir dir;
        const std::string path = dir.filePath("report.jsonl").toStdString();
        AppendFileConsole file;
        std::string error;
        QVERIFY2(file.open(path, error), error.c_str());
        QVERIFY2(file.appendSynced("first", error), error.c_str());

        const std::string cut = "{\"port\": \"/dev/ttyUSB0\", \"result\": \"ok\"}";
        struct rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
        const struct rlimit unlimited = limit;
        std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the test
        limit.rlim_cur = 6 + 10;        // "first\n" and ten bytes more
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        const bool kept = file.appendSynced(cut, error);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &unlimited) == 0);
        QVERIFY(!kept);
        QCOMPARE(QString::fromStdString(error),
                 QString("only 10 of the line's %1 bytes written (disk full?)").arg(cut.size() + 1));

        AppendFileConsole other;
        if (!sameConsole)
            QVERIFY2(other.open(path, error), error.c_str());
        QVERIFY2((sameConsole ? file : other).appendSynced("next", error), error.c_str());
        QVERIFY2((sameConsole ? file : other).appendSynced("last", error), error.c_str());
        QCOMPARE(contents(QString::fromStdString(path)),
                 QByteArray("first\n") + QByteArray::fromStdString(cut.substr(0, 10)) + "\nnext\nlast\n");
    }

    // A report file is created where it did not exist, appended to where it
    // did; a file that cannot be made is said so, with its name.
    void appendsAndCreates() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        put(path, "old\n");
        std::string error;
        {
            AppendFileConsole file;
            QVERIFY2(file.open(path.toStdString(), error), error.c_str());
            file.line("one");
            QVERIFY2(file.appendSynced("two", error), error.c_str());
        }
        QCOMPARE(contents(path), QByteArray("old\none\ntwo\n"));
        const QString fresh = dir.filePath("fresh.txt");
        {
            AppendFileConsole file;
            QVERIFY2(file.open(fresh.toStdString(), error), error.c_str());
            QVERIFY2(file.appendSynced("new", error), error.c_str());
        }
        QCOMPARE(contents(fresh), QByteArray("new\n"));
        AppendFileConsole nowhere;
        const std::string missing = dir.filePath("no/such/folder.txt").toStdString();
        QVERIFY(!nowhere.open(missing, error));
        QCOMPARE(error, missing + ": No such file or directory");
        QVERIFY(!nowhere.appendSynced("x", error));
        QCOMPARE(error, std::string("not open"));
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"
