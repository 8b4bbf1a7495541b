#include "core/text/Translated.h"

#include "core/text/ChineseLines.h"

#include <optional>
#include <vector>

namespace dravolt {

namespace {

// A pattern taken apart: literals[0] %n literals[1] %m ... literals[k], with
// numbers[i] the placeholder between literals[i] and literals[i + 1].
struct Parts {
    std::vector<std::string> literals;
    std::vector<int> numbers;
};

Parts partsOf(const std::string& pattern) {
    Parts parts{{std::string()}, {}};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            parts.numbers.push_back(pattern[++i] - '0');
            parts.literals.emplace_back();
        } else {
            parts.literals.back() += pattern[i];
        }
    }
    return parts;
}

// Fills `pieces` for the placeholders from `k` on, the k-th starting at
// `at`; a piece is never empty and takes as little as lets the rest match.
bool matchFrom(const Parts& parts, std::size_t k, const std::string& text, std::size_t at,
               std::vector<std::string>& pieces) {
    const std::string& next = parts.literals[k + 1];
    if (k + 1 == parts.numbers.size()) {  // the last placeholder: the literal after it ends the line
        if (text.size() < at + 1 + next.size() || text.compare(text.size() - next.size(), next.size(), next) != 0)
            return false;
        pieces[k] = text.substr(at, text.size() - next.size() - at);
        return true;
    }
    for (std::size_t end = text.find(next, at + 1); end != std::string::npos; end = text.find(next, end + 1)) {
        pieces[k] = text.substr(at, end - at);
        if (matchFrom(parts, k + 1, text, end + next.size(), pieces))
            return true;
    }
    return false;
}

std::optional<std::vector<std::string>> match(const Parts& parts, const std::string& line) {
    if (parts.numbers.empty())
        return line == parts.literals[0] ? std::optional(std::vector<std::string>{}) : std::nullopt;
    if (line.compare(0, parts.literals[0].size(), parts.literals[0]) != 0)
        return std::nullopt;
    std::vector<std::string> pieces(parts.numbers.size());
    if (!matchFrom(parts, 0, line, parts.literals[0].size(), pieces))
        return std::nullopt;
    return pieces;
}

struct Compiled {
    Parts parts;
    std::string chinese;
};

const std::vector<Compiled>& compiledLines() {
    static const std::vector<Compiled> lines = [] {
        std::vector<Compiled> all;
        for (const LinePattern& pattern : chineseLines())
            all.push_back({partsOf(pattern.english), pattern.chinese});
        return all;
    }();
    return lines;
}

std::string chineseOf(const std::string& line) {
    for (const Compiled& pattern : compiledLines()) {
        const auto pieces = match(pattern.parts, line);
        if (!pieces)
            continue;
        // Each piece in its own language too; it is shorter than the line,
        // a pattern having a literal, so this ends.
        std::string result;
        const std::string& chinese = pattern.chinese;
        for (std::size_t i = 0; i < chinese.size(); ++i) {
            const int number = chinese[i] == '%' && i + 1 < chinese.size() ? chinese[i + 1] - '0' : 0;
            std::size_t k = 0;
            while (k < pattern.parts.numbers.size() && pattern.parts.numbers[k] != number)
                ++k;
            if (k == pattern.parts.numbers.size()) {
                result += chinese[i];
                continue;
            }
            result += chineseOf((*pieces)[k]);
            ++i;
        }
        return result;
    }
    return line;
}

}  // namespace

std::string translated(const std::string& line, Language language) {
    return language == Language::Chinese ? chineseOf(line) : line;
}

std::string translated(const std::string& line) { return translated(line, textLanguage()); }

}  // namespace dravolt
