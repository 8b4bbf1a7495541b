/*
 * Keeps a settings text as a list of raw lines, with a section index on top that refers to those
 * lines by position. Parsing classifies each line, appends it and then rebuilds the index;
 * look-ups go from the index to the line, and stores change the lines first. Because the index
 * holds positions, every change to the line list must end in reindex before the next look-up.
 * Output is built from the raw text alone, so a line nobody stored into keeps its spacing and
 * comments.
 */
#include "core/settings/IniFile.h"

#include "platform/Utf8Path.h"
#include "platform/WholeFile.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace dravolt {

namespace {
constexpr const char* kBlanks = " \t\r\n\f\v";

// Text of nothing but blanks gives an empty string, which the callers use as their test for a
// blank line or a missing key name.
std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}
}  // namespace

std::optional<int> parseIniInt(const std::string& text) {
    std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (*begin == '+')
        ++begin;
    int value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12abc" stops at the "a" with ptr short of end, and a number
    // too large for int sets ec. Both give empty rather than a partial value.
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

// A line that fits no rule stays Kind::Other with its raw text, so nothing read is lost. Text
// after the closing bracket is not part of the name: "[ ComPort ] x" is the section "ComPort".
IniFile::Line IniFile::classify(const std::string& raw, bool inSection) {
    Line line;
    line.raw = raw;
    std::string t = trim(raw);
    if (t.size() >= 2 && t.front() == '[') {
        auto close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Kind::Section;
            line.name = trim(t.substr(1, close - 1));
            return line;
        }
    }
    // A "key = value" line above the first header has no section to belong to, so it is kept as
    // Other and no look-up finds it.
    if (!inSection || t.empty() || t.front() == ';' || t.front() == '#')
        return line;
    // Only the first '=' separates, so "a = b=c" has the name "a" and the value "b=c".
    auto eq = t.find('=');
    if (eq == std::string::npos)
        return line;
    std::string key = trim(t.substr(0, eq));
    if (key.empty())
        return line;
    line.kind = Kind::Key;
    line.name = key;
    line.value = trim(t.substr(eq + 1));
    return line;
}

void IniFile::parse(const std::string& text) {
    // Text appended to an object that already has sections continues its last one until a new
    // header comes.
    bool inSection = !sections_.empty();
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // The CR is dropped because text() adds CR LF to each line; left in, it would be doubled
        // on writing.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line = classify(raw, inSection);
        inSection = inSection || line.kind == Kind::Section;
        lines_.push_back(std::move(line));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    reindex();
}

// Rebuilds the index from the line kinds alone. Sections of the same name stay separate entries,
// each with the keys that follow its own header.
void IniFile::reindex() {
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section)
            sections_.push_back({lines_[i].name, i, {}});
        else if (lines_[i].kind == Kind::Key && !sections_.empty())
            sections_.back().keys.push_back(i);
    }
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.raw;
        out += "\r\n";
    }
    return out;
}

IniFile::ReadResult IniFile::readFromFile(const std::string& path) {
    std::error_code ec;
    // The type is tested before ec, since a missing file may set ec as well and must still count
    // as Missing, not Failed.
    if (std::filesystem::status(pathFromUtf8(path), ec).type() == std::filesystem::file_type::not_found)
        return ReadResult::Missing;
    std::ifstream in = openInputFile(path);
    if (ec || !in)
        return ReadResult::Failed;
    try {
        std::string text;
        char buffer[4096];
        // The last, short block makes read fail although it delivered bytes; the gcount test keeps
        // that tail.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            text.append(buffer, static_cast<std::size_t>(in.gcount()));
        bool failed = in.bad();
        // A NUL byte means the file is damaged (a crash can leave a zero-filled
        // tail): keep the whole lines before it and report the read as failed.
        if (auto nul = text.find('\0'); nul != std::string::npos) {
            // With "a=1", a line end and then "b=" before the NUL, only "a=1" is kept. Without a
            // line end before the NUL nothing is.
            auto lineEnd = text.rfind('\n', nul);
            text.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
            failed = true;
        }
        // Parsing works on a copy that replaces the object only when complete, so running out of
        // memory halfway leaves the object unchanged.
        IniFile read = *this;
        read.parse(text);
        *this = std::move(read);
        return failed ? ReadResult::Failed : ReadResult::Ok;
    } catch (const std::bad_alloc&) {
        return ReadResult::OutOfMemory;
    }
}

bool IniFile::writeToFile(const std::string& path, std::string* error) const {
    std::string why;
    if (WriteWholeFile(path, text(), why))
        return true;
    if (error)
        *error = why;
    return false;
}

std::vector<IniFile::LineView> IniFile::lineViews() const {
    std::vector<LineView> views;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Kind has no values for blank and comment lines, so an Other line is looked at again here
        // to tell them apart.
        const std::string t = trim(line.raw);
        LineKind kind = LineKind::Other;
        if (line.kind == Kind::Section)
            kind = LineKind::Section;
        else if (line.kind == Kind::Key)
            kind = LineKind::Key;
        else if (t.empty())
            kind = LineKind::Blank;
        else if (t.front() == ';' || t.front() == '#')
            kind = LineKind::Comment;
        views.push_back({i + 1, kind, line.name, line.value});
    }
    return views;
}

// `section` is not range-checked and must be below sectionCount(). A key that occurs twice is
// listed twice.
std::vector<std::string> IniFile::keyNames(std::size_t section) const {
    std::vector<std::string> names;
    for (auto i : sections_[section].keys)
        names.push_back(lines_[i].name);
    return names;
}

// The first of several equal keys wins, for reading and for storing alike. The result is a
// position in lines_, good only until the next insertion.
std::optional<std::size_t> IniFile::findKeyLine(std::size_t section, const std::string& key) const {
    for (auto i : sections_[section].keys) {
        if (lines_[i].name == key)
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::size_t section, const std::string& key) const {
    if (auto i = findKeyLine(section, key))
        return lines_[*i].value;
    return std::nullopt;
}

std::optional<int> IniFile::intValue(std::size_t section, const std::string& key) const {
    auto text = value(section, key);
    return text ? parseIniInt(*text) : std::nullopt;
}

std::optional<std::size_t> IniFile::findSection(const std::string& name) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (sections_[s].name == name)
            return s;
    }
    return std::nullopt;
}

std::optional<int> IniFile::intValue(const std::string& section, const std::string& key) const {
    auto s = findSection(section);
    return s ? intValue(*s, key) : std::nullopt;
}

void IniFile::putString(const std::string& section, const std::string& key, const std::string& value) {
    Line line;
    line.kind = Kind::Key;
    line.raw = key + " = " + value;
    line.name = key;
    line.value = value;
    auto s = findSection(section);
    if (!s) {
        // A new section is set off by one blank line, unless the file is empty or already ends in
        // a blank one.
        if (!lines_.empty() && !trim(lines_.back().raw).empty())
            lines_.push_back(Line{});
        Line header;
        header.kind = Kind::Section;
        header.raw = "[" + section + "]";
        header.name = section;
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
    } else if (auto i = findKeyLine(*s, key)) {
        // The whole line is replaced, so its old spacing around the '=' is not kept.
        lines_[*i] = std::move(line);
    } else {
        const auto& sec = sections_[*s];
        // With the header at line index 4 and keys at 5 and 7, the new line goes in at 8. Comments
        // or blank lines after the last key therefore stay below it.
        std::size_t after = sec.keys.empty() ? sec.header : sec.keys.back();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(line));
    }
    // An insertion shifts every later line, so the old positions in sections_ no longer hold.
    reindex();
}

void IniFile::putInt(const std::string& section, const std::string& key, long long value) {
    putString(section, key, std::to_string(value));
}

void IniFile::putUInt(const std::string& section, const std::string& key, unsigned long long value) {
    putString(section, key, std::to_string(value));
}

}  // namespace dravolt
