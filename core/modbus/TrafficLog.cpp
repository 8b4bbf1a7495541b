/*
 * Walks the newest-first console lines in reverse to build oldest-first text, then passes it in
 * one piece to WriteWholeFile, whose result and error text go straight back.
 */
#include "core/modbus/TrafficLog.h"

#include "platform/WholeFile.h"

namespace dravolt {

std::string TrafficLogText(const std::vector<std::string>& newestFirst) {
    std::string text;
    for (auto line = newestFirst.rbegin(); line != newestFirst.rend(); ++line) {
        text += *line;
        text += '\n';
    }
    return text;
}

bool SaveTrafficLog(const std::string& path, const std::vector<std::string>& newestFirst, std::string& error) {
    const std::string text = TrafficLogText(newestFirst);
    return WriteWholeFile(path, text.data(), text.size(), error);
}

}  // namespace dravolt
