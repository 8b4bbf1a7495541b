#pragma once
// Files written whole or not at all, and files that grow line by line.

#include "platform/Console.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravolt {

// Writes `size` bytes to `path` whole or not at all: the bytes go to a
// temporary file in the same folder, created exclusively, which is flushed to
// disk and then renamed over the target; on POSIX the folder is synced after
// the rename. Returns true when the file holds the bytes; false with the
// reason in `error` ("PATH: what went wrong"), the old file (if any) left as
// it was and the temporary file removed (or, when only the folder's sync
// failed, the new file in place but perhaps not yet on disk). A file that is
// replaced keeps its permissions; a file that already has the name a
// temporary file would take is never touched. A symbolic link is followed:
// the file it points to is replaced, the link stays. The temporary name
// never exceeds the longest name a folder takes, however long `path`'s is.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error);
inline bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

// A console whose lines are appended to a text file, each with a newline, as
// they come: a run that is killed keeps every line written before. Each line
// goes out in one write (on Windows under a lock of the file), so that the
// lines of several programs appending to one file never mix; a line cut
// short (a full disk) is ended by the next one, which starts on a line of
// its own.
class AppendFileConsole final : public Console {
public:
    AppendFileConsole() = default;
    ~AppendFileConsole() override;
    AppendFileConsole(const AppendFileConsole&) = delete;
    AppendFileConsole& operator=(const AppendFileConsole&) = delete;

    // Opens (creates) `path` for appending; false with the reason in `error`.
    // A file created here has its folder synced (POSIX).
    bool open(const std::string& path, std::string& error);
    void line(const std::string& text) override;
    // The line written, flushed and synced to disk before it returns: a
    // record that must survive a crash or power loss right after it. False
    // with the reason in `error` when it may not have been kept.
    bool appendSynced(const std::string& text, std::string& error);

private:
    bool put(const std::string& text, bool sync, std::string& error);

    std::intptr_t file_ = -1;  // the descriptor (POSIX) or HANDLE (Windows); -1: none
};

}  // namespace dravolt
