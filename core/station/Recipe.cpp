#include "core/station/Recipe.h"

#include "core/params/ParamFileCheck.h"
#include "core/settings/IniFile.h"
#include "core/text/Number.h"
#include "platform/Utf8Path.h"
#include "platform/crypto/Sha256.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace dravolt::station {

bool parseVersion(const std::string& text, int& word) {
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (whole.empty() || whole.size() > 3 || fraction.size() > 2 || (point != std::string::npos && fraction.empty()))
        return false;
    for (char c : whole + fraction)
        if (c < '0' || c > '9')
            return false;
    int value = std::stoi(whole) * 100;
    if (!fraction.empty())
        value += std::stoi(fraction) * (fraction.size() == 1 ? 10 : 1);
    if (value > 65535)
        return false;
    word = value;
    return true;
}

namespace {

bool parseYesNo(const std::string& text, bool& value) {
    if (text == "yes" || text == "no") {
        value = text == "yes";
        return true;
    }
    return false;
}

// Reads one section's keys: each key's reader turns its text into the
// recipe's field, or says what is wrong with it.
struct KeyReader {
    const char* name;
    std::function<bool(const std::string& value, std::string& problem)> read;
};

class RecipeReader {
public:
    RecipeReader(const std::string& path, Recipe& recipe) : path_(path), recipe_(recipe) {
        folder_ = pathFromUtf8(path).parent_path();
    }

    bool read(std::string& error);

private:
    std::vector<KeyReader> keysOf(const std::string& section);
    bool fail(std::size_t line, const std::string& text, std::string& error) const {
        error = path_ + ":" + std::to_string(line) + ": " + text;
        return false;
    }
    // A file named in the recipe, relative to its folder; it must exist.
    bool existingFile(const std::string& value, std::string& resolved, std::string& problem) const {
        if (value.empty()) {
            problem = "no file named";
            return false;
        }
        std::filesystem::path file = pathFromUtf8(value);
        if (file.is_relative())
            file = folder_ / file;
        resolved = utf8FromPath(file.lexically_normal());
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            problem = "no such file: " + resolved;
            return false;
        }
        if (!openInputFile(resolved)) {
            problem = "cannot read " + resolved;
            return false;
        }
        return true;
    }
    static KeyReader number(const char* name, long min, long max, int& field) {
        return {name, [name, min, max, &field](const std::string& value, std::string& problem) {
                    long parsed = 0;
                    if (!parseNumber(value, min, max, parsed)) {
                        problem = std::string(name) + " needs a whole number " + std::to_string(min) + ".." +
                                  std::to_string(max) + ", not \"" + value + "\"";
                        return false;
                    }
                    field = static_cast<int>(parsed);
                    return true;
                }};
    }
    static KeyReader decimal(const char* name, double min, double max, const char* range, double& field) {
        return {name, [name, min, max, range, &field](const std::string& value, std::string& problem) {
                    if (!parseDecimal(value, min, max, field)) {
                        problem = std::string(name) + " needs a number " + range + ", not \"" + value + "\"";
                        return false;
                    }
                    return true;
                }};
    }
    static KeyReader yesNo(const char* name, bool& field) {
        return {name, [name, &field](const std::string& value, std::string& problem) {
                    if (!parseYesNo(value, field)) {
                        problem = std::string(name) + " is yes or no, not \"" + value + "\"";
                        return false;
                    }
                    return true;
                }};
    }
    KeyReader file(const char* name, std::string& field) const {
        return {name, [this, &field](const std::string& value, std::string& problem) {
                    return existingFile(value, field, problem);
                }};
    }
    // A parameter file is checked whole here, before any drive is touched:
    // a station has no one to confirm values outside their ranges.
    KeyReader paramFile(const char* name, std::string& field) const {
        return {name, [this, &field](const std::string& value, std::string& problem) {
                    if (!existingFile(value, field, problem))
                        return false;
                    const ParamFileCheck check = ReadCheckedParamFile(field);
                    problem = check.problemText();
                    return check.sendable(false);
                }};
    }

    std::string path_;
    Recipe& recipe_;
    std::filesystem::path folder_;
    std::string kindText_;
    long pulseTolerance_ = 0;
};

std::vector<KeyReader> RecipeReader::keysOf(const std::string& section) {
    Recipe& r = recipe_;
    if (section == "firmware")
        return {file("file", r.firmwarePath),
                {"kind",
                 [this](const std::string& value, std::string& problem) {
                     if (value != "hex" && value != "ehex") {
                         problem = "kind is hex or ehex, not \"" + value + "\"";
                         return false;
                     }
                     kindText_ = value;
                     return true;
                 }},
                number("boot-baud", 1, 10000000, r.bootBaud),
                file("loader", r.loaderPath),
                file("key-file", r.keyFile)};
    if (section == "drive")
        return {{"version",
                 [&r](const std::string& value, std::string& problem) {
                     if (!parseVersion(value, r.version)) {
                         problem = "version is word 94 as the status bar shows it (0..655.35, e.g. 1.04), not \"" +
                                   value + "\"";
                         return false;
                     }
                     return true;
                 }},
                number("driver-id", 0, 65535, r.driverId)};
    if (section == "parameters")
        return {paramFile("file", r.paramPath), yesNo("save-eeprom", r.saveEeprom)};
    if (section == "motion") {
        MotionCheck& m = r.motion;
        return {number("jog-speed", 1, 3000, m.jogSpeed),
                decimal("seconds", 0.1, 600, "0.1..600", m.seconds),
                number("speed-tolerance", 0, 3000, m.speedTolerance),
                {"pulse-tolerance",
                 [this](const std::string& value, std::string& problem) {
                     if (!parseNumber(value, 0, 2147483647L, pulseTolerance_)) {
                         problem = "pulse-tolerance needs a whole number 0..2147483647, not \"" + value + "\"";
                         return false;
                     }
                     return true;
                 }},
                decimal("bus-voltage-min", 0, 655.35, "0..655.35", m.busVoltageMin),
                decimal("bus-voltage-max", 0, 655.35, "0..655.35", m.busVoltageMax),
                yesNo("no-alarm", m.noAlarm)};
    }
    return {};
}

bool RecipeReader::read(std::string& error) {
    std::error_code ec;
    const std::filesystem::path file = pathFromUtf8(path_);
    if (!std::filesystem::is_regular_file(file, ec))
        return fail(0, "no such recipe file", error);
    std::string text;
    if (!readFileBytes(path_, text))
        return fail(0, "cannot read the recipe", error);
    // The bytes hashed are the bytes read: the records say which recipe a
    // unit got, whatever happens to the file later.
    if (!Sha256OfBytes(text, recipe_.sha256))
        return fail(0, "cannot compute the recipe's SHA-256", error);
    recipe_.name = utf8FromPath(file.filename());
    if (text.find('\0') != std::string::npos)
        return fail(0, "the recipe is damaged (a NUL byte)", error);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);  // the mark an editor may put before UTF-8 text
    IniFile ini;
    ini.parse(text);

    // The keys each section needs, and where each section began.
    std::set<std::string> sectionsSeen;
    std::set<std::string> keysSeen;
    std::map<std::string, std::size_t> lineOf;  // "section" and "section.key": the line that gave it
    std::string section;
    std::size_t sectionLine = 0;
    std::vector<KeyReader> readers;
    auto closeSection = [&](std::string& problem) {
        if (section.empty())
            return true;
        const auto has = [&](const char* key) { return keysSeen.count(key) != 0; };
        if ((section == "firmware" || section == "parameters") && !has("file"))
            problem = "[" + section + "] needs a file";
        else if (section == "motion")
            for (const char* key :
                 {"jog-speed", "seconds", "speed-tolerance", "pulse-tolerance", "bus-voltage-min", "bus-voltage-max"})
                if (!has(key) && problem.empty())
                    problem = std::string("[motion] needs ") + key;
        return problem.empty();
    };
    for (const IniFile::LineView& line : ini.lineViews()) {
        std::string problem;
        switch (line.kind) {
        case IniFile::LineKind::Blank:
        case IniFile::LineKind::Comment: break;
        case IniFile::LineKind::Other:
            return fail(line.number,
                        section.empty() ? "a line outside a section" : "neither a section, a key = value nor a comment",
                        error);
        case IniFile::LineKind::Section:
            if (!closeSection(problem))
                return fail(sectionLine, problem, error);
            if (keysOf(line.name).empty())
                return fail(line.number,
                            "unknown section [" + line.name + "] (firmware, drive, parameters and motion are known)",
                            error);
            if (!sectionsSeen.insert(line.name).second)
                return fail(line.number, "section [" + line.name + "] given twice", error);
            section = line.name;
            sectionLine = line.number;
            lineOf[section] = line.number;
            keysSeen.clear();
            readers = keysOf(section);
            break;
        case IniFile::LineKind::Key: {
            const KeyReader* reader = nullptr;
            for (const auto& candidate : readers)
                if (line.name == candidate.name)
                    reader = &candidate;
            if (!reader) {
                std::string known;
                for (const auto& candidate : readers)
                    known += (known.empty() ? "" : ", ") + std::string(candidate.name);
                return fail(line.number, "unknown key " + line.name + " in [" + section + "] (known: " + known + ")",
                            error);
            }
            if (!keysSeen.insert(line.name).second)
                return fail(line.number, "key " + line.name + " given twice", error);
            lineOf[section + "." + line.name] = line.number;
            if (!reader->read(line.value, problem))
                return fail(line.number, problem, error);
            break;
        }
        }
    }
    std::string problem;
    if (!closeSection(problem))
        return fail(sectionLine, problem, error);

    Recipe& r = recipe_;
    r.motion.enabled = sectionsSeen.count("motion") != 0;
    r.motion.pulseTolerance = pulseTolerance_;
    if (r.motion.enabled && r.motion.busVoltageMin > r.motion.busVoltageMax)
        return fail(lineOf["motion.bus-voltage-max"], "bus-voltage-max is below bus-voltage-min", error);
    if (!r.firmwarePath.empty()) {
        const bool ehexName = r.firmwarePath.size() >= 5 && r.firmwarePath.substr(r.firmwarePath.size() - 5) == ".ehex";
        r.kind = (kindText_.empty() ? ehexName : kindText_ == "ehex") ? bsl::FirmwareKind::Ehex
                                                                      : bsl::FirmwareKind::Hex;
        if (!bsl::firmwareKindFits(r.firmwarePath, r.kind))
            return fail(lineOf["firmware.file"],
                        std::string("the file's name does not fit the kind ") +
                            (r.kind == bsl::FirmwareKind::Ehex ? "ehex" : "hex") + ": " + r.firmwarePath,
                        error);
        // A flash is judged by the version the drive reports after it.
        if (r.version < 0)
            return fail(lineOf["firmware"],
                        "[firmware] needs the version the drive must report after the flash ([drive] version)", error);
    }
    if (r.firmwarePath.empty() && r.paramPath.empty() && !r.motion.enabled && r.version < 0 && r.driverId < 0)
        return fail(0, "the recipe has no step: give [firmware], [drive], [parameters] or [motion]", error);
    return true;
}

}  // namespace

bool readRecipe(const std::string& path, Recipe& recipe, std::string& error) {
    recipe = Recipe{};
    recipe.path = path;
    RecipeReader reader(path, recipe);
    return reader.read(error);
}

}  // namespace dravolt::station
