#pragma once
// Where the core writes its user-visible lines. The configurator's window
// inserts each line at the top, the updater's appends it; the CLI prints it;
// tests collect it.

#include <string>

namespace dravolt {

class Console {
public:
    virtual ~Console() = default;
    virtual void line(const std::string& text) = 0;
};

}  // namespace dravolt
