// Files written whole or not at all, on Win32: a temporary file beside the
// target, created exclusively and flushed to disk, then moved over the
// target with MoveFileExW. Paths are UTF-8, handed to the wide calls.

#include "platform/WholeFile.h"
#include "platform/WideText.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace dravolt {

namespace {

std::string lastErrorText(const std::string& path) { return path + ": " + win32ErrorText(GetLastError()); }

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        error = "no file chosen";
        return false;
    }
    const fs::path target(widen(path));
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temp = (folder / (L"." + target.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                          std::to_wstring(attempt) + L".tmp"))
                   .wstring();
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = lastErrorText(path);
        return false;
    }
    bool written = true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (std::size_t done = 0; written && done < size;) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        written = WriteFile(file, bytes + done, chunk, &n, nullptr) != 0;
        done += n;
    }
    written = written && FlushFileBuffers(file) != 0;
    if (!written)
        error = lastErrorText(path);
    CloseHandle(file);
    if (written && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = lastErrorText(path);
    }
    if (!written)
        DeleteFileW(temp.c_str());
    return written;
}

AppendFileConsole::~AppendFileConsole() {
    if (file_)
        std::fclose(file_);
}

bool AppendFileConsole::open(const std::string& path, std::string& error) {
    std::FILE* file = _wfopen(widen(path).c_str(), L"ab");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (file_)
        std::fclose(file_);
    // Unbuffered: each line goes out in its one write, and a line that could
    // not be written is not written again with the next.
    std::setvbuf(file, nullptr, _IONBF, 0);
    file_ = file;
    return true;
}

void AppendFileConsole::line(const std::string& text) {
    std::string ignored;
    put(text, false, ignored);
}

bool AppendFileConsole::appendSynced(const std::string& text, std::string& error) { return put(text, true, error); }

bool AppendFileConsole::put(const std::string& text, bool sync, std::string& error) {
    if (!file_) {
        error = "not open";
        return false;
    }
    // One write per line, so that lines of two runs appending to the same
    // file do not interleave within a line.
    const std::string whole = text + '\n';
    if (std::fwrite(whole.data(), 1, whole.size(), file_) != whole.size() || std::fflush(file_) != 0 ||
        (sync && _commit(_fileno(file_)) != 0)) {
        error = std::strerror(errno);
        std::clearerr(file_);
        return false;
    }
    return true;
}

}  // namespace dravolt
