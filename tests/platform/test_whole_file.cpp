// Files written whole or not at all: the temporary file beside the target is
// created exclusively, so no file of the user's is ever overwritten or removed
// on the way, and a failed write leaves the target as it was.

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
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
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"
