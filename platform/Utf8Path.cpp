#include "platform/Utf8Path.h"

#include <sstream>
#include <system_error>

#ifdef _WIN32
#include "platform/WideText.h"
#endif

namespace dravolt {

std::filesystem::path pathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(widen(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return narrow(path.wstring());
#else
    return path.string();
#endif
}

std::ifstream openInputFile(const std::string& utf8Path, std::ios::openmode mode) {
    return std::ifstream(pathFromUtf8(utf8Path), mode | std::ios::in);
}

bool openable(const std::string& utf8Path) {
    std::error_code ec;
    return !utf8Path.empty() && !std::filesystem::is_directory(pathFromUtf8(utf8Path), ec);
}

bool readFileBytes(const std::string& utf8Path, std::string& bytes) {
    bytes.clear();
    if (!openable(utf8Path))
        return false;
    std::ifstream file = openInputFile(utf8Path);
    if (!file)
        return false;
    std::ostringstream all;
    all << file.rdbuf();
    if (file.bad())
        return false;
    bytes = std::move(all).str();
    return true;
}

}  // namespace dravolt
