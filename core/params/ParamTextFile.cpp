// CSV and JSON parameter sets, read back.

#include "core/params/ParamTextFile.h"

#include "core/text/JsonReader.h"
#include "core/text/Number.h"

#include <algorithm>

namespace dravolt {

namespace {

// Turns the text of a CSV or JSON parameter set into register words, collecting a message for each
// thing that makes it no valid set. Both readers cut their text into rows and hand every usable
// row to one SetReader, which checks it and writes the words, given flags and faults of the
// caller's ParamFileCheck. A bad row adds a fault and reading goes on, so one pass can report
// several problems. Missing rows can only be told at the end, so requireRows comes after the last
// take.
std::string regText(int reg) {
    return "register " + std::to_string(reg) + " " + ParamMap()[static_cast<std::size_t>(reg)].name;
}

// The position in the label list is the register's value, so the third label gives 2. Both tables'
// lists are searched because a file may carry either wording. The match is exact, and `value` is
// left alone when nothing matches.
bool findLabel(int reg, const std::string& text, long& value) {
    for (LabelTable table : {LabelTable::Parameter, LabelTable::Comparison}) {
        const std::vector<std::string> labels = ParamLabels(reg, table);
        const auto at = std::find(labels.begin(), labels.end(), text);
        if (at != labels.end()) {
            value = static_cast<long>(at - labels.begin());
            return true;
        }
    }
    return false;
}

// One register's value, as a table row shows it, into the check's words.
class SetReader {
public:
    // Keeps a reference, so the check must outlive the reader. Its given flags should start out
    // false, since a flag already set makes that register count as given twice.
    explicit SetReader(ParamFileCheck& check) : check_(check) {}

    // `where` names the place in the file ("line 5"); `name`, when the file
    // names the register, must be the register's own.
    void take(const std::string& where, const std::string& regField, const std::string* name,
              const std::string& value) {
        long reg = 0;
        if (!parseNumber(regField, 0, static_cast<long>(kParamCount) - 1, reg)) {
            fault(where + ": \"" + regField + "\" is not a register number 0 to 199");
            return;
        }
        const int r = static_cast<int>(reg);
        const ParamDef& def = ParamMap()[static_cast<std::size_t>(r)];
        // A 32-bit value arrives whole at its low register, so a row for the high word could only
        // contradict it. Refusing it here also means the duplicate test below sees only registers
        // that own a value.
        if (def.dataType == PARAM_32HI) {
            fault(where + ": register " + std::to_string(r) + " is the high word of " + std::to_string(r - 1) +
                  ", whose value covers both");
            return;
        }
        if (check_.given[static_cast<std::size_t>(r)]) {
            fault(where + ": " + regText(r) + " is given twice");
            return;
        }
        // A name that belongs to another register points to a shifted or edited row, and its value
        // would land in the wrong place. A null name skips the test.
        if (name && *name != def.name) {
            fault(where + ": register " + std::to_string(r) + " is " + def.name + ", not " + *name);
            return;
        }
        long number = 0;
        // An enumerated register without a label list, such as 35, is read as a plain number and
        // gets the plain number's fault text.
        const bool labelled = def.enumerated && !ParamLabels(r, LabelTable::Parameter).empty();
        // Labels are tried first, then a whole number, so an enumerated register may also be given
        // by its position. The limits passed here span signed 32 bits; the register's own width is
        // checked below.
        if (!(labelled && findLabel(r, value, number)) && !parseNumber(value, -2147483648L, 2147483647L, number)) {
            fault(where + ": " + regText(r) + " = \"" + value + "\" is " +
                  (labelled ? "not one of its labels" : "not a whole number"));
            return;
        }
        // These limits are what the register can hold, not its entry limits. U16 and enumerated
        // registers keep 0 to 65535, so 40000 fits a U16 register but not an S16 one, and -1 fits
        // the S16 one only.
        long low = 0;
        long high = 65535;
        if (def.dataType == PARAM_S16 && !def.enumerated) {
            low = -32768;
            high = 32767;
        } else if (def.dataType == PARAM_32LO && !def.enumerated) {
            low = -2147483648L;
            high = 2147483647L;
        }
        if (number < low || number > high) {
            fault(where + ": " + regText(r) + " = " + value + " does not fit in its register");
            return;
        }
        // The conversion to unsigned gives two's complement, so one split serves every type. An
        // S16 value of -1 is stored as 65535; a 32-bit value of -70000 becomes low word 61072 and
        // high word 65534.
        const auto bits = static_cast<uint32_t>(number);
        check_.words[static_cast<std::size_t>(r)] = static_cast<uint16_t>(bits & 0xFFFF);
        check_.given[static_cast<std::size_t>(r)] = true;
        // Both words are marked given, so applying the set never joins a new low word to an old
        // high word.
        if (def.dataType == PARAM_32LO && r + 1 < static_cast<int>(kParamCount)) {
            check_.words[static_cast<std::size_t>(r) + 1] = static_cast<uint16_t>(bits >> 16);
            check_.given[static_cast<std::size_t>(r) + 1] = true;
        }
    }

    void fault(const std::string& text) { check_.faults.push_back(text); }

    // Every table row must be there: a set with rows left out is not one.
    void requireRows() {
        // A register whose row was refused in take is still not given, so it is listed here as
        // well as in its own fault. High words own no row and are not asked for.
        for (int reg : ParamRows(0, static_cast<int>(kParamCount)))
            if (!check_.given[static_cast<std::size_t>(reg)])
                fault("no value for " + regText(reg));
    }

private:
    ParamFileCheck& check_;
};

// The views point into the caller's text, which must stay alive while they are used. A closing
// newline adds no line: "a\n" gives one line, "a\n\n" gives "a" and an empty one.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        result.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The fields of one CSV line; false when a quoted field is not closed
// or is followed by anything but a comma.
bool csvFields(std::string_view line, std::vector<std::string>& fields) {
    // The caller reuses one vector for all lines, so the fields of the line before must go first.
    fields.clear();
    std::size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at >= line.size())
                    return false;
                if (line[at] == '"') {
                    // A doubled quote inside a quoted field stands for one quote, so "a ""b""" is
                    // read as a "b". A single quote ends the field.
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at++];
            }
            if (at < line.size() && line[at] != ',')
                return false;
        } else {
            // Without a further comma, find returns npos and the minimum turns that into the end
            // of the line.
            const std::size_t end = std::min(line.find(',', at), line.size());
            field.assign(line.substr(at, end - at));
            at = end;
        }
        fields.push_back(std::move(field));
        if (at >= line.size())
            return true;
        // After a comma at the very end of the line, the next round adds an empty field, so "a,"
        // has two fields. An empty last column therefore still counts.
        ++at;  // the comma
    }
}

std::string_view withoutBom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

}  // namespace

// Only the first column's name is compared, so a file with an altered header still counts as CSV
// and ReadParamCsv can name the wrong header.
bool LooksLikeParamCsv(std::string_view text) { return withoutBom(text).substr(0, 8) == "address,"; }

bool LooksLikeParamJson(std::string_view text) {
    text = withoutBom(text);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
}

void ReadParamCsv(std::string_view text, ParamFileCheck& check) {
    check.kind = ParamFileKind::Csv;
    SetReader reader(check);
    std::vector<std::string_view> all = lines(withoutBom(text));
    // The whole header must match, because the fields are picked by position further down.
    // Returning at once keeps requireRows from burying this fault under one for every table row.
    if (all.empty() || all.front() != kParamCsvHeader) {
        reader.fault("line 1 is not the header " + std::string(kParamCsvHeader));
        return;
    }
    std::vector<std::string> fields;
    for (std::size_t n = 1; n < all.size(); ++n) {
        const std::string where = "line " + std::to_string(n + 1);
        if (all[n].empty()) {
            // One empty line at the very end is accepted; an empty line before that is a fault.
            if (n + 1 == all.size())
                break;  // the end of the last line
            reader.fault(where + " is empty");
            continue;
        }
        // Lines were split before quotes are looked at, so a quoted field that runs over a line
        // break is seen as unclosed and refused here.
        if (!csvFields(all[n], fields) || fields.size() != 8) {
            reader.fault(where + " does not have the header's 8 fields");
            continue;
        }
        // Only address, name and value are used. The default, unit, limits and access columns must
        // be present but are not compared with the map.
        reader.take(where, fields[0], &fields[1], fields[2]);
    }
    reader.requireRows();
}

void ReadParamJson(std::string_view text, ParamFileCheck& check) {
    check.kind = ParamFileKind::Json;
    SetReader reader(check);
    JsonValue root;
    std::string error;
    if (ParseJson(withoutBom(text), root, error) != JsonResult::Parsed) {
        reader.fault("not JSON: " + error);
        return;
    }
    // A value: a number, or text (a label); anything else is no value.
    auto valueText = [](const JsonValue* v, std::string& out) {
        if (!v || (v->type != JsonValue::Type::Number && v->type != JsonValue::Type::String))
            return false;
        // A number is passed on as its text, so take applies the same rules to it as to a CSV
        // field.
        out = v->text;
        return true;
    };
    // Returns null when the row has no name, which skips the name test in take. Otherwise the
    // pointer refers to `out`, so that string must live until take returns. A name that is not a
    // string is replaced by a fixed text, so it is compared rather than passed over.
    auto nameOf = [](const JsonValue& row, std::string& out) -> const std::string* {
        const JsonValue* name = row.member("name");
        if (!name)
            return nullptr;
        out = name->type == JsonValue::Type::String ? name->text : "a name that is no text";
        return &out;
    };
    std::string value;
    std::string name;
    if (root.type == JsonValue::Type::Array) {
        for (std::size_t n = 0; n < root.items.size(); ++n) {
            const JsonValue& row = root.items[n];
            const std::string where = "row " + std::to_string(n + 1);
            const JsonValue* address = row.member("address");
            if (row.type != JsonValue::Type::Object || !address || address->type != JsonValue::Type::Number ||
                !valueText(row.member("value"), value)) {
                reader.fault(where + " is not an object with a numeric \"address\" and a \"value\"");
                continue;
            }
            reader.take(where, address->text, nameOf(row, name), value);
        }
    } else if (root.type == JsonValue::Type::Object) {
        for (std::size_t i = 0; i < root.keys.size(); ++i) {
            const std::string& key = root.keys[i];
            const JsonValue& member = root.items[i];
            const std::string where = "key \"" + key + "\"";
            // A key may hold the value directly, as in "17": 1, or an object with a "value" and
            // perhaps a "name". Only the object form can have its name checked.
            const JsonValue* v = member.type == JsonValue::Type::Object ? member.member("value") : &member;
            if (!valueText(v, value)) {
                reader.fault(where + " has no number or label as its value");
                continue;
            }
            reader.take(where, key, member.type == JsonValue::Type::Object ? nameOf(member, name) : nullptr, value);
        }
    } else {
        reader.fault("neither an array of rows nor an object keyed by register number");
        return;
    }
    reader.requireRows();
}

}  // namespace dravolt
