#include "platform/ProcessText.h"

#include "platform/Utf8Path.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include "platform/WideText.h"

#include <cwchar>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
extern char** environ;
#endif

namespace dravolt {

#ifdef _WIN32

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)  // out of memory: the narrow arguments are better than none
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string environmentValue(const char* name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    return value ? narrow(value) : std::string();
}

std::vector<std::pair<std::string, std::string>> environmentEntries(const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return entries;
    // One "name=value" after the other, each ended by a null, the block by an
    // empty one. Names starting with '=' are the shell's drive folders.
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        const std::string text = narrow(entry);
        const std::size_t eq = text.find('=', 1);
        if (eq != std::string::npos && text.compare(0, prefix.size(), prefix) == 0)
            entries.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

std::string programFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return ".";
        if (length < name.size()) {
            name.resize(length);
            return utf8FromPath(std::filesystem::path(name).parent_path());
        }
        name.resize(name.size() * 2);  // cut short: a longer name than MAX_PATH
    }
}

#else

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : std::string();
}

std::vector<std::pair<std::string, std::string>> environmentEntries(const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (char** env = environ; env && *env; ++env) {
        const std::string text(*env);
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos && text.compare(0, prefix.size(), prefix) == 0)
            entries.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    return entries;
}

std::string programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : utf8FromPath(exe.parent_path());
}

#endif

}  // namespace dravolt
