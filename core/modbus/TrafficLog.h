#pragma once
// The message console kept: its lines, which the window shows newest first,
// saved to a text file oldest first.

#include <string>
#include <vector>

namespace dravolt {

// The text of a log file: the lines given newest first, written oldest
// first, each ended by a newline.
std::string TrafficLogText(const std::vector<std::string>& newestFirst);

// Writes that text to `path` whole or not at all; false with the reason in `error`.
bool SaveTrafficLog(const std::string& path, const std::vector<std::string>& newestFirst, std::string& error);

}  // namespace dravolt
