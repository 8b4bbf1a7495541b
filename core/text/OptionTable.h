#pragma once
// A program's options as one table: the parser, --help, the manual page and
// the bash completion are all written from its rows, so that an option the
// program takes cannot be missing from what it tells about itself.

#include "core/text/ManPage.h"

#include <string>
#include <utility>
#include <vector>

namespace dravolt {

struct OptionRow {
    std::string name;         // "--port", "-o"
    std::string shortName{};  // another name, "-h" beside "--help", or empty
    std::string argument{};   // what follows, as the help names it ("N|PATH"); empty for a flag
    std::string help{};       // empty where another text describes it (a command's own options)
    int id = 0;               // the program's own code for the option, to act on it
    bool file = false;        // its value names a file (the completion offers files)
    int valueCount = 1;       // words that follow when it takes a value (a simulator command takes several)
};
using OptionTable = std::vector<OptionRow>;

// "-h, --help", "--port N|PATH"
std::string optionHead(const OptionRow& row);

// How a program's command line is written beside the table.
struct OptionSyntax {
    // "--name=value" as well as "--name value", and "--" ending the options.
    bool attachedValues = false;
    // A "-x" the table does not know belongs to another parser (Qt's
    // -platform, -style ...): it is kept as a word.
    bool foreignShort = false;
};

struct OptionUse {
    const OptionRow* row;
    std::vector<std::string> values;  // valueCount words, none for a flag

    // The first value, "" for a flag.
    std::string value() const;
    // The value as a number in [low, high] (parseNumber); false with
    // "--baud needs WHAT, not VALUE" in `problem`.
    bool number(long low, long high, const char* what, long& number, std::string& problem) const;
};

enum class OptionProblem { None, Unknown, NeedsValue, TakesNoValue };

struct ParsedOptions {
    std::vector<OptionUse> options;  // in the order given
    std::vector<std::string> words;  // everything else, in order (a negative number is a word)
    OptionProblem problem = OptionProblem::None;
    std::string problemOption;  // the option the problem is with
};

// "unknown option --x", "--baud needs a value"; empty without a problem.
std::string optionProblemText(const ParsedOptions& parsed);

// The arguments (without the program's name) against the tables, looked up in
// order. Parsing stops at the first problem.
ParsedOptions parseOptions(const std::vector<std::string>& arguments, const std::vector<const OptionTable*>& tables,
                           OptionSyntax syntax = {});

// `text`'s words in lines of at most `wrapAt` columns (a longer word on a line
// of its own), each line but the first after `indent` blanks: the first is
// taken to follow that many columns already written.
std::string wrapWords(const std::string& text, std::size_t indent, std::size_t wrapAt);

// --help's width: the terminal's, or 80 columns where the text goes to a file
// or a pipe (`terminalColumns` 0); never so narrow that the help column vanishes.
inline constexpr std::size_t kHelpColumns = 80;
inline constexpr std::size_t kNarrowestHelp = 50;
std::size_t helpColumns(std::size_t terminalColumns);

// The table for --help: one line per row, "  HEAD" padded to `width`
// columns, a blank, then the help. With `wrapAt`, the help is broken into
// lines of at most that many columns, each later line under the first, and a
// head wider than `width` has its help on the lines below it.
std::string optionHelp(const OptionTable& table, std::size_t width, std::size_t wrapAt = 0);

// The table as the tagged list of a manual page's section.
std::vector<ManEntry> optionManEntries(const OptionTable& table);

// The bash completion of a program with commands: each global option, each
// command and each command's own options are offered from the tables; a
// value is skipped over, and a file value completed as a file name.
struct BashCompletion {
    std::string program;                                               // "dravolt"
    const OptionTable* globals = nullptr;                              // the options before the command
    std::vector<std::pair<std::string, const OptionTable*>> commands;  // a command's own options (null: none)
    std::string valueCases;  // more arms of `case $prev` (shell text), tried before the file options
    std::string wordCases;   // more `elif` arms for a word after the command (shell text)
};
std::string bashCompletion(const BashCompletion& completion);

}  // namespace dravolt
