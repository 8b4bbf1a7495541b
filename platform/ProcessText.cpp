#include "platform/ProcessText.h"

#include "platform/Utf8Path.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include "platform/WideText.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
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

std::string programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : utf8FromPath(exe.parent_path());
}

#endif

}  // namespace dravolt
