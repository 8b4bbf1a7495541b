// One language at a time. Every window of the configurator's window table,
// its main window, Relodex and its progress window are started in English
// and in Chinese, and every text a user reads on them is judged:
//  - English: no CJK character anywhere.
//  - Chinese: a text without a CJK character is one of names, units,
//    numbers and port names only: each of its words of ASCII letters is
//    one of kNames (the protocol, file kinds, the programs, the title's
//    words) or a unit.
// The language menu's two items name their languages in themselves.
// The command line is judged the same way on what it prints for a table of
// commands that fail or succeed, with LANG as a user sets it; there a line
// may also hold what a user types (commands, options, their arguments in
// capitals), paths and ports, and the verdict's words that scripts read.

#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "core/text/ChineseLines.h"
#include "core/text/OptionTable.h"
#include "core/text/Translated.h"
#include "gui/WindowLanguage.h"
#include "tests/support/CliRun.h"
#include "tests/support/FreePort.h"
#include "tests/support/SimProcess.h"
#include "updater/app/ProgressWindow.h"
#include "updater/app/Relodex.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace dravolt;

namespace {

// Words of ASCII letters a Chinese text may hold without a CJK character:
// names of things (protocols, file kinds, programs, signals) and units.
// clang-format off
const QStringList kNames{
    "Modbus", "ModBus", "RTU", "TCP", "RFC", "CRC", "HEX", "EHEX", "hex", "ehex", "CSV", "TX", "RX",  // protocols, files
    "Relodex", "Dravolt", "Configurator", "VELDARO", "Build", "Ver",  // the programs and the title
    "IN", "OUT", "COM", "ID", "key", "DRAVOLT", "EHEX_KEY_FILE",      // signals, ports, variables
    "dev", "tty", "ttyUSB", "ttyS", "pts", "USB", "tcp", "HOST", "PORT",  // port names
    "ms", "s", "rpm", "rps", "r", "min", "Hz", "mA", "V", "A"};       // units
// clang-format on
// The language menu names each language in itself, in both runs.
const QStringList kLanguageNames{"English", "中文"};

bool hasCjk(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return cjk.match(text).hasMatch();
}

// The words of `text` that a Chinese run must not show: ASCII words outside kNames.
QStringList untranslatedWords(const QString& text) {
    if (hasCjk(text))
        return {};
    static const QRegularExpression word(QStringLiteral("[A-Za-z_]+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kNames.contains(w))
            words << w;
    }
    return words;
}

// Every text a user reads on `window`: titles, labels, buttons, group boxes,
// tabs, list entries, table headings, placeholders, menus and tool tips.
QStringList textsOf(QWidget* window) {
    QStringList texts{window->windowTitle(), window->toolTip()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(w))
            texts << group->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* box = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        if (auto* table = qobject_cast<QTableWidget*>(w))
            for (int c = 0; c < table->columnCount(); ++c)
                if (auto* item = table->horizontalHeaderItem(c))
                    texts << item->text();
    }
    for (QAction* action : window->findChildren<QAction*>())
        texts << action->text() << action->toolTip();
    for (QMenu* menu : window->findChildren<QMenu*>())
        texts << menu->title();
    texts.removeAll(QString());
    return texts;
}

// The faults of one screen in one language, one line each.
QStringList faults(const QString& screen, const QStringList& texts, Language language) {
    QStringList found;
    for (const QString& text : texts) {
        if (kLanguageNames.contains(text))
            continue;
        if (language == Language::English && hasCjk(text))
            found << screen + ": " + text;
        if (language == Language::Chinese && !untranslatedWords(text).isEmpty())
            found << screen + ": " + text + "  [" + untranslatedWords(text).join(' ') + "]";
    }
    return found;
}

// What a command line's line may hold untranslated in a Chinese run: the
// commands and the values of their options as a user types them, and the
// words of the verdict lines that scripts read.
// clang-format off
const QStringList kCommandWords{
    "dravolt", "read", "write", "status", "profile", "params", "get", "put", "show", "diff", "save", "eeprom",
    "restore", "defaults", "flash", "scan", "encrypt", "station", "ports", "records",
    "text", "json", "table", "csv", "per",
    "ok", "failed", "PASS", "FAIL"};
// clang-format on

// The words of a command line's `line` that a Chinese run must not show.
QStringList untranslatedCliWords(const QString& line) {
    if (hasCjk(line))
        return {};
    // Options, paths, file names and ports, and the arguments named in capitals.
    static const QRegularExpression typed(
        QStringLiteral("(?<!\\w)--?[A-Za-z][\\w-]*|\\S*(/|[:.](?=\\S))\\S*|\\b[A-Z][A-Z0-9_]*\\b"));
    QStringList words = untranslatedWords(QString(line).replace(typed, QStringLiteral(" ")));
    words.removeIf([](const QString& w) { return kCommandWords.contains(w); });
    return words;
}

// The faults of a command line's output in `language`, one line each.
QStringList cliFaults(const QString& output, Language language) {
    QStringList found;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        if (language == Language::English && hasCjk(line))
            found << line;
        if (language == Language::Chinese && !untranslatedCliWords(line).isEmpty())
            found << line + "  [" + untranslatedCliWords(line).join(' ') + "]";
    }
    return found;
}

// The environment of a run whose language LANG gives (nothing else names one).
QProcessEnvironment withLang(const QString& lang) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", lang);
    return env;
}

// A configurator in a folder of its own, with both language files and a
// settings file that chooses `language`.
struct ConfiguratorIn {
    QTemporaryDir dir;
    std::unique_ptr<Configurator> app;
    explicit ConfiguratorIn(Language language) {
        QFile::copy(QStringLiteral(DRAVOLT_LANGUAGE_FILE), dir.filePath("DravoltConfig_ENUS.lwl"));
        QFile::copy(QStringLiteral(DRAVOLT_CHINESE_FILE), dir.filePath(kChineseLanguageFile));
        QFile ini(dir.filePath("Dravoltconfig.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(language == Language::English ? "[Language]\r\nLang = 1033\r\n"
                                                    : "[Language]\r\nLang = 2052\r\n");
        ini.close();
        Configurator::Options options;
        options.workDir = dir.path();
        options.messagePopup = [](const QString&, const QString&) {};
        app = std::make_unique<Configurator>(options);
    }
    QStringList consoleLines() const { return app->mainWindow()->ui.console->toPlainText().split('\n'); }
};

}  // namespace

class Languages : public QObject {
    Q_OBJECT
private slots:
    void init() { setTextLanguage(Language::Documented); }
    void cleanup() { setTextLanguage(Language::Documented); }

    // A text with its number put in, in each language; before a face
    // chooses, the drive documentation's own words.
    void catalogue_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("erasing");
        QTest::addColumn<QString>("initialising");
        QTest::newRow("documented") << Language::Documented << "Erasing sector 3, This may take a few seconds..."
                                    << "初始化中...";
        QTest::newRow("English") << Language::English << "Erasing sector 3, This may take a few seconds..."
                                 << "Initialising...";
        QTest::newRow("Chinese") << Language::Chinese << "正在擦除扇区 3，可能需要几秒钟..."
                                 << "初始化中...";
    }
    void catalogue() {
        QFETCH(Language, language);
        QFETCH(QString, erasing);
        QFETCH(QString, initialising);
        setTextLanguage(language);
        QCOMPARE(QString::fromStdString(text(TextId::ErasingSector, {"3"})), erasing);
        QCOMPARE(QString::fromUtf8(text(TextId::Initialising)), initialising);
    }

    // A line of ours in Chinese: as a whole, each piece it carries in its
    // own language, a piece no pattern knows (a path, a number) as it is.
    // English runs print every line as given.
    void translatedLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("a whole line") << "no drive answered"
                                      << "没有驱动器应答";
        QTest::newRow("a path and the system's words") << "cannot read /tmp/a b.par: No such file or directory"
                                                       << "无法读取 /tmp/a b.par：没有那个文件或目录";
        QTest::newRow("a message in a message") << "dravolt: unknown option --x (see dravolt --help)"
                                                << "dravolt: 未知选项 --x（见 dravolt --help）";
        QTest::newRow("the verdict keeps its words")
            << "/dev/ttyUSB0 failed: cannot open the firmware file '/x.hex': there is no such file; check the file's "
               "name and folder"
            << "/dev/ttyUSB0 failed: 无法打开固件文件 '/x.hex'：没有这个文件；请检查文件名和所在的文件夹";
        QTest::newRow("pieces in another order")
            << "tcp:h:1: the name h was not looked up within 5 s (is a name server reachable?)."
            << "tcp:h:1：5 s 内未能解析主机名 h（域名服务器能访问吗？）。";
        QTest::newRow("a serial server's settings, listed")
            << "rfc2217:h:1: the server did not set the line as asked (it answers 9600 baud, not 115200, no data size, "
               "parity odd, not none, 2 stop bits, not 1, flow control hardware, not none, inbound flow control code "
               "17, not none)."
            << "rfc2217:h:1：串口服务器没有按要求设置线路（它的回答：9600 波特，而不是 115200；没有数据位；校验 "
               "odd，而不是 "
               "none；2 个停止位，而不是 1；流控 hardware，而不是 none；输入流控 code 17，而不是 none）。";
        QTest::newRow("a serial server's settings, one") << "7 data bits, not 8"
                                                         << "7 个数据位，而不是 8";
        QTest::newRow("a port's refused settings")
            << "Cannot configure /dev/ttyS0: the port does not take 7 data bits, even parity, 2 stop bits."
            << "无法设置 /dev/ttyS0：该端口不支持 7 个数据位、even 校验、2 个停止位。";
        QTest::newRow("a COM port's refused settings")
            << "Cannot configure COM3: 115200 baud, 8 data bits, parity 0, 1 stop bits: The parameter is incorrect."
            << "无法设置 COM3：115200 波特，8 个数据位，校验 0，1 个停止位：The parameter is incorrect。";
        QTest::newRow("a reply after the reply")
            << "[/dev/pts/3] Another reply followed the reply to this read: one of them answers a request from before "
               "this program opened the port, so neither is taken and the read is sent again"
            << "[/dev/pts/3] "
               "这次读取的应答之后又来了一个应答：其中一个应答的是本程序打开端口之前的请求，所以两个都不采用，"
               "重新发送这次读取";
        QTest::newRow("a line that may not have the rate")
            << "/dev/pts/3 failed: rfc2217:h:1: the server refuses the COM-port option (RFC 2217): the line keeps the "
               "server's settings. Not flashing at a baud rate the line may not have."
            << "/dev/pts/3 failed: rfc2217:h:1：串口服务器拒绝 COM 端口选项（RFC 2217）：线路保持服务器自己的设置。 "
               "线路可能不是要用的波特率，所以不烧写。";
        QTest::newRow("a raw-TCP boot baud")
            << "tcp:h:1: a raw-TCP serial server keeps its own baud rate, so the recipe's boot-baud 57600 cannot be "
               "set: flash through rfc2217:HOST:PORT, or leave boot-baud out of /r/a.ini"
            << "tcp:h:1：原始 TCP 串口服务器保持它自己的波特率，所以无法设置配方的 boot-baud 57600：请通过 "
               "rfc2217:HOST:PORT 烧写，或从 /r/a.ini 中去掉 boot-baud";
        QTest::newRow("a profile's input")
            << "dravolt: Deceleration must be greater than 0 (from 0.001 to 100000): zero or less gives no profile "
               "(see dravolt --help)"
            << "dravolt: 减速度必须大于 0（0.001 到 100000）：零或负值得不出运动曲线（见 dravolt --help）";
        QTest::newRow("the save's registers")
            << "unit 4: eeprom FAILED (0.8 s): after the save, 2 registers did not keep their values: 45 Kp wrote 1 "
               "read 0, 46 Ki wrote 7 read 3"
            << "第 4 台：eeprom 失败（0.8 s）：保存后，2 个寄存器没有保持它们的值：45 Kp 写入 1 读回 0；46 Ki 写入 7 "
               "读回 3";
        QTest::newRow("the save's alarm")
            << "the drive raised its \"EEPROM error\" alarm after the save: the set is not saved"
            << "保存后驱动器发出“EEPROM error”报警：参数没有保存";
        QTest::newRow("the jog's step")
            << "unit 4: motion FAILED (2.0 s): setting the jog speed: Modbus timeout; stopping the jog: Modbus timeout"
            << "第 4 台：motion 失败（2.0 s）：设置点动速度: Modbus timeout；停止点动: Modbus timeout";
        QTest::newRow("the jog's pulses") << "external pulses 900 against command pulses 1000: 100 apart, at most 10"
                                          << "外部脉冲 900，指令脉冲 1000：相差 100，最多允许 10";
        QTest::newRow("a records file's own words")
            << "/r/x.db: cannot open the records file: attempt to write a readonly database"
            << "/r/x.db: 无法打开记录文件：试图写入只读数据库";
        QTest::newRow("a database not reached")
            << "postgresql://u@127.0.0.1:1/x: the database is out of reach: connection to server at \"127.0.0.1\", "
               "port 1 failed: Connection refused Is the server running on that host and accepting TCP/IP "
               "connections?"
            << "postgresql://u@127.0.0.1:1/x: 无法连接数据库：连接服务器 \"127.0.0.1\"（端口 1）失败：连接被拒绝 "
               "服务器是否在那台主机上运行并接受 TCP/IP 连接？";
        QTest::newRow("a password refused")
            << "connection to server at \"::1\", port 5432 failed: FATAL: password authentication failed for user \"u\""
            << "连接服务器 \"::1\"（端口 5432）失败：致命错误：用户 \"u\" 的密码认证失败";
        QTest::newRow("a host not found")
            << "could not translate host name \"db.invalid\" to address: Name or service not known"
            << "无法把主机名 \"db.invalid\" 解析为地址：未知的名称或服务";
        QTest::newRow("a database's words not known")
            << "connection to server at \"127.0.0.1\", port 5432 failed: FATAL: sorry, too many clients already"
            << "连接服务器 \"127.0.0.1\"（端口 5432）失败：FATAL: sorry, too many clients already";
        QTest::newRow("values") << "94 104"
                                << "94 104";
        QTest::newRow("a message inside a word") << "Modbus timeouts"
                                                 << "Modbus timeouts";
    }
    void translatedLines() {
        QFETCH(QString, line);
        QFETCH(QString, chinese);
        QCOMPARE(QString::fromStdString(translated(line.toStdString(), Language::Chinese)), chinese);
        QCOMPARE(QString::fromStdString(translated(line.toStdString(), Language::English)), line);
    }

    // Every pattern has a literal and no two placeholders side by side, and
    // its Chinese has the same placeholders.
    void chineseLinesWellFormed() {
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        for (const LinePattern& pattern : chineseLines()) {
            const QString english = QString::fromUtf8(pattern.english);
            const QString chinese = QString::fromUtf8(pattern.chinese);
            QStringList inEnglish, inChinese;
            for (auto it = placeholder.globalMatch(english); it.hasNext();)
                inEnglish << it.next().captured();
            for (auto it = placeholder.globalMatch(chinese); it.hasNext();)
                inChinese << it.next().captured();
            QVERIFY2(!QString(english).remove(placeholder).isEmpty(), qPrintable(english));
            QVERIFY2(!QRegularExpression(QStringLiteral("%[1-9]%[1-9]")).match(english).hasMatch(),
                     qPrintable(english));
            inEnglish.sort();
            inChinese.sort();
            QVERIFY2(inEnglish == inChinese && inEnglish.removeDuplicates() == 0,
                     qPrintable(english + " / " + chinese));
        }
    }

    // Chinese help breaks between characters, never before its closing
    // punctuation, within the columns a terminal gives (two a character).
    void wrapChinese() {
        const std::string help =
            "让驱动器把参数保存到 EEPROM，然后读回；--watch 每 SECONDS 秒重复一次，直到一次读取失败。";
        constexpr std::size_t kIndent = 4, kColumns = 30;
        const QStringList lines = QString::fromStdString(wrapWords(help, kIndent, kColumns)).split('\n');
        QVERIFY2(lines.size() > 2, qPrintable(lines.join('\n')));
        QString joined;
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = i ? lines[i].mid(int(kIndent)) : lines[i];
            QVERIFY2(i == 0 || lines[i].startsWith(QString(kIndent, ' ')), qPrintable(lines[i]));
            int columns = int(kIndent);
            for (const QChar c : line)
                columns += hasCjk(c) ? 2 : 1;
            QVERIFY2(columns <= int(kColumns), qPrintable(lines[i]));
            QVERIFY2(!line.startsWith("，") && !line.startsWith("。") && !line.startsWith("；"), qPrintable(lines[i]));
            joined += line;
        }
        // Nothing lost but the blanks where a line broke.
        QCOMPARE(joined.remove(' '), QString::fromStdString(help).remove(' '));
    }

    void configuratorWindows_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("English") << Language::English;
        QTest::newRow("Chinese") << Language::Chinese;
    }
    void configuratorWindows() {
        QFETCH(Language, language);
        ConfiguratorIn in(language);
        Configurator& app = *in.app;
        QVERIFY(app.start());
        QCOMPARE(textLanguage(), language);

        QStringList found = faults(QStringLiteral("main window"), textsOf(app.mainWindow()), language);
        for (const WindowRow& row : windowTable()) {
            app.openWindow(row.id);
            QWidget* w = app.window(row.id);
            QVERIFY(w);
            found << faults(QString::fromLatin1(row.objectName), textsOf(w), language);
        }
        for (const QString& fault : found)
            qWarning().noquote() << fault;
        QVERIFY2(found.isEmpty(), "texts in the other language: the lines above");
    }

    // The console of a connect to the simulated drive, a read of its
    // parameters and a poll at an address where no drive answers.
    void configuratorConsole_data() { configuratorWindows_data(); }
    void configuratorConsole() {
        QFETCH(Language, language);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        qputenv("DRAVOLT_COM251", sim.deviceName().toUtf8());
        ConfiguratorIn in(language);
        QVERIFY(in.app->start());
        auto* com = in.app->window<CommSetupWindow>();
        com->setPortNumber(251);
        com->setBaudRate(38400);
        com->show();
        QTest::mouseClick(com->ui.connect, Qt::LeftButton);
        QCOMPARE(in.app->master().ComIsOpen(), 1);
        in.app->setSlaveAddressField(9);
        in.app->readAllParameters();
        const QStringList lines = in.consoleLines();
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        // The traffic lines are frames: their time, TX or RX and the bytes.
        QStringList said;
        for (const QString& line : lines)
            if (!line.contains(QLatin1String(") TX:")) && !line.contains(QLatin1String(") RX:")))
                said << line;
        const QString timeout = language == Language::English ? "Modbus timeout" : "Modbus 超时";
        QVERIFY2(std::any_of(said.begin(), said.end(), [&](const QString& line) { return line.endsWith(timeout); }),
                 qPrintable(said.join('\n')));
        const QStringList found = faults(QStringLiteral("console"), said, language);
        for (const QString& fault : found)
            qWarning().noquote() << fault;
        QVERIFY2(found.isEmpty(), "texts in the other language: the lines above");
    }

    void relodexWindows_data() { configuratorWindows_data(); }
    void relodexWindows() {
        QFETCH(Language, language);
        ChineseTranslators chinese;
        QVERIFY(useWindowLanguage(language, chinese, QFileInfo(QStringLiteral(DRAVOLT_CHINESE_FILE)).absolutePath()));
        QStringList found;
        {
            RelodexWindow relodex;
            relodex.show();
            found << faults(QStringLiteral("Relodex"), textsOf(&relodex), language);
            ProgressWindow progress;
            progress.show();
            found << faults(QStringLiteral("progress"), textsOf(&progress), language);
            progress.markSucceeded();
            progress.showFinished();
            found << faults(QStringLiteral("progress, finished"), textsOf(&progress), language);
        }
        QCoreApplication::removeTranslator(&chinese.ours);
        QCoreApplication::removeTranslator(&chinese.qt);
        for (const QString& fault : found)
            qWarning().noquote() << fault;
        QVERIFY2(found.isEmpty(), "texts in the other language: the lines above");
    }

    // The command line's lines, failing and succeeding, with LANG as a user
    // sets it (LC_ALL and LC_MESSAGES unset): the texts of both languages in
    // their own run only.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");  // "PORT": the simulated drive
        QTest::addColumn<QString>("english");        // a line of the English run
        QTest::addColumn<QString>("chinese");        // the same line in the Chinese run
        QTest::newRow("no firmware file")
            << QStringList{"--port", "PORT", "flash", "missing.hex"} << "hex file check failed!"
            << "hex 文件校验错误!";
        QTest::newRow("EHEX file named as HEX")
            << QStringList{"--port", "PORT", "flash", "firmware.ehex", "--kind", "hex"} << "Wrong file kind!"
            << "文件类型错误！";
        QTest::newRow("no drive at that address")
            << QStringList{"--port", "PORT", "--slave", "9", "read", "0", "1"} << "Modbus timeout"
            << "Modbus 超时";
        QTest::newRow("a drive answers") << QStringList{"--port", "PORT", "read", "0", "1"} << "0 "
                                         << "0 ";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;  // no settings file: LANG decides
        for (const auto& [lang, line, other] :
             {std::tuple{"en_US.UTF-8", english, chinese}, std::tuple{"zh_CN.UTF-8", chinese, english}}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("LC_ALL");
            env.remove("LC_MESSAGES");
            env.insert("LANG", lang);
            const CliResult run = runDravolt(arguments, sim.deviceName(), env, dir.path());
            const QString all = run.out.join('\n') + '\n' + run.err;
            QVERIFY2(all.contains(line), qPrintable(QString(lang) + ":\n" + all));
            if (line != other)
                QVERIFY2(!all.contains(other), qPrintable(QString(lang) + ":\n" + all));
            if (QByteArray(lang).startsWith("en"))
                QVERIFY2(!hasCjk(all), qPrintable(all));
        }
    }

    // The command line's own messages, failing and succeeding: English in
    // an English run (C.UTF-8, no settings file), Chinese in a Chinese one,
    // with the same exit code. Each row names a line of each run.
    void commandLineMessages_data() {
        QTest::addColumn<QStringList>("arguments");  // "PORT": the simulated drive; "DIR": the run's folder
        QTest::addColumn<QString>("english");        // "DIR/...": a path as the command line names it
        QTest::addColumn<QString>("chinese");
        const QString refused = QString("tcp:127.0.0.1:%1").arg(freeLoopbackPort());
        QTest::newRow("help") << QStringList{"--help"} << "Usage: dravolt"
                              << "用法：dravolt";
        QTest::newRow("a command's help") << QStringList{"flash", "--help"} << "the chip's bootstrap loader"
                                          << "引导加载程序";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option --bogus"
                                        << "未知选项 --bogus";
        QTest::newRow("unknown command") << QStringList{"frob"} << "unknown command frob"
                                         << "未知命令 frob";
        QTest::newRow("missing argument") << QStringList{"--port", "PORT", "read"} << "usage: dravolt read"
                                          << "用法：dravolt read";
        QTest::newRow("bad value") << QStringList{"--port", "PORT", "--baud", "x", "read", "0"}
                                   << "--baud needs a positive number, not x"
                                   << "--baud 需要一个正数，而不是 x";
        QTest::newRow("missing parameter file")
            << QStringList{"params", "show", "missing.par"} << "cannot read missing.par"
            << "无法读取 missing.par";
        QTest::newRow("missing port") << QStringList{"--port", "/dev/ttyUSB-nowhere", "read", "0"} << "does not exist"
                                      << "不存在";
        QTest::newRow("refused network port")
            << QStringList{"--port", refused, "read", "0"} << "connection refused (no serial server listens there)"
            << "连接被拒绝（那里没有串口服务器在监听）";
        QTest::newRow("a read") << QStringList{"--port", "PORT", "read", "94"} << "94 "
                                << "94 ";
        QTest::newRow("status") << QStringList{"--port", "PORT", "status"} << "Bus voltage:"
                                << "母线电压：";
        QTest::newRow("no drive at that address")
            << QStringList{"--port", "PORT", "--slave", "9", "read", "0"} << "Modbus timeout"
            << "Modbus 超时";
        QTest::newRow("params get to a missing folder")
            << QStringList{"--port", "PORT", "params", "get", "-o", "DIR/nowhere/set.par"}
            << "cannot write DIR/nowhere/set.par:"
            << "无法写入 DIR/nowhere/set.par：";
        QTest::newRow("records without a file")
            << QStringList{"records"} << "DIR/dravolt-records.sqlite: no records file here"
            << "DIR/dravolt-records.sqlite: 这里没有记录文件";
        QTest::newRow("flash of a missing file") << QStringList{"--port", "PORT", "flash", "missing.hex"}
                                                 << "failed: cannot open the firmware file 'DIR/missing.hex'"
                                                 << "failed: 无法打开固件文件 'DIR/missing.hex'";
    }
    void commandLineMessages() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        SimProcess sim;
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        QTemporaryDir dir;  // no settings file: LANG decides
        arguments.replaceInStrings("DIR", dir.path());
        static const QRegularExpression path(QStringLiteral("DIR[^\\s':]*"));
        for (QString* line : {&english, &chinese})
            for (auto found = path.match(*line); found.hasMatch(); found = path.match(*line))
                line->replace(found.capturedStart(), found.capturedLength(),
                              dravoltPath(dir.path() + found.captured().mid(3)));
        int exitCode = -1;
        for (const auto& [lang, language, line] : {std::tuple{"C.UTF-8", Language::English, english},
                                                   std::tuple{"zh_CN.UTF-8", Language::Chinese, chinese}}) {
            const CliResult run = runDravolt(arguments, sim.deviceName(), withLang(lang), dir.path());
            const QString all = run.out.join('\n') + '\n' + run.err;
            QVERIFY2(all.contains(line), qPrintable(QString(lang) + ":\n" + all));
            const QStringList found = cliFaults(all, language);
            QVERIFY2(found.isEmpty(), qPrintable(QString(lang) + ", in the other language:\n" + found.join('\n')));
            if (exitCode != -1)
                QCOMPARE(run.exitCode, exitCode);
            exitCode = run.exitCode;
        }
    }

    // dravolt --help into a pipe keeps to 80 columns in both languages, a
    // Chinese character taking two.
    void commandLineHelpWidth_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << "C.UTF-8";
        QTest::newRow("Chinese") << "zh_CN.UTF-8";
    }
    void commandLineHelpWidth() {
        QFETCH(QString, lang);
        QTemporaryDir dir;
        const CliResult run = runDravolt({"--help"}, {}, withLang(lang), dir.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.size() > 40);
        for (const QString& line : run.out) {
            int columns = 0;
            for (const QChar c : line)
                columns += hasCjk(c) ? 2 : 1;
            QVERIFY2(columns <= 80, qPrintable(QString::number(columns) + ": " + line));
        }
    }

    // The configurator's language key chooses the command line's language
    // over the system's.
    void commandLineTakesSettings() {
        QTemporaryDir dir;
        QFile ini(dir.filePath("Dravoltconfig.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Language]\r\nLang = 2052\r\n");
        ini.close();
        const CliResult run = runDravolt({"--bogus"}, {}, withLang("C.UTF-8"), dir.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("未知选项 --bogus"), qPrintable(run.err));
    }
};

QTEST_MAIN(Languages)
#include "test_languages.moc"
