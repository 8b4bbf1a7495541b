// The settings file reader and writer, and the language rules, without windows.

#include "core/settings/IniFile.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using namespace dravolt;

namespace {
// Opened in binary mode so the bytes come back as stored, which lets the tests compare CR LF line
// ends exactly. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the text is on file before the caller reads it back.
void writeAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches its columns by name.
class SettingsFile : public QObject {
    Q_OBJECT
private slots:
    void integers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "38400" << true << 38400;
        QTest::newRow("blanks around") << "  7 " << true << 7;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("word") << "fast" << false << 0;
        QTest::newRow("trailing junk") << "12abc" << false << 0;
        QTest::newRow("hex") << "0x10" << false << 0;
        // This is 2^32, one past what 32 bits hold. Cut to 32 bits it would become 0, so the row
        // shows that overflow is reported as no value and not wrapped.
        QTest::newRow("too big") << "4294967296" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
    }
    void integers() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        auto parsed = parseIniInt(text.toStdString());
        QCOMPARE(parsed.has_value(), valid);
        // For the invalid rows the 0 in the value column is only a filler. The optional is empty
        // there and must not be dereferenced.
        if (valid)
            QCOMPARE(*parsed, value);
    }

    // Sections and keys in file order, exact names, untouched lines byte for
    // byte, CR LF on output, new keys beside their section's others.
    // Every [ComPort] key of the table is read by its one spelling into its
    // own field, and nothing else is filled.
    void comKeysRead_data() {
        QTest::addColumn<int>("key");
        for (ComKey key : {ComKey::ComNum, ComKey::ComBaud, ComKey::ComStopBit, ComKey::ComCheck, ComKey::ComTimeOut,
                           ComKey::ComEcho, ComKey::ComRetries, ComKey::ComNet})
            QTest::newRow(comKeyName(key)) << int(key);
    }
    void comKeysRead() {
        QFETCH(int, key);
        const ComKey k = ComKey(key);
        IniFile ini;
        // The file text holds just the one key under test, so a value turning up in another field
        // can only come from a mixed-up key.
        ini.parse(std::string("[") + kComPortSection + "]\r\n" + comKeyName(k) + " = 3\r\n");
        // Both callbacks are inert: one returns a default language, the other drops what it is
        // given. The result under test therefore comes from the parsed text.
        const LoadedSettings loaded = walkSettings(
            ini, [] { return InstallLanguage{}; }, [](int, const std::string&) {});
        const ComPortSettings& c = loaded.com;
        // The order here must follow the ComKey enumerators, since the loop below compares the
        // array index with the key's number. A new integer key needs its place here and a larger
        // loop bound.
        const std::optional<int> fields[] = {c.ComNum,     c.ComBaud, c.ComStopBit, c.ComCheck,
                                             c.ComTimeOut, c.ComEcho, c.ComRetries};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(fields[i], i == key ? std::optional<int>(3) : std::nullopt);
        // ComNet is kept as text, so it is checked apart from the integer fields and expects "3"
        // as a string.
        QCOMPARE(c.ComNet, k == ComKey::ComNet ? std::optional<std::string>("3") : std::nullopt);
    }

    void keepsOrderAndUnknownLines() {
        // The input uses bare LF, odd spacing, a foreign section and a lower-case key on purpose.
        // The output must change the line ends but keep the rest of each untouched line.
        const std::string text =
            "; made by hand\n"
            "[Vendor]\n"
            "Color=Blue  \n"
            "\n"
            "[ComPort]\n"
            "ComBaud=19200\n"
            "comnum = 9\n"
            "# a note\n"
            "[Language]\n"
            "Lang = 1033\n";
        IniFile ini;
        ini.parse(text);
        QCOMPARE(ini.sectionCount(), std::size_t(3));
        QCOMPARE(ini.sectionName(0), std::string("Vendor"));
        QCOMPARE(ini.sectionName(1), std::string("ComPort"));
        // The note line in the section is not counted as a key, and "comnum" keeps its own
        // spelling.
        QCOMPARE(ini.keyNames(1), (std::vector<std::string>{"ComBaud", "comnum"}));
        QCOMPARE(ini.intValue("ComPort", "ComBaud"), std::optional<int>(19200));
        QVERIFY(!ini.intValue("ComPort", "ComNum"));  // names are compared exactly
        // The value is read without its trailing blanks, although the line itself keeps them when
        // written out below.
        QCOMPARE(ini.value(0, "Color"), std::optional<std::string>("Blue"));

        ini.putInt("ComPort", "ComNum", 3);     // new key: after the section's last key
        ini.putUInt("Language", "Lang", 2052);  // existing key: its line replaced
        ini.putInt("Extra", "Value", -1);       // new section: at the end
        // ComNum lands directly after "comnum = 9" and before the note, because the last key marks
        // the place, not the end of the section. The new section is set off by an empty line.
        QCOMPARE(ini.text(), std::string("; made by hand\r\n"
                                         "[Vendor]\r\n"
                                         "Color=Blue  \r\n"
                                         "\r\n"
                                         "[ComPort]\r\n"
                                         "ComBaud=19200\r\n"
                                         "comnum = 9\r\n"
                                         "ComNum = 3\r\n"
                                         "# a note\r\n"
                                         "[Language]\r\n"
                                         "Lang = 2052\r\n"
                                         "\r\n"
                                         "[Extra]\r\n"
                                         "Value = -1\r\n"));
    }

    void readsAndWritesFiles() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("Dravoltconfig.ini").toStdString();
        IniFile missing;
        QCOMPARE(missing.readFromFile(path), IniFile::ReadResult::Missing);

        writeAll(path, "[ComPort]\r\nComNum = 4\r\n");
        IniFile ini;
        QCOMPARE(ini.readFromFile(path), IniFile::ReadResult::Ok);
        ini.putInt("ComPort", "ComNum", 5);
        QVERIFY(ini.writeToFile(path));
        QCOMPARE(readAll(path), std::string("[ComPort]\r\nComNum = 5\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Dravoltconfig.ini"});  // no temporary left

        // A damaged file: the whole lines before the NUL byte are kept.
        writeAll(path, std::string("[ComPort]\r\nComNum = 4\r\nCom\0\0\0\0\r\n[Language]\r\nLang = 1033\r\n", 57));
        // The explicit length of 57 above covers the whole literal, NUL bytes included. Without it
        // the string would end at the first NUL and the damage would never reach the file.
        IniFile damaged;
        QCOMPARE(damaged.readFromFile(path), IniFile::ReadResult::Failed);
        // The broken "Com" line is dropped, and so is the well-formed [Language] section behind
        // it: reading stops at the damage. The text kept remains usable even though the result is
        // Failed.
        QCOMPARE(damaged.text(), std::string("[ComPort]\r\nComNum = 4\r\n"));

        IniFile unreadable;  // a folder of that name exists but cannot be read as a file
        const std::string folder = dir.filePath("folder.ini").toStdString();
        QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
        QCOMPARE(unreadable.readFromFile(folder), IniFile::ReadResult::Failed);
    }

    // A write that fails half-way (here: the file size limit, as on a full
    // disk) leaves the old file as it was and no temporary behind.
    void failedWriteKeepsOldFile() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("Dravoltconfig.ini").toStdString();
        const std::string old = "[ComPort]\r\nComNum = 4\r\n";
        writeAll(path, old);

        IniFile ini;
        QCOMPARE(ini.readFromFile(path), IniFile::ReadResult::Ok);
        // The 50 keys add 580 bytes to the 23 already there, far beyond the 64-byte limit set
        // below, so the write is sure to hit it.
        for (int i = 0; i < 50; ++i)
            ini.putInt("ComPort", "Key" + std::to_string(i), i);

        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with an
        // error that writeToFile can report.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked later, because a failing QVERIFY returns at once and
        // would leave the tiny limit in force for the tests that follow.
        const bool written = ini.writeToFile(path);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Dravoltconfig.ini"});
    }

    // A code of 0 means no language was recognised. The encoding after the dot does not matter,
    // but the territory does: zh_CN, zh_TW and zh_HK differ, and "zh" alone gives 0.
    void locales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("code");
        QTest::newRow("en_US") << "en_US.UTF-8" << 1033;
        QTest::newRow("en_GB") << "en_GB" << 1033;
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << 2052;
        QTest::newRow("zh_TW") << "zh_TW.Big5" << 1028;
        QTest::newRow("zh_HK") << "zh_HK.UTF-8" << 3076;
        QTest::newRow("de_DE") << "de_DE.UTF-8" << 0;
        QTest::newRow("C") << "C" << 0;
        QTest::newRow("zh alone") << "zh" << 0;
    }
    void locales() {
        QFETCH(QString, locale);
        QFETCH(int, code);
        QCOMPARE(languageIdFromLocale(locale.toStdString()), code);
    }

    // The text is four hex digits in either case, so "0409" is 0x0409 = 1033. "04" would be a
    // valid number but is too short, and "04G9" is refused whole instead of being read up to the
    // G.
    void registryForm() {
        QCOMPARE(languageIdFromHex("0409"), 1033);
        QCOMPARE(languageIdFromHex("0804"), 2052);
        QCOMPARE(languageIdFromHex("0C04"), 3076);
        QCOMPARE(languageIdFromHex("0c04"), 3076);
        QCOMPARE(languageIdFromHex("04"), 0);
        QCOMPARE(languageIdFromHex("04G9"), 0);
    }

    // The locale variables in their order of precedence; none set is unreadable.
    void installationLanguageFromEnvironment() {
        // The process environment is shared with the other tests, so the values are saved before
        // they are changed.
        const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
        // LC_ALL is set but empty here and must be passed over, so LC_MESSAGES decides, ahead of
        // LANG.
        qputenv("LC_ALL", "");
        qputenv("LC_MESSAGES", "zh_TW.UTF-8");
        qputenv("LANG", "en_US.UTF-8");
        QCOMPARE(installationLanguage().code, 1028);
        qputenv("LC_ALL", "zh_CN.UTF-8");
        QCOMPARE(installationLanguage().code, 2052);
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qunsetenv("LANG");
        InstallLanguage none = installationLanguage();
        QCOMPARE(none.code, 0);
        QVERIFY(!none.error.empty());
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            // qgetenv gives a null array for an unset variable and an empty one for a variable set
            // to nothing. Testing for null keeps the two apart: the former stays unset, the latter
            // is put back empty.
            if (!saved[i].isNull())
                qputenv(names[i], saved[i]);
        }
    }
};

// The guiless main creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(SettingsFile)
#include "test_settings_file.moc"
