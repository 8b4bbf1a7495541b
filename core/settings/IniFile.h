#pragma once
// The configurator's settings file: "[section]" header lines and "key = value"
// lines, in the order the file has them.
//
// Every line of the file is kept as read, so that writing it back changes only
// the keys that were stored into; comments, blank lines, unknown sections and
// unknown keys come out byte for byte. Lines are written with CR LF ends.
// Section and key names are compared exactly, case included.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dravolt {

class IniFile {
public:
    enum class ReadResult {
        Ok,
        Missing,      // no such file: the object is left as it was
        Failed,       // the file exists but could not be read; what was read is kept
        OutOfMemory,  // no memory for the file's lines; the object is left as it was
    };

    // Reads and parses the file, appending its lines to the object. A file
    // that cannot be read, or holds a NUL byte (damaged), gives Failed; the
    // lines before the damage are kept.
    ReadResult readFromFile(const std::string& path);

    // Writes the whole text with WriteWholeFile. On any failure returns false, puts the reason
    // (path and system error text) in `error` when given, and leaves an
    // existing file at `path` untouched.
    bool writeToFile(const std::string& path, std::string* error = nullptr) const;

    // Appends the lines of `text` (LF or CR LF ends).
    void parse(const std::string& text);
    // The file as it will be written: every line followed by CR LF.
    std::string text() const;

    // Sections in file order; a name may occur twice.
    std::size_t sectionCount() const { return sections_.size(); }
    const std::string& sectionName(std::size_t section) const { return sections_[section].name; }
    // Keys of one section in file order.
    std::vector<std::string> keyNames(std::size_t section) const;
    // Text after the '=' of the first `key` of the section, blanks trimmed.
    std::optional<std::string> value(std::size_t section, const std::string& key) const;
    // Value as a decimal integer: empty when the key is missing, its text is
    // empty or not a whole integer within int range ("fast", "12abc").
    std::optional<int> intValue(std::size_t section, const std::string& key) const;

    // The file line by line, for a reader that checks every line (the
    // station's recipe names the line of each complaint): its number from 1,
    // what it is, and for a section or key its name (and a key's value).
    enum class LineKind { Blank, Comment, Section, Key, Other };
    struct LineView {
        std::size_t number;
        LineKind kind;
        std::string name;
        std::string value;
    };
    std::vector<LineView> lineViews() const;

    // Name-based look-ups: the first section of that name.
    std::optional<std::size_t> findSection(const std::string& name) const;
    std::optional<int> intValue(const std::string& section, const std::string& key) const;

    // Stores "key = value" into the first section of that name: replaces the
    // key's line, or adds a line after the section's last key, or adds the
    // section at the end of the file.
    void putString(const std::string& section, const std::string& key, const std::string& value);
    void putInt(const std::string& section, const std::string& key, long long value);
    void putUInt(const std::string& section, const std::string& key, unsigned long long value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        std::string raw;    // the line as read or as last stored, without its end
        std::string name;   // section or key name
        std::string value;  // key value, trimmed
    };
    struct Section {
        std::string name;
        std::size_t header;             // line index of "[name]"
        std::vector<std::size_t> keys;  // line indexes of its keys
    };

    static Line classify(const std::string& raw, bool inSection);
    void reindex();
    std::optional<std::size_t> findKeyLine(std::size_t section, const std::string& key) const;

    std::vector<Line> lines_;
    std::vector<Section> sections_;
};

// Whole-text decimal integer (optional sign, digits, blanks around); empty otherwise.
std::optional<int> parseIniInt(const std::string& text);

}  // namespace dravolt
