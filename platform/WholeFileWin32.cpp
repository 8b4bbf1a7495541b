// Files written whole or not at all, on Win32: a temporary file beside the
// target, created exclusively and flushed to disk, then moved over the
// target with MoveFileExW; and files that grow line by line, each line
// written under a lock of the file (LockFileEx). Paths are UTF-8, handed to
// the wide calls. A new file's folder entry is not synced on its own:
// Windows has no documented call for a folder; NTFS journals the entry.

#include "platform/WholeFile.h"
#include "platform/WideText.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace dravolt {

namespace {

std::string lastErrorText(const std::string& path) { return path + ": " + win32ErrorText(GetLastError()); }

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Whether the file ends inside a line: one cut short by a full disk, by
// this program or another appending to the same file.
bool endsInsideLine(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return false;
    OVERLAPPED at{};
    const auto last = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(last & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = '\n';
    DWORD n = 0;
    return ReadFile(file, &byte, 1, &n, &at) && n == 1 && byte != '\n';
}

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
    if (file_ != -1)
        CloseHandle(handleOf(file_));
}

bool AppendFileConsole::open(const std::string& path, std::string& error) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file. Shared, so that other programs append to it too; read,
    // so that the last byte can be looked at before each line.
    HANDLE file = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastErrorText(path);
        return false;
    }
    if (file_ != -1)
        CloseHandle(handleOf(file_));
    file_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void AppendFileConsole::line(const std::string& text) {
    std::string ignored;
    put(text, false, ignored);
}

bool AppendFileConsole::appendSynced(const std::string& text, std::string& error) { return put(text, true, error); }

bool AppendFileConsole::put(const std::string& text, bool sync, std::string& error) {
    if (file_ == -1) {
        error = "not open";
        return false;
    }
    HANDLE file = handleOf(file_);
    // Several dravolt processes may append to one report: the whole file is
    // locked from the look at its last byte to the end of the line's one
    // write, so that no line lands inside or over another.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        error = win32ErrorText(GetLastError());
        return false;
    }
    // A line cut short before is ended first, in the same write, so that
    // this one stands on its own.
    const std::string line = (endsInsideLine(file) ? "\n" : "") + text + '\n';
    DWORD n = 0;
    const bool written = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) != 0;
    bool kept = false;
    if (!written)
        error = win32ErrorText(GetLastError());
    else if (n < line.size())
        error = "only " + std::to_string(n) + " of the line's " + std::to_string(line.size()) +
                " bytes written (disk full?)";
    else if (sync && !FlushFileBuffers(file))
        error = win32ErrorText(GetLastError());
    else
        kept = true;
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    return kept;
}

}  // namespace dravolt
