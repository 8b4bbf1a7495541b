// The option table every program parses its command line with and writes its
// --help, manual page and bash completion from.

#include "core/text/OptionTable.h"

#include <QtTest>

using namespace dravolt;

namespace {

// Calls the option table functions directly, without starting a program, and compares what they
// return with fixed text. kTable plays the part of a program's global options and kCommandTable
// that of one command's; every test draws on one or both. The helpers uses() and words() translate
// between the std types of the library and the Qt types of the test rows. The expected strings
// follow the tables' order and wording, so a change to a row there changes parsing, help, manual
// and completion tests alike.
enum : int { kFlag = 1, kValued, kFile, kPair };
// A flag with a short name, an option with a value, one whose value is a
// file, and one that takes two words (as a simulator command does).
const OptionTable kTable = {
    {"--verbose", "-v", "", "say more", kFlag},
    {"--baud", "", "B", "baud rate (default 38400)", kValued},
    {"--log", "", "FILE", "append the log to FILE", kFile, true},
    {"--fault-after", "", "N FAULT", "switch to FAULT after N requests", kPair, false, 2},
};
// A row with only a name is a flag. The second row has a short name alone, in the place of the
// long one, and takes a file.
const OptionTable kCommandTable = {{"--all"}, {"-o", "", "FILE", "", 0, true}};

// Flattens the parsed options to one line that a test row can spell out: --fault-after 3 no-reply
// becomes "--fault-after=3=no-reply". The name is taken from the table row, not from the command
// line, so -v shows as --verbose.
QString uses(const ParsedOptions& parsed) {
    QStringList text;
    for (const auto& use : parsed.options) {
        QString item = QString::fromStdString(use.row->name);
        for (const auto& value : use.values)
            item += "=" + QString::fromStdString(value);
        text << item;
    }
    return text.join(' ');
}

std::vector<std::string> words(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& word : list)
        out.push_back(word.toStdString());
    return out;
}

}  // namespace

class OptionTableTest : public QObject {
    Q_OBJECT
private slots:
    // The options column is in the form uses() writes, words holds what is left over, and an empty
    // problem means that parsing succeeded.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("attached");  // OptionSyntax::attachedValues
        QTest::addColumn<bool>("foreign");   // OptionSyntax::foreignShort
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("problem");
        QTest::newRow("flag by either name") << QStringList{"-v", "read", "--verbose"} << false << false
                                             << "--verbose --verbose" << QStringList{"read"} << "";
        QTest::newRow("value in the next word")
            << QStringList{"--baud", "9600", "x"} << false << false << "--baud=9600" << QStringList{"x"} << "";
        QTest::newRow("two values") << QStringList{"--fault-after", "3", "no-reply"} << false << false
                                    << "--fault-after=3=no-reply" << QStringList{} << "";
        // A dash before a digit does not make an option, so a negative value can be written
        // without "--" in front of it.
        QTest::newRow("a negative number is a word")
            << QStringList{"write", "83", "-1"} << false << false << "" << QStringList{"write", "83", "-1"} << "";
        // Allowing the attached form does not rule out the separate one: --log still takes its
        // value from the next word.
        QTest::newRow("attached value") << QStringList{"--baud=19200", "--log", "f"} << true << false
                                        << "--baud=19200 --log=f" << QStringList{} << "";
        // Without attached values the whole word is looked up as a name, hence the "=19200" in the
        // message.
        QTest::newRow("equals sign without attached values")
            << QStringList{"--baud=19200"} << false << false << "" << QStringList{} << "unknown option --baud=19200";
        // The double dash itself is dropped, and the -v behind it is an ordinary word although the
        // table knows it.
        QTest::newRow("double dash ends the options") << QStringList{"-v", "--", "--baud", "-v"} << true << false
                                                      << "--verbose" << QStringList{"--baud", "-v"} << "";
        // Both tables are searched, and the uses come in command line order, not in table order.
        QTest::newRow("command table") << QStringList{"-o", "out.bin", "--all"} << false << false << "-o=out.bin --all"
                                       << QStringList{} << "";
        // Parsing stops at the first problem: "read" does not reach the words.
        QTest::newRow("unknown long option, no value taken")
            << QStringList{"--bogus", "read"} << true << false << "" << QStringList{} << "unknown option --bogus";
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << false << false << "" << QStringList{} << "unknown option -x";
        // An unknown option with one dash is passed on as a word, as Qt's own -platform needs. Its
        // value follows as another word, and the -v after that is still recognised.
        QTest::newRow("foreign short option kept") << QStringList{"-platform", "offscreen", "-v"} << false << true
                                                   << "--verbose" << QStringList{"-platform", "offscreen"} << "";
        // The exception covers a single dash only; with two, a name not in the tables stays an
        // error.
        QTest::newRow("foreign long option still unknown")
            << QStringList{"--platform"} << false << true << "" << QStringList{} << "unknown option --platform";
        // What was parsed before the problem is kept, so --verbose is still reported.
        QTest::newRow("missing value") << QStringList{"-v", "--baud"} << false << false << "--verbose" << QStringList{}
                                       << "--baud needs a value";
        // An option with only some of its values is not recorded at all: the 3 appears neither as
        // a value nor as a word.
        QTest::newRow("one of two values missing") << QStringList{"--fault-after", "3"} << false << false << ""
                                                   << QStringList{} << "--fault-after needs a value";
        QTest::newRow("flag with a value")
            << QStringList{"--verbose=1"} << true << false << "" << QStringList{} << "--verbose takes no value";
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, attached);
        QFETCH(bool, foreign);
        QFETCH(QString, options);
        QFETCH(QStringList, words);
        QFETCH(QString, problem);
        // The leading :: is needed because the fetched column "words" hides the helper function of
        // that name.
        const ParsedOptions parsed = parseOptions(::words(arguments), {&kTable, &kCommandTable},
                                                  {.attachedValues = attached, .foreignShort = foreign});
        QCOMPARE(uses(parsed), options);
        QCOMPARE(parsed.words, ::words(words));
        QCOMPARE(QString::fromStdString(optionProblemText(parsed)), problem);
    }

    // The id a program acts on comes with the row found.
    void rowIds() {
        const ParsedOptions parsed = parseOptions(::words({"--log", "x", "-v"}), {&kTable});
        // Checked before the indexing below; QCOMPARE leaves the test on a mismatch.
        QCOMPARE(parsed.options.size(), std::size_t(2));
        // The cast gives both sides the type int, as QCOMPARE compares values of one type.
        QCOMPARE(parsed.options[0].row->id, int(kFile));
        QCOMPARE(parsed.options[1].row->id, int(kFlag));
    }

    // A value out of range and one that is no number get the same message, made of the option's
    // name, the description of the range and the value as typed.
    void number_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("problem");
        QTest::newRow("decimal") << "9600" << true << 9600 << "";
        // The 0x prefix selects base 16, so 0x10 is 16.
        QTest::newRow("hex") << "0x10" << true << 16 << "";
        QTest::newRow("too big") << "70000" << false << 0 << "--baud needs a rate 1..65535, not 70000";
        QTest::newRow("no number") << "fast" << false << 0 << "--baud needs a rate 1..65535, not fast";
    }
    void number() {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(int, number);
        QFETCH(QString, problem);
        // Builds the use by hand instead of parsing it. Index 1 is the --baud row, whose name the
        // expected messages contain, so the order of kTable matters here.
        const OptionUse use{&kTable[1], {value.toStdString()}};
        long parsed = 0;
        std::string complaint;
        QCOMPARE(use.number(1, 65535, "a rate 1..65535", parsed, complaint), ok);
        // On failure only the result and the message are fixed; what the number then holds is left
        // open.
        if (ok)
            QCOMPARE(parsed, long(number));
        QCOMPARE(QString::fromStdString(complaint), problem);
    }

    // Help text starts after two spaces, the name column of the given width and one more space.
    // The rows cover names that fit that column and names that are too long for it.
    void help_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("wrapAt");
        QTest::addColumn<QString>("text");
        // A wrapAt of 0 turns wrapping off. At width 12 the text starts after 2 + 12 + 1 = 15
        // characters; the 13 of "-v, --verbose" do not fit, so its text simply follows after one
        // space.
        QTest::newRow("no wrap") << 12 << 0
                                 << "  -v, --verbose say more\n"
                                    "  --baud B     baud rate (default 38400)\n"
                                    "  --log FILE   append the log to FILE\n"
                                    "  --fault-after N FAULT switch to FAULT after N requests\n";
        // At width 17 the text starts after 20 characters, which leaves 20 of the 40. "baud rate
        // (default" takes 18, so "38400)" moves to the next line, indented to the same column.
        // "--fault-after N FAULT" has 21 characters, more than 17, so here its text begins on a
        // line of its own.
        QTest::newRow("wrapped at 40") << 17 << 40
                                       << "  -v, --verbose     say more\n"
                                          "  --baud B          baud rate (default\n"
                                          "                    38400)\n"
                                          "  --log FILE        append the log to\n"
                                          "                    FILE\n"
                                          "  --fault-after N FAULT\n"
                                          "                    switch to FAULT\n"
                                          "                    after N requests\n";
    }
    void help() {
        QFETCH(int, width);
        QFETCH(int, wrapAt);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(optionHelp(kTable, std::size_t(width), std::size_t(wrapAt))), text);
    }

    // There is one entry per row, in table order. The head joins the short name, long name and
    // value names as the help does, but without indent or padding.
    void manEntries() {
        const std::vector<ManEntry> entries = optionManEntries(kTable);
        QCOMPARE(entries.size(), kTable.size());
        QCOMPARE(QString::fromStdString(entries[0].head), QString("-v, --verbose"));
        QCOMPARE(QString::fromStdString(entries[3].head), QString("--fault-after N FAULT"));
        QCOMPARE(QString::fromStdString(entries[2].help), QString("append the log to FILE"));
    }

    void completion() {
        // The command "stop" has a null table, meaning that it has no options of its own.
        const QString script = QString::fromStdString(
            bashCompletion({"prog", &kTable, {{"run", &kCommandTable}, {"stop", nullptr}}, "", ""}));
        // The completion function is named after the program with an underscore in front; a caller
        // of the script relies on that name.
        QVERIFY(script.contains("complete -F _prog prog"));
        QVERIFY(script.contains("    -o|--log)\n        COMPREPLY=($(compgen -f"));  // file values
        // These are the options of both tables that take a value. The flags --verbose and --all
        // are not among them, since the word after a flag is not its value.
        QVERIFY(script.contains("    -o|--baud|--log|--fault-after)\n        return ;;"));
        QVERIFY(script.contains("compgen -W \"-v --verbose --baud --log --fault-after\""));
        QVERIFY(script.contains("compgen -W \"run stop\""));
        QVERIFY(script.contains("    run) own=\"--all -o\" ;;"));
        // A command without a table must get no case line, not even an empty one.
        QVERIFY(!script.contains("stop) own"));
    }
};

QTEST_GUILESS_MAIN(OptionTableTest)
#include "test_option_table.moc"
