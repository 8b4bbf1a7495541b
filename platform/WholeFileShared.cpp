// The part of the file writers that is the same on every system.

#include "platform/WholeFileShared.h"

#include "platform/WholeFile.h"

#include <algorithm>

namespace dravolt {

std::string temporaryName(const std::string& name, unsigned long pid, unsigned attempt, std::size_t longest) {
    const std::string suffix = "." + std::to_string(pid) + "." + std::to_string(attempt) + ".tmp";
    std::size_t keep = std::min(name.size(), longest - 1 - suffix.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;  // not inside a UTF-8 character
    return "." + name.substr(0, keep) + suffix;
}

std::string lineToAppend(const std::string& text, bool afterCutLine) {
    return (afterCutLine ? "\n" : "") + text + '\n';
}

std::string shortAppendText(std::size_t written, std::size_t size) {
    return "only " + std::to_string(written) + " of the line's " + std::to_string(size) + " bytes written (disk full?)";
}

void AppendFileConsole::line(const std::string& text) {
    std::string ignored;
    put(text, false, ignored);
}

bool AppendFileConsole::appendSynced(const std::string& text, std::string& error) { return put(text, true, error); }

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    if (path.empty()) {
        error = "no file chosen";
        return false;
    }
    return writeSystemFile(path, data, size, error);
}

}  // namespace dravolt
