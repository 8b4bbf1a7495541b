#pragma once
// A console for tests: the lines kept for the test to read.

#include "platform/Console.h"

#include <string>
#include <vector>

namespace dravolt {

// Keeps the lines in the order written (oldest first).
class RecordingConsole final : public Console {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    // The n-th newest line, 0 being the newest; empty when there is none.
    std::string newest(std::size_t n = 0) const {
        return n < lines.size() ? lines[lines.size() - 1 - n] : std::string();
    }
    std::vector<std::string> lines;
};

}  // namespace dravolt
