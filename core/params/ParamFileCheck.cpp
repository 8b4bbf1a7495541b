// The check of a parameter file: its kind, its structure, its values' ranges.

#include "core/params/ParamFileCheck.h"

#include "core/params/ParamFile.h"
#include "core/params/ParamTextFile.h"
#include "platform/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace dravolt {

namespace {
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kCR = 0x0D;
// Limits the length of a message when a file has many problems.
constexpr std::size_t kShownProblems = 3;

// Joins the first problems with semicolons and counts the rest: of five problems, three are
// written out, followed by "; and 2 more".
std::string firstOf(const std::vector<std::string>& problems) {
    std::string text;
    for (std::size_t k = 0; k < problems.size() && k < kShownProblems; ++k)
        text += (k ? "; " : "") + problems[k];
    if (problems.size() > kShownProblems)
        text += "; and " + std::to_string(problems.size() - kShownProblems) + " more";
    return text;
}

// The structure of the register image: 400 data bytes, each 0x0A stored as
// 0x0D 0x0A. Both faults are told, so that a user sees the whole story.
void checkImageStructure(const std::vector<uint8_t>& stored, ParamFileCheck& check) {
    std::size_t pairs = 0;
    // The file size stands for "none found", as no byte has that position; just the first lone
    // 0x0A is remembered.
    std::size_t loneAt = stored.size();
    for (std::size_t k = 0; k < stored.size(); ++k) {
        if (stored[k] != kLF)
            continue;
        if (k > 0 && stored[k - 1] == kCR)
            ++pairs;
        else if (loneAt == stored.size())
            loneAt = k;
    }
    // Each pair counts as one data byte, so 402 stored bytes with two pairs pass as 400. A lone
    // 0x0A is not subtracted and is told as a fault of its own.
    if (stored.size() - pairs != kParamDataBytes)
        check.faults.push_back(std::to_string(stored.size()) + " bytes" +
                               (pairs ? " with " + std::to_string(pairs) + " 0x0A" : std::string()) +
                               ", where a parameter file holds " + std::to_string(kParamDataBytes) +
                               " bytes plus one for each 0x0A it holds");
    if (loneAt < stored.size())
        check.faults.push_back("a 0x0A without a 0x0D before it at byte " + std::to_string(loneAt));
}

void checkRanges(ParamFileCheck& check) {
    // Registers the file did not give are passed over, since their words here did not come from
    // it.
    for (std::size_t reg = 0; reg < kParamCount; ++reg)
        if (check.given[reg] && !ParamValueAllowed(static_cast<int>(reg), check.words))
            check.outOfRange.push_back(ParamRangeText(static_cast<int>(reg), check.words));
}
}  // namespace

// Tells one kind of problem, the most basic first: a file that could not be read has no structure
// to judge, and ranges are checked just for a well-formed one.
std::string ParamFileCheck::problemText() const {
    if (!readError.empty())
        return readError;
    if (!faults.empty())
        return name + " is not a parameter file: " + firstOf(faults);
    if (!outOfRange.empty())
        return name + " holds values outside their ranges: " + firstOf(outOfRange);
    return {};
}

void ParamFileCheck::applyTo(uint16_t* target) const {
    for (std::size_t reg = 0; reg < kParamCount; ++reg)
        if (given[reg])
            target[reg] = words[reg];
}

// Tries the register image first and the text formats when its structure does not fit, then checks
// the ranges of whatever was read. The caller gets the reasons in the returned check.
ParamFileCheck CheckParamFileBytes(const std::vector<uint8_t>& stored, const std::string& name) {
    ParamFileCheck check;
    check.name = name;
    if (stored.size() > kParamFileMaxBytes) {
        check.faults.push_back("more than " + std::to_string(kParamFileMaxBytes) + " bytes");
        return check;
    }
    checkImageStructure(stored, check);
    if (check.wellFormed()) {
        // The structure check has made sure of exactly kParamDataBytes data bytes, so the decoding
        // replaces every word and all registers can be marked as given.
        DecodeParamFile(stored, check.words.data());
        check.given.fill(true);
    } else {
        const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
        if (LooksLikeParamCsv(text) || LooksLikeParamJson(text)) {
            // The faults so far say just that the text is no register image. They are dropped so
            // that those left are the text reader's own; for bytes that look like neither text
            // format they stay as the answer.
            check.faults.clear();
            if (LooksLikeParamCsv(text))
                ReadParamCsv(text, check);
            else
                ReadParamJson(text, check);
        }
    }
    if (check.wellFormed())
        checkRanges(check);
    return check;
}

ParamFileCheck ReadCheckedParamFile(const std::string& path) {
    ParamFileCheck check;
    check.name = path;
    // The error number comes in as an argument, so errno is read before the message is built and
    // cannot be changed by that work.
    auto unreadable = [&check, &path](int error) {
        check.readError = "cannot read " + path + ": " + std::strerror(error);
        return check;
    };
    if (path.empty()) {
        check.readError = "no file chosen";
        return check;
    }
    // A folder opens like a file and reads as empty.
    std::error_code ec;
    // With an error code the query does not throw; if it fails it gives false, and opening the
    // file below decides.
    if (std::filesystem::is_directory(pathFromUtf8(path), ec))
        return unreadable(EISDIR);
    std::ifstream in = openInputFile(path);
    if (!in)
        return unreadable(errno);
    // One byte more than the limit is asked for, so a file that is too long shows itself by
    // filling the buffer and is refused by CheckParamFileBytes, without being read whole.
    std::vector<uint8_t> stored(kParamFileMaxBytes + 1);
    in.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case here,
    // so just the bad flag counts as a read error. The real length comes from gcount.
    if (in.bad())
        return unreadable(errno);
    stored.resize(static_cast<std::size_t>(in.gcount()));
    return CheckParamFileBytes(stored, path);
}

bool ParamValueAllowed(int reg, const ParamWords& words) {
    const auto i = static_cast<std::size_t>(reg);
    const ParamDef& def = ParamMap()[i];
    // Registers that are read-only or trigger an action are not judged. A high word is passed too,
    // because it is judged together with its low word.
    if (def.access != ACCESS_RW || IsActionRegister(i) || def.dataType == PARAM_32HI)
        return true;
    if (def.dataType == PARAM_32LO && i + 1 < kParamCount) {
        const ParamDef& high = ParamMap()[i + 1];
        // Both halves must match the same preset; the low word of the default with the high word
        // of the start value does not pass here and goes on to the range test.
        if ((words[i] == def.defaultValue && words[i + 1] == high.defaultValue) ||
            (words[i] == def.startValue && words[i + 1] == high.startValue))
            return true;
        const int32_t value = ParamValue32(words[i], words[i + 1]);
        return value >= ParamEntryMin(def) && value <= ParamEntryMax(def);
    }
    // A drive restored to its defaults holds these, some below the minimum.
    if (words[i] == def.defaultValue || words[i] == def.startValue)
        return true;
    // The word 0xFFFF is compared as -1 for a signed register and as 65535 for another.
    const int32_t value = def.dataType == PARAM_S16 ? ParamSigned16(words[i]) : words[i];
    return value >= ParamEntryMin(def) && value <= ParamEntryMax(def);
}

std::string ParamRangeText(int reg, const ParamWords& words) {
    const ParamDef& def = ParamMap()[static_cast<std::size_t>(reg)];
    const ParamCell cell = ParamValueCell(reg, words, LabelTable::Parameter);
    return "register " + std::to_string(reg) + " " + def.name + " = " + std::to_string(cell.number) + ", allowed " +
           std::to_string(ParamEntryMin(def)) + " to " + std::to_string(ParamEntryMax(def));
}

// Compares register by register and lists each writable parameter that would change, with its old
// and new value as shown in a table and a flag for a new value outside its range.
std::vector<ParamChange> ParamDownloadChanges(const ParamWords& drive, const ParamWords& next) {
    auto shown = [](int reg, const ParamWords& words) {
        const ParamCell cell = ParamValueCell(reg, words, LabelTable::Parameter);
        return cell.text.empty() ? std::to_string(cell.number) : cell.text;
    };
    std::vector<ParamChange> changes;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamDef& def = ParamMap()[i];
        if (def.access != ACCESS_RW || IsActionRegister(i) || def.dataType == PARAM_32HI)
            continue;
        // A 32-bit parameter gives one change under its low register even when both words differ;
        // its high register was skipped above.
        const bool wide = def.dataType == PARAM_32LO && i + 1 < kParamCount;
        if (drive[i] == next[i] && (!wide || drive[i + 1] == next[i + 1]))
            continue;
        const int reg = static_cast<int>(i);
        changes.push_back({reg, shown(reg, drive), shown(reg, next), !ParamValueAllowed(reg, next)});
    }
    return changes;
}

}  // namespace dravolt
