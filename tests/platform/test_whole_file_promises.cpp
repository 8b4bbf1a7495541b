// What WholeFile.h promises of every file written whole, on each system's
// writer: a name as long as a folder takes is written (its temporary name is
// shortened), a symbolic link at the target is followed (the file it points
// to is replaced, the link stays) and a replaced file keeps its attributes.
// Plain C++ without Qt, so that the Win32 writer is checked under Wine.

#include "platform/Utf8Path.h"
#include "platform/WholeFile.h"
#include "tests/platform/PlainCheck.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace dravolt;
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in = openInputFile(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of 255 bytes, the longest a folder entry may have, in one-, two- and
// three-byte UTF-8 characters: a temporary name built by adding to them
// would be refused.
void longestNames(const std::string& folder) {
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE5\x8F\x82"};
    for (const std::string& piece : pieces) {
        std::string name;
        while (name.size() + piece.size() <= 255)
            name += piece;
        const std::string path = folder + "/" + name;
        std::string error;
        check(WriteWholeFile(path, std::string("first"), error),
              "a " + std::to_string(name.size()) + "-byte name written: " + error);
        check(WriteWholeFile(path, std::string("second"), error), "a long name replaced: " + error);
        check(readAll(path) == "second", "a long name holds the bytes written last");
        std::error_code ec;
        std::size_t entries = 0;
        for (auto it = fs::directory_iterator(pathFromUtf8(folder), ec); !ec && it != fs::directory_iterator(); ++it)
            ++entries;
        check(entries == 1, "no temporary file is left beside a long name");
        fs::remove(pathFromUtf8(path), ec);
    }
}

#ifdef _WIN32
// Wine says yes and makes nothing: the link must be there after.
bool makeLink(const std::string& to, const std::string& link) {
    return CreateSymbolicLinkW(pathFromUtf8(link).c_str(), pathFromUtf8(to).c_str(), 0) != 0 &&
           GetFileAttributesW(pathFromUtf8(link).c_str()) != INVALID_FILE_ATTRIBUTES;
}
bool isLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(pathFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
#else
bool makeLink(const std::string& to, const std::string& link) { return ::symlink(to.c_str(), link.c_str()) == 0; }
bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
#endif

// A link at the target: the file it points to gets the bytes, the link stays
// a link. A system that cannot make a link here says so and skips.
void linkFollowed(const std::string& folder) {
    const std::string real = folder + "/real.txt";
    const std::string link = folder + "/link.txt";
    std::string error;
    check(WriteWholeFile(real, std::string("old"), error), "the linked file written: " + error);
    if (!makeLink("real.txt", link)) {
        std::printf("links: skipped, this system makes none here\n");
        return;
    }
    check(WriteWholeFile(link, std::string("new"), error), "written through the link: " + error);
    check(isLink(link), "the link is still a link");
    check(readAll(real) == "new", "the file the link points to holds the new bytes");
}

// A replaced file keeps its permissions (POSIX) or its attributes (Windows).
void attributesKept(const std::string& folder) {
    const std::string path = folder + "/kept.txt";
    std::string error;
    check(WriteWholeFile(path, std::string("old"), error), "the file written: " + error);
#ifdef _WIN32
    const std::wstring wide = pathFromUtf8(path).wstring();
    const DWORD set = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    check(SetFileAttributesW(wide.c_str(), set) != 0, "the file made hidden");
    check(WriteWholeFile(path, std::string("new"), error), "the hidden file replaced: " + error);
    const DWORD got = GetFileAttributesW(wide.c_str());
    check(got != INVALID_FILE_ATTRIBUTES && (got & FILE_ATTRIBUTE_HIDDEN), "the replaced file is still hidden");
#else
    check(::chmod(path.c_str(), 0640) == 0, "the file's permissions set");
    check(WriteWholeFile(path, std::string("new"), error), "the file replaced: " + error);
    struct stat st {};
    check(::stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0640, "the replaced file keeps its permissions");
#endif
    check(readAll(path) == "new", "the replaced file holds the new bytes");
}

}  // namespace

int main() {
    std::error_code ec;
    const std::string base = utf8FromPath(fs::temp_directory_path(ec)) + "/dravolt whole " +
                             std::to_string(std::random_device{}());
    const std::string names = base + "/names";
    if (!fs::create_directories(pathFromUtf8(names), ec)) {
        std::printf("FAIL: cannot make %s\n", names.c_str());
        return 1;
    }
    longestNames(names);
    linkFollowed(base);
    attributesKept(base);
    fs::remove_all(pathFromUtf8(base), ec);
    if (failures == 0)
        std::printf("every promise kept\n");
    return failures == 0 ? 0 : 1;
}
