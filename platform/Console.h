#pragma once
// Where the core writes its user-visible lines. The configurator's window
// inserts each line at the top, the updater's appends it; the CLI prints it;
// tests collect it.

#include <string>
#include <vector>

namespace dravolt {

class Console {
public:
    virtual ~Console() = default;
    virtual void line(const std::string& text) = 0;
};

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
