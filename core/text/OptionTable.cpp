#include "core/text/OptionTable.h"

#include "core/text/Number.h"

#include <set>
#include <sstream>
#include <string_view>

namespace dravolt {

namespace {

const OptionRow* findRow(const std::string& name, const std::vector<const OptionTable*>& tables) {
    for (const OptionTable* table : tables)
        for (const auto& row : *table)
            if (name == row.name || name == row.shortName)
                return &row;
    return nullptr;
}

// A negative number is a word (write 83 -1), not an option.
bool looksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// Words joined by `separator`, each once, in the order first given.
std::string wordList(const std::vector<std::string>& words, char separator = ' ') {
    std::string list;
    std::set<std::string> seen;
    for (const auto& word : words)
        if (seen.insert(word).second)
            list += (list.empty() ? "" : std::string(1, separator)) + word;
    return list;
}

// The option's names as given on a command line: the short one first.
void addNames(const OptionRow& row, std::vector<std::string>& names) {
    if (!row.shortName.empty())
        names.push_back(row.shortName);
    names.push_back(row.name);
}

constexpr const char* kCompletionScript =
    R"sh(# bash completion for @PROGRAM@, written by @PROGRAM@ --bash-completion from its option tables
_@PROGRAM@() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= own= i
    case $prev in
@VALUE_CASES@    @FILES@)
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    @VALUED@)
        return ;;
    esac
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        @VALUED@) ((i++)) ;;
        -*) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "@GLOBALS@" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
        fi
        return
    fi
    case $command in
@PER_COMMAND@    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$own @GLOBALS@" -- "$cur"))
@WORD_CASES@    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _@PROGRAM@ @PROGRAM@
)sh";

}  // namespace

namespace {

// The code point at `at` in UTF-8 and its length in bytes (a stray byte is one).
char32_t codePointAt(const std::string& text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > text.size())
        length = 1;
    if (length == 1)
        return lead;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return code;
}

// Chinese and the full-width forms take two columns on a terminal, and a
// line may break between any two of them.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// Punctuation that never starts a line, and that never ends one.
bool closesText(char32_t c) {
    return std::u32string_view(U"，。、；：！？）」』”’》〉】").find(c) != std::u32string_view::npos;
}
bool opensText(char32_t c) { return std::u32string_view(U"（「『“‘《〈【").find(c) != std::u32string_view::npos; }

struct Piece {
    std::string text;
    std::size_t columns = 0;
    bool spaceBefore = false;  // a blank stood before it in the text (else it is glued to the one before)
};

// `text` as the pieces a line may break between: words between blanks, and
// within a word each wide character on its own (its punctuation kept with
// the character it belongs to).
std::vector<Piece> piecesOf(const std::string& text) {
    std::vector<Piece> pieces;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        bool first = true, glueNext = false;
        bool lastWide = false;
        for (std::size_t at = 0, length = 0; at < word.size(); at += length) {
            const char32_t c = codePointAt(word, at, length);
            const bool wide = isWide(c);
            const bool startsPiece = first || (!glueNext && (wide || lastWide) && !closesText(c));
            if (startsPiece)
                pieces.push_back({"", 0, first});
            pieces.back().text += word.substr(at, length);
            pieces.back().columns += wide ? 2 : 1;
            glueNext = opensText(c);
            lastWide = wide;
            first = false;
        }
    }
    return pieces;
}

}  // namespace

std::string wrapWords(const std::string& text, std::size_t indent, std::size_t wrapAt) {
    std::string wrappedText, line;
    std::size_t lineColumns = 0;
    for (const Piece& piece : piecesOf(text)) {
        const std::size_t gap = piece.spaceBefore && lineColumns ? 1 : 0;
        if (lineColumns && indent + lineColumns + gap + piece.columns > wrapAt) {
            wrappedText += line + "\n" + std::string(indent, ' ');
            line.clear();
            lineColumns = 0;
        }
        if (piece.spaceBefore && lineColumns) {
            line += ' ';
            ++lineColumns;
        }
        line += piece.text;
        lineColumns += piece.columns;
    }
    return wrappedText + line;
}

std::size_t helpColumns(std::size_t terminalColumns) {
    if (terminalColumns == 0)
        return kHelpColumns;
    return terminalColumns < kNarrowestHelp ? kNarrowestHelp : terminalColumns;
}

std::string OptionUse::value() const { return values.empty() ? std::string() : values[0]; }

bool OptionUse::number(long low, long high, const char* what, long& number, std::string& problem) const {
    if (parseNumber(value(), low, high, number))
        return true;
    problem = row->name + " needs " + what + ", not " + value();
    return false;
}

std::string optionHead(const OptionRow& row) {
    std::string head = row.shortName.empty() ? row.name : row.shortName + ", " + row.name;
    if (!row.argument.empty())
        head += " " + row.argument;
    return head;
}

ParsedOptions parseOptions(const std::vector<std::string>& arguments, const std::vector<const OptionTable*>& tables,
                           OptionSyntax syntax) {
    ParsedOptions parsed;
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (ended || !looksLikeOption(word)) {
            parsed.words.push_back(word);
            continue;
        }
        if (syntax.attachedValues && word == "--") {
            ended = true;
            continue;
        }
        std::string name = word;
        std::vector<std::string> values;
        if (auto eq = word.find('='); syntax.attachedValues && eq != std::string::npos) {
            name = word.substr(0, eq);
            values.push_back(word.substr(eq + 1));
        }
        const OptionRow* row = findRow(name, tables);
        if (!row && syntax.foreignShort && word.rfind("--", 0) != 0) {
            parsed.words.push_back(word);
            continue;
        }
        if (!row) {
            parsed.problem = OptionProblem::Unknown;
            parsed.problemOption = name;
            return parsed;
        }
        const std::size_t count = row->argument.empty() ? 0 : static_cast<std::size_t>(row->valueCount);
        if (values.size() > count || (values.size() < count && i + 1 + count - values.size() > arguments.size())) {
            parsed.problem = values.size() > count ? OptionProblem::TakesNoValue : OptionProblem::NeedsValue;
            parsed.problemOption = name;
            return parsed;
        }
        while (values.size() < count)
            values.push_back(arguments[++i]);
        parsed.options.push_back({row, values});
    }
    return parsed;
}

std::string optionProblemText(const ParsedOptions& parsed) {
    switch (parsed.problem) {
    case OptionProblem::None: return {};
    case OptionProblem::Unknown: return "unknown option " + parsed.problemOption;
    case OptionProblem::NeedsValue: return parsed.problemOption + " needs a value";
    case OptionProblem::TakesNoValue: return parsed.problemOption + " takes no value";
    }
    return {};
}

std::string optionHelp(const OptionTable& table, std::size_t width, std::size_t wrapAt) {
    std::string text;
    for (const auto& row : table) {
        const std::string head = optionHead(row);
        const std::size_t indent = 2 + width + 1;
        text += "  " + head;
        // Wrapped, a head wider than its column has its help on the lines below.
        if (wrapAt && head.size() > width)
            text += "\n" + std::string(indent, ' ');
        else
            text += std::string(head.size() < width ? width - head.size() : 0, ' ') + " ";
        text += (wrapAt ? wrapWords(row.help, indent, wrapAt) : row.help) + "\n";
    }
    return text;
}

std::vector<ManEntry> optionManEntries(const OptionTable& table) {
    std::vector<ManEntry> entries;
    for (const auto& row : table)
        entries.push_back({optionHead(row), row.help});
    return entries;
}

std::string bashCompletion(const BashCompletion& completion) {
    std::vector<std::string> names, globals, valued, files;
    auto collect = [&](const OptionTable& table) {
        for (const auto& row : table) {
            if (!row.argument.empty())
                valued.push_back(row.name);
            if (row.file)
                files.push_back(row.name);
        }
    };
    std::string perCommand;
    for (const auto& [name, table] : completion.commands) {
        names.push_back(name);
        std::vector<std::string> own;
        if (table) {
            collect(*table);
            for (const auto& row : *table)
                addNames(row, own);
        }
        if (!own.empty() && perCommand.find("    " + name + ")") == std::string::npos)
            perCommand += "    " + name + ") own=\"" + wordList(own) + "\" ;;\n";
    }
    collect(*completion.globals);
    for (const auto& row : *completion.globals)
        addNames(row, globals);
    std::string script = kCompletionScript;
    const std::pair<const char*, std::string> fills[] = {{"@PROGRAM@", completion.program},
                                                         {"@VALUE_CASES@", completion.valueCases},
                                                         {"@FILES@", wordList(files, '|')},
                                                         {"@VALUED@", wordList(valued, '|')},
                                                         {"@GLOBALS@", wordList(globals)},
                                                         {"@COMMANDS@", wordList(names)},
                                                         {"@PER_COMMAND@", perCommand},
                                                         {"@WORD_CASES@", completion.wordCases}};
    for (const auto& [mark, text] : fills)
        for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at + text.size()))
            script.replace(at, std::string(mark).size(), text);
    return script;
}

}  // namespace dravolt
