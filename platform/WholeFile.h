#pragma once
// Files written whole or not at all, and files that grow line by line.

#include "platform/Console.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dravolt {

// Writes `size` bytes to `path` whole or not at all: the bytes go to a
// temporary file in the same folder, created exclusively, which is flushed to
// disk and then renamed over the target. Returns true when the file holds
// the bytes; false with the reason in `error` ("PATH: what went wrong"), the
// old file (if any) left as it was and the temporary file removed. A file
// that is replaced keeps its permissions; a file that already has the name a
// temporary file would take is never touched.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error);
inline bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

// A console whose lines are appended to a text file, each with a newline, as
// they come: a run that is killed keeps every line written before.
class AppendFileConsole final : public Console {
public:
    AppendFileConsole() = default;
    ~AppendFileConsole() override;
    AppendFileConsole(const AppendFileConsole&) = delete;
    AppendFileConsole& operator=(const AppendFileConsole&) = delete;

    // Opens (creates) `path` for appending; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    void line(const std::string& text) override;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace dravolt
