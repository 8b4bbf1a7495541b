// Parameter files: byte layout with the line-end translation, files whose
// size or line ends are wrong, and saving whole or not at all.

#include "core/params/ParamFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace dravolt;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;
// Tests ReadParamFile and WriteParamFile on real files, and compares a saved file with
// EncodeParamFile. One data table starts from words and looks at the stored bytes; the other
// starts from stored bytes and looks at the words or the refusal. The helpers build images of
// kParamCount words and handle files as raw bytes, without the code under test. Words are stored
// low byte first with a 0x0D put before each 0x0A, so an image takes 400 to 800 bytes. The tests
// share one temporary directory and keep apart by file name.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Words)

namespace {
// Gives every word `fill`, then sets the listed ones. The indexes are not checked and must lie in
// 0 to kParamCount - 1.
Words image(std::initializer_list<std::pair<int, uint16_t>> set, uint16_t fill = 0) {
    Words words(kParamCount, fill);
    for (auto [i, w] : set)
        words[static_cast<std::size_t>(i)] = w;
    return words;
}
Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}
// Returns an empty vector both for an empty file and for one that cannot be opened, so a caller
// must compare with the bytes it expects.
Bytes fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}
// A failed QVERIFY leaves only this helper, while the calling test runs on. The file is closed
// when f goes out of scope, before the caller reads it.
void putFile(const QString& path, const Bytes& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}
}  // namespace

class ParamFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

private slots:
    // What a saved image looks like on disk, and that it reads back exactly.
    void layout_data() {
        QTest::addColumn<Words>("words");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("at");
        QTest::addColumn<Bytes>("stored");
        QTest::newRow("all zero") << image({}) << 400 << 0 << Bytes{0, 0, 0, 0};
        // Word 5 starts at byte 10; its low byte 0x0A is stored as 0D 0A, which makes 400 + 1
        // bytes.
        QTest::newRow("word 5 = 0x000A") << image({{5, 0x000A}}) << 401 << 10 << Bytes{0x0D, 0x0A, 0x00};
        QTest::newRow("word 7 = 0x0D0A") << image({{7, 0x0D0A}}) << 401 << 14 << Bytes{0x0D, 0x0A, 0x0D, 0x00};
        // The low byte 0x0D is data, then the high byte 0x0A brings its own 0x0D, so two 0x0D
        // stand in a row.
        QTest::newRow("word 0 = 0x0A0D") << image({{0, 0x0A0D}}) << 401 << 0 << Bytes{0x0D, 0x0D, 0x0A, 0x00};
        QTest::newRow("low first") << image({{199, 0x1234}}) << 400 << 398 << Bytes{0x34, 0x12};
        QTest::newRow("every byte 0x0A") << image({}, 0x0A0A) << 800 << 0 << Bytes{0x0D, 0x0A, 0x0D, 0x0A, 0x0D};
        QTest::newRow("every byte 0x0D") << image({}, 0x0D0D) << 400 << 396 << Bytes{0x0D, 0x0D, 0x0D, 0x0D};
    }
    void layout() {
        QFETCH(Words, words);
        QFETCH(int, size);
        QFETCH(int, at);
        QFETCH(Bytes, stored);
        const QString file = path("layout.vdcfg");
        QVERIFY(WriteParamFile(file.toStdString(), words.data()).ok);
        Bytes onDisk = fileBytes(file);
        QCOMPARE(static_cast<int>(onDisk.size()), size);
        QCOMPARE(onDisk, EncodeParamFile(words.data()));
        QCOMPARE(slice(onDisk, static_cast<std::size_t>(at), stored.size()), stored);

        // No row holds 0x5555, so a word the reader failed to fill would show.
        Words back(kParamCount, 0x5555);
        ParamFileResult r = ReadParamFile(file.toStdString(), back.data());
        QVERIFY(r.ok);
        QCOMPARE(r.words, kParamCount);
        QCOMPARE(back, words);
    }

    // Stored bytes that no save produces: a size the CR/LF pairs do not
    // account for, or a lone 0x0A, is no parameter file and changes nothing;
    // a lone 0x0D is a data byte like any other.
    void reading_data() {
        QTest::addColumn<Bytes>("stored");
        QTest::addColumn<QString>("refusal");  // empty: read
        QTest::addColumn<Words>("expected");   // starting from all 0xEEEE
        const Words untouched = image({}, 0xEEEE);
        QTest::newRow("empty file") << Bytes{} << "0 bytes, where a parameter file holds 400 bytes" << untouched;
        QTest::newRow("short: three words") << Bytes{1, 0, 2, 0, 3, 0} << "6 bytes" << untouched;
        QTest::newRow("odd byte left over") << Bytes{1, 0, 0x22} << "3 bytes" << untouched;
        QTest::newRow("long: 500 bytes") << Bytes(500, 0x11) << "500 bytes" << untouched;
        Bytes loneCr(400, 0);
        loneCr[0] = 0x0D;
        loneCr[1] = 0x41;
        loneCr[2] = 0x0D;
        loneCr[3] = 0x0D;
        QTest::newRow("lone CR kept") << loneCr << QString() << image({{0, 0x410D}, {1, 0x0D0D}}, 0);
        // With no 0x0A after it the final 0x0D stays one data byte, which leaves 401 where 400 are
        // needed.
        Bytes crAtEnd(401, 0);
        crAtEnd[400] = 0x0D;
        QTest::newRow("CR at the end") << crAtEnd << "401 bytes" << untouched;
        Bytes lf(400, 0);
        lf[7] = 0x0A;
        QTest::newRow("LF without CR") << lf << "a 0x0A without a 0x0D before it at byte 7" << untouched;
        // The first 0x0D is data and the second pairs with the 0x0A: 401 stored bytes become 400,
        // and word 0 is 0x0A0D.
        Bytes crcrlf(401, 0);
        crcrlf[0] = 0x0D;
        crcrlf[1] = 0x0D;
        crcrlf[2] = 0x0A;
        QTest::newRow("CR CR LF") << crcrlf << QString() << image({{0, 0x0A0D}}, 0);
        // 400 pairs shrink to 400 bytes, and two more make 402; the refusal names the stored size,
        // 802.
        Bytes pairs;
        for (int k = 0; k < 400; ++k)
            pairs.insert(pairs.end(), {0x0D, 0x0A});
        pairs.insert(pairs.end(), {0x77, 0x77});
        QTest::newRow("long after translation") << pairs << "802 bytes" << untouched;
    }
    void reading() {
        QFETCH(Bytes, stored);
        QFETCH(QString, refusal);
        QFETCH(Words, expected);
        const QString file = path("read.vdcfg");
        putFile(file, stored);
        Words words(kParamCount, 0xEEEE);
        ParamFileResult r = ReadParamFile(file.toStdString(), words.data());
        QCOMPARE(r.ok, refusal.isEmpty());
        if (r.ok) {
            QCOMPARE(r.words, kParamCount);
        } else {
            const QString said = QString::fromStdString(r.error);
            QVERIFY2(said.startsWith(file + " is not a parameter file: "), qPrintable(said));
            QVERIFY2(said.contains(refusal), qPrintable(said));
        }
        // Runs for refusals too: the words must then still be 0xEEEE throughout, so the reader may
        // store only after the whole file has passed.
        QCOMPARE(words, expected);
    }

    void unreadableChangesNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("no file chosen") << QString();
        QTest::newRow("file gone") << path("missing.vdcfg");
        QTest::newRow("a folder") << dir.path();
    }
    void unreadableChangesNothing() {
        QFETCH(QString, file);
        Words words(kParamCount, 0xEEEE);
        ParamFileResult r = ReadParamFile(file.toStdString(), words.data());
        QVERIFY(!r.ok);
        QCOMPARE(words, image({}, 0xEEEE));
    }

    // A save that fails half-way (here: the file-size limit, which holds for
    // root as well) leaves the old file as it was and no temporary behind.
    void failedSaveKeepsOldFile() {
        QVERIFY(QDir(dir.path()).mkpath("keep"));
        const QString file = path("keep/keep.vdcfg");
        Words old = image({{0, 0x0102}, {199, 0xBEEF}});
        QVERIFY(WriteParamFile(file.toStdString(), old.data()).ok);
        const Bytes before = fileBytes(file);

        Words fresh = image({}, 0x0A0A);  // 800 bytes on disk
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ would by default end the process; when it is ignored, the oversized write
        // returns an error instead.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again. 100 bytes lies far below the
        // 800 to be saved.
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        ParamFileResult r = WriteParamFile(file.toStdString(), fresh.data());
        // Limit and handler are put back before the result is checked, because a failing QVERIFY
        // returns at once and would leave later tests under the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!r.ok);
        QVERIFY(!r.error.empty());
        QCOMPARE(fileBytes(file), before);
        // QDir::Hidden makes names with a leading dot count too.
        QCOMPARE(QDir(path("keep")).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.vdcfg"});
    }

    void saveIntoMissingFolderFails() {
        const QString file = path("no/such/folder/set.vdcfg");
        Words words = image({});
        ParamFileResult r = WriteParamFile(file.toStdString(), words.data());
        QVERIFY(!r.ok);
        QVERIFY(QString::fromStdString(r.error).contains("set.vdcfg"));
        QVERIFY(!QFile::exists(file));
    }

    void saveReplacesWholeFile() {
        const QString file = path("replace.vdcfg");
        Words longer = image({}, 0x0A0A);
        QVERIFY(WriteParamFile(file.toStdString(), longer.data()).ok);
        Words shorter = image({{3, 7}});
        QVERIFY(WriteParamFile(file.toStdString(), shorter.data()).ok);
        // 400 means that nothing is left of the 800-byte file before it.
        QCOMPARE(fileBytes(file).size(), std::size_t{400});
    }
};

QTEST_GUILESS_MAIN(ParamFileTest)
#include "test_param_file.moc"
