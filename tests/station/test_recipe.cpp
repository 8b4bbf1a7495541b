// The station's recipe: every key read and checked, each bad recipe refused
// with one line naming its line, and word 94 shown as the status bar shows it.

#include "core/params/ParamFile.h"
#include "core/station/Recipe.h"
#include "tests/support/ImageFill.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;
using namespace dravolt::station;

namespace {
// The stored bytes of a parameter file that holds the map's start values.
QByteArray startSet() {
    const ParamWords words = paramStartWords();
    const std::vector<uint8_t> stored = EncodeParamFile(words.data());
    return QByteArray(reinterpret_cast<const char*>(stored.data()), static_cast<qsizetype>(stored.size()));
}
}  // namespace

class RecipeTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text);
        return file.fileName();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("fw"));
        QVERIFY(!write("fw/drive-1.04.hex", ":00000001FF\r\n").isEmpty());
        QVERIFY(!write("fw/drive.ehex", "x").isEmpty());
        QVERIFY(!write("customer.vdcfg", startSet()).isEmpty());
        QVERIFY(!write("empty.vdcfg", QByteArray()).isEmpty());
        QVERIFY(!write("firmware.vdcfg", ":00000001FF\r\n").isEmpty());
        ParamWords wrong = paramStartWords();
        wrong[26] = 101;  // "Idle current" is 1 to 100 %
        const std::vector<uint8_t> stored = EncodeParamFile(wrong.data());
        QVERIFY(!write("wrong.vdcfg",
                       QByteArray(reinterpret_cast<const char*>(stored.data()), static_cast<qsizetype>(stored.size())))
                     .isEmpty());
        QVERIFY(!write("loader.hex", "x").isEmpty());
    }

    void versionAsTheStatusBarShowsIt_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.04") << 104 << "1.04";
        QTest::newRow("1.1") << 110 << "1.1";
        QTest::newRow("whole") << 100 << "1";
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("hundredth") << 1 << "0.01";
        QTest::newRow("largest") << 65535 << "655.35";
    }
    void versionAsTheStatusBarShowsIt() {
        QFETCH(int, word);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(versionText(static_cast<uint16_t>(word))), text);
        // The status bar's own form (QString::number of word x 0.01) is the same text.
        QCOMPARE(QString::number(word * 0.01), text);
        int parsed = -1;
        QVERIFY(parseVersion(text.toStdString(), parsed));
        QCOMPARE(parsed, word);
    }

    void versionsRefused_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", "1.", ".5", "1.004", "655.36", "1,04", "v1.04", "-1", "1.0a", "1000"})
            QTest::newRow(text) << text;
    }
    void versionsRefused() {
        QFETCH(QString, text);
        int word = -1;
        QVERIFY(!parseVersion(text.toStdString(), word));
        QCOMPARE(word, -1);
    }

    void everyKeyRead() {
        const QString path = write("full.ini",
                                   "\xEF\xBB\xBF; the line's recipe\r\n"
                                   "[firmware]\r\n"
                                   "file = fw/drive-1.04.hex\r\n"
                                   "kind = hex\r\n"
                                   "boot-baud = 115200\r\n"
                                   "loader = loader.hex\r\n"
                                   "\r\n"
                                   "[drive]\r\n"
                                   "version = 1.04\r\n"
                                   "driver-id = 0x5D\r\n"
                                   "[parameters]\r\n"
                                   "file = customer.vdcfg\r\n"
                                   "save-eeprom = yes\r\n"
                                   "[motion]\r\n"
                                   "# a short run\r\n"
                                   "jog-speed = 300\r\n"
                                   "seconds = 1.5\r\n"
                                   "speed-tolerance = 5\r\n"
                                   "pulse-tolerance = 20\r\n"
                                   "bus-voltage-min = 22.5\r\n"
                                   "bus-voltage-max = 26\r\n"
                                   "no-alarm = no\r\n");
        Recipe recipe;
        std::string error;
        QVERIFY2(readRecipe(path.toStdString(), recipe, error), error.c_str());
        const QString folder = QDir::cleanPath(dir.path());
        QCOMPARE(QString::fromStdString(recipe.firmwarePath), folder + "/fw/drive-1.04.hex");
        QCOMPARE(recipe.kind, bsl::FirmwareKind::Hex);
        QCOMPARE(recipe.bootBaud, 115200);
        QCOMPARE(QString::fromStdString(recipe.loaderPath), folder + "/loader.hex");
        QVERIFY(recipe.keyFile.empty());
        QCOMPARE(recipe.version, 104);
        QCOMPARE(recipe.driverId, 0x5D);
        QCOMPARE(QString::fromStdString(recipe.paramPath), folder + "/customer.vdcfg");
        QVERIFY(recipe.saveEeprom);
        QVERIFY(recipe.motion.enabled);
        QCOMPARE(recipe.motion.jogSpeed, 300);
        QCOMPARE(recipe.motion.seconds, 1.5);
        QCOMPARE(recipe.motion.speedTolerance, 5);
        QCOMPARE(recipe.motion.pulseTolerance, 20L);
        QCOMPARE(recipe.motion.busVoltageMin, 22.5);
        QCOMPARE(recipe.motion.busVoltageMax, 26.0);
        QVERIFY(!recipe.motion.noAlarm);
        // The records name the recipe and hash its bytes as read, the
        // byte-order mark and line ends included.
        QCOMPARE(recipe.name, std::string("full.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromStdString(recipe.sha256),
                 QString(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }

    // The example shipped in resources/ reads as it says, once its files are there.
    void exampleRecipe() {
        QTemporaryDir line;
        QVERIFY(QDir(line.path()).mkpath("firmware"));
        QVERIFY(QFile::copy(DRAVOLT_EXAMPLE_RECIPE, line.filePath("station-recipe.ini")));
        for (const char* name : {"firmware/drive-1.04.hex", "customer.vdcfg"}) {
            QFile file(line.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (QByteArray(name).endsWith(".vdcfg"))
                file.write(startSet());
        }
        Recipe recipe;
        std::string error;
        QVERIFY2(readRecipe(line.filePath("station-recipe.ini").toStdString(), recipe, error), error.c_str());
        QCOMPARE(recipe.version, 104);
        QCOMPARE(recipe.driverId, 1);
        QCOMPARE(recipe.bootBaud, 115200);
        QVERIFY(recipe.saveEeprom);
        QVERIFY(recipe.motion.enabled);
        QCOMPARE(recipe.motion.jogSpeed, 300);
        QCOMPARE(QString::fromStdString(recipe.paramPath), QDir::cleanPath(line.filePath("customer.vdcfg")));
    }

    // Without [firmware] there is no flash, without [parameters] no download;
    // an EHEX name is EHEX without a kind.
    void sectionsLeftOut() {
        Recipe recipe;
        std::string error;
        QVERIFY2(readRecipe(write("drive-only.ini", "[drive]\nversion = 1.1\n").toStdString(), recipe, error),
                 error.c_str());
        QVERIFY(recipe.firmwarePath.empty());
        QVERIFY(recipe.paramPath.empty());
        QVERIFY(!recipe.saveEeprom);
        QVERIFY(!recipe.motion.enabled);
        QCOMPARE(recipe.version, 110);
        QCOMPARE(recipe.driverId, -1);
        QVERIFY2(readRecipe(write("ehex.ini", "[firmware]\nfile = fw/drive.ehex\n[drive]\nversion = 2\n").toStdString(),
                            recipe, error),
                 error.c_str());
        QCOMPARE(recipe.kind, bsl::FirmwareKind::Ehex);
    }

    void badRecipes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("complaint");
        const QByteArray drive = "[drive]\nversion = 1.04\n";
        QTest::newRow("unknown key") << drive + "driver-ver = 3\n" << 3 << "unknown key driver-ver in [drive]";
        QTest::newRow("unknown section") << QByteArray("[drive]\nversion = 1\n\n[power]\nvolts = 24\n") << 4
                                         << "unknown section [power]";
        QTest::newRow("missing firmware") << "[firmware]\nfile = fw/nothing.hex\n" + drive << 2 << "no such file: ";
        QTest::newRow("missing parameters") << drive + "[parameters]\nfile = nothing.vdcfg\n" << 4 << "no such file: ";
        QTest::newRow("bad baud") << "[firmware]\nfile = fw/drive-1.04.hex\nboot-baud = fast\n" + drive << 3
                                  << "boot-baud needs a whole number 1..10000000, not \"fast\"";
        QTest::newRow("bad version") << QByteArray("[drive]\nversion = 1.040\n") << 2 << "version is word 94";
        QTest::newRow("bad id") << drive + "driver-id = 70000\n" << 3 << "driver-id needs a whole number 0..65535";
        QTest::newRow("bad yes") << drive + "[parameters]\nfile = customer.vdcfg\nsave-eeprom = true\n"
                                 << 5 << "save-eeprom is yes or no, not \"true\"";
        QTest::newRow("bad kind") << "[firmware]\nfile = fw/drive-1.04.hex\nkind = bin\n" + drive << 3
                                  << "kind is hex or ehex";
        QTest::newRow("kind against name")
            << "[firmware]\nfile = fw/drive-1.04.hex\nkind = ehex\n" + drive << 2 << "does not fit the kind ehex";
        QTest::newRow("flash without version")
            << QByteArray("[firmware]\nfile = fw/drive-1.04.hex\n") << 1 << "[firmware] needs the version";
        QTest::newRow("key twice") << drive + "version = 1.05\n" << 3 << "key version given twice";
        QTest::newRow("section twice") << drive + "[drive]\n" << 3 << "section [drive] given twice";
        QTest::newRow("line outside") << "version = 1.04\n" + drive << 1 << "a line outside a section";
        QTest::newRow("stray line") << drive + "just words\n" << 3 << "neither a section";
        QTest::newRow("seconds decimal comma") << drive + "[motion]\njog-speed = 100\nseconds = 1,5\n"
                                               << 5 << "seconds needs a number 0.1..600";
        // Not a number passes every range check: a bus voltage of nan is never
        // outside, a jog of nan seconds never ends.
        const QByteArray motion = drive + "[motion]\njog-speed = 100\n";
        QTest::newRow("seconds nan") << motion + "seconds = nan\n"
                                     << 5 << "seconds needs a number 0.1..600, not \"nan\"";
        QTest::newRow("seconds inf") << motion + "seconds = inf\n" << 5 << "seconds needs a number 0.1..600";
        QTest::newRow("seconds infinity") << motion + "seconds = INFINITY\n" << 5 << "seconds needs a number";
        QTest::newRow("seconds exponent") << motion + "seconds = 1e1\n" << 5 << "seconds needs a number";
        QTest::newRow("seconds point alone") << motion + "seconds = .\n" << 5 << "seconds needs a number";
        QTest::newRow("voltage nan") << motion + "bus-voltage-min = nan\n"
                                     << 5 << "bus-voltage-min needs a number 0..655.35, not \"nan\"";
        QTest::newRow("voltage negative nan") << motion + "bus-voltage-max = -nan\n"
                                              << 5 << "bus-voltage-max needs a number 0..655.35";
        QTest::newRow("voltage inf") << motion + "bus-voltage-max = inf\n" << 5 << "bus-voltage-max needs a number";
        QTest::newRow("negative tolerance") << drive + "[motion]\nspeed-tolerance = -1\n"
                                            << 4 << "speed-tolerance needs a whole number 0..3000";
        QTest::newRow("motion incomplete") << drive + "[motion]\njog-speed = 100\nseconds = 1\n"
                                           << 3 << "[motion] needs speed-tolerance";
        QTest::newRow("voltages crossed")
            << drive +
                   "[motion]\njog-speed = 100\nseconds = 1\nspeed-tolerance = 1\npulse-tolerance = 1\n"
                   "bus-voltage-min = 26\nbus-voltage-max = 22\n"
            << 9 << "bus-voltage-max is below bus-voltage-min";
        QTest::newRow("empty parameter file") << drive + "[parameters]\nfile = empty.vdcfg\n"
                                              << 4 << "empty.vdcfg is not a parameter file: 0 bytes";
        QTest::newRow("a HEX file as parameters") << drive + "[parameters]\nfile = firmware.vdcfg\n"
                                                  << 4 << "firmware.vdcfg is not a parameter file: 13 bytes";
        QTest::newRow("a parameter out of range")
            << drive + "[parameters]\nfile = wrong.vdcfg\n"
            << 4 << "wrong.vdcfg holds values outside their ranges: register 26 Idle current = 101, allowed 1 to 100";
        QTest::newRow("parameters without file") << drive + "[parameters]\nsave-eeprom = yes\n"
                                                 << 3 << "[parameters] needs a file";
        QTest::newRow("nothing to do") << QByteArray("; empty\n") << 0 << "the recipe has no step";
    }
    void badRecipes() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, complaint);
        const QString path = write("bad.ini", text);
        Recipe recipe;
        std::string error;
        QVERIFY(!readRecipe(path.toStdString(), recipe, error));
        const QString said = QString::fromStdString(error);
        QVERIFY2(said.startsWith(path + ":" + QString::number(line) + ": "), qPrintable(said));
        QVERIFY2(said.contains(complaint), qPrintable(said));
        QVERIFY(!said.contains('\n'));
    }

    void missingRecipe() {
        Recipe recipe;
        std::string error;
        const std::string path = dir.filePath("none.ini").toStdString();
        QVERIFY(!readRecipe(path, recipe, error));
        QCOMPARE(QString::fromStdString(error), QString::fromStdString(path + ":0: no such recipe file"));
    }
};

QTEST_GUILESS_MAIN(RecipeTest)
#include "test_recipe.moc"
