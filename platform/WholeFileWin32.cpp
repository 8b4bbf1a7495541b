// Files written whole or not at all, on Win32: a temporary file beside the
// target, created exclusively and flushed to disk, then moved over the
// target with MoveFileExW; and files that grow line by line, each line
// written under a lock of the file (LockFileEx). Paths are UTF-8, handed to
// the wide calls. A new file's folder entry is not synced on its own:
// Windows has no documented call for a folder; NTFS journals the entry.

#include "platform/WholeFile.h"
#include "platform/WholeFileShared.h"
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

// The attributes a replaced file keeps. Read-only is not among them: the
// move over such a file fails, as the user would expect of it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The longest name of a folder entry is 255 UTF-16 units; a UTF-8 name of
// that many bytes never has more.
constexpr std::size_t kLongestName = 255;

bool writeAll(HANDLE file, const uint8_t* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!WriteFile(file, bytes + done, chunk, &n, nullptr))
            return false;
        done += n;
    }
    return true;
}

// The file a name stands for: a symbolic link or a junction (or a chain of
// them) is followed, so that the file it points to is replaced and the link
// stays. Any other name stands for itself.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
        final.resize(n);
        n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (n == 0 || n >= final.size())
        return path;
    final.resize(n);
    return final;
}

}  // namespace

bool writeSystemFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target = finalTarget(widen(path));
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    // A file that is replaced keeps its attributes (hidden, system, archive);
    // a new one gets the normal ones.
    const DWORD old = GetFileAttributesW(target.c_str());
    const DWORD attributes = old == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : (old & kKeptAttributes);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        const std::string name = temporaryName(narrow(target.filename().wstring()), GetCurrentProcessId(), attempt,
                                               kLongestName);
        temp = (folder / widen(name)).wstring();
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = lastErrorText(path);
        return false;
    }
    bool written = writeAll(file, static_cast<const uint8_t*>(data), size) && FlushFileBuffers(file) != 0;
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
    // A line cut short before is ended first, in the same write.
    const std::string line = lineToAppend(text, endsInsideLine(file));
    DWORD n = 0;
    const bool written = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) != 0;
    bool kept = false;
    if (!written)
        error = win32ErrorText(GetLastError());
    else if (n < line.size())
        error = shortAppendText(n, line.size());
    else if (sync && !FlushFileBuffers(file))
        error = win32ErrorText(GetLastError());
    else
        kept = true;
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    return kept;
}

}  // namespace dravolt
