// What Windows reads from each program's file: the version resource (the
// project's version in numbers and in text, the names, the copyright), the
// icon in every size, and the manifest's settings, read back through the
// system's own calls from the .exe files the build made.
// test_exe_resources VERSION (PROGRAM DESCRIPTION)...

#include "platform/WideText.h"
#include "tests/platform/PlainCheck.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The text of StringFileInfo\040904B0\key; empty when there is none.
std::string versionString(const std::vector<char>& info, const char* key) {
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + dravolt::widen(key);
    void* value = nullptr;
    UINT length = 0;
    // A missing key and an empty value both come back as empty text, so the caller's comparison
    // fails with a message and no null pointer is read.
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return {};
    // The value points into `info`, so there is nothing to free, but the block has to stay alive
    // until the text is converted.
    return dravolt::narrow(static_cast<const wchar_t*>(value));
}

// Only a missing version resource ends this early, as there is then no block to query. Other
// failed checks are counted and the rest still run, so one run lists all the differences it finds.
void checkVersion(const std::wstring& program, const std::string& name, const std::string& version,
                  const std::string& description) {
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    check(size > 0, name + ": has a version resource");
    if (size == 0)
        return;
    std::vector<char> info(size);
    check(GetFileVersionInfoW(program.c_str(), 0, size, info.data()) != 0, name + ": version resource read");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    check(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed,
          name + ": fixed version block");
    if (fixed) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        check(numbers == version, name + ": file version " + numbers + ", project version " + version);
        check(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                  fixed->dwProductVersionLS == fixed->dwFileVersionLS,
              name + ": product version is the file version");
        check(fixed->dwFileType == VFT_APP, name + ": a program");
    }
    // InternalName is the file name without its last four characters, so "tool.exe" must say
    // "tool". This relies on each program being passed with its .exe extension.
    const std::pair<const char*, std::string> expected[] = {{"FileVersion", version},
                                                            {"ProductVersion", version},
                                                            {"ProductName", "Dravolt"},
                                                            {"FileDescription", description},
                                                            {"OriginalFilename", name},
                                                            {"InternalName", name.substr(0, name.size() - 4)},
                                                            {"CompanyName", "The Dravolt developers"}};
    for (const auto& [key, value] : expected)
        check(versionString(info, key) == value,
              name + ": " + key + " is \"" + versionString(info, key) + "\", not \"" + value + "\"");
    // The text must begin with the word; a missing entry is empty and fails too.
    check(versionString(info, "LegalCopyright").find("Copyright") == 0, name + ": LegalCopyright");
}

// The bytes of one resource of the loaded file; empty when it has none.
std::string resourceBytes(HMODULE module, const wchar_t* resourceName, const wchar_t* type) {
    HRSRC found = FindResourceW(module, resourceName, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The bytes are copied with their explicit size, so zeros inside icon data are kept and the
    // result stays valid after the module is freed.
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

#pragma pack(push, 2)
// Packing to 2 makes the entry 14 bytes, as stored in the file. Default alignment would pad it to
// 16, and every entry after the first would be read from the wrong offset.
struct IconGroupEntry {  // GRPICONDIRENTRY
    BYTE width;          // 0: 256
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

void checkIconAndManifest(const std::wstring& program, const std::string& name) {
    // Loaded as data, the program's code is not run and its imports are not resolved.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, name + ": loaded for its resources");
    if (!module)
        return;
    // Qt's windows take the icon by this name; Explorer takes the first group.
    const std::string group = resourceBytes(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    check(group.size() >= 6, name + ": icon group IDI_ICON1");
    if (group.size() >= 6) {
        // The group starts with three WORDs, and the third, at offset 4, is the number of images.
        WORD count = 0;
        std::memcpy(&count, group.data() + 4, sizeof count);
        std::vector<int> sizes;
        // The count comes from the file, so an entry is read only when the group holds all of it:
        // the first needs 6 + 14 = 20 bytes, the fifth 76.
        for (WORD i = 0; i < count && group.size() >= 6 + (i + 1u) * sizeof(IconGroupEntry); ++i) {
            IconGroupEntry entry;
            std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
            sizes.push_back(entry.width == 0 ? 256 : entry.width);
            check(entry.bitCount == 32, name + ": icon image in 32 bits");
            // The group only lists the images; each one is a resource of its own, found by the
            // entry's id.
            check(!resourceBytes(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)).empty(),  // RT_ICON
                  name + ": icon image " + std::to_string(entry.id) + " is there");
        }
        for (int size : {16, 24, 32, 48, 256}) {
            bool there = false;
            for (int s : sizes)
                there = there || s == size;
            check(there, name + ": icon in " + std::to_string(size) + " pixels");
        }
    }
    const std::string manifest = resourceBytes(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    check(!manifest.empty(), name + ": manifest");
    // This is a plain text search, so spacing, quotes and attribute order must match exactly. The
    // first setting has no closing tag, so a list such as "PerMonitorV2, PerMonitor" passes too.
    for (const char* setting :
         {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
          "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
          "<requestedExecutionLevel level=\"asInvoker\""})
        check(manifest.find(setting) != std::string::npos, name + ": manifest has " + setting);
    FreeLibrary(module);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The program's own name, VERSION and the pairs make argc even and at least 4.
    if (argc < 4 || argc % 2 != 0) {
        std::printf("usage: test_exe_resources VERSION (PROGRAM DESCRIPTION)...\n");
        return 2;
    }
    const std::string version = dravolt::narrow(argv[1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::wstring program = argv[i];
        const std::wstring::size_type slash = program.find_last_of(L"\\/");
        // Without a separator the whole argument is the name; "build\tool.exe" gives "tool.exe",
        // which OriginalFilename must equal.
        const std::string name = dravolt::narrow(program.substr(slash == std::wstring::npos ? 0 : slash + 1));
        checkVersion(program, name, version, dravolt::narrow(argv[i + 1]));
        checkIconAndManifest(program, name);
    }
    // With argc 6, 6 / 2 - 1 gives the two programs checked.
    std::printf("%s: %d program(s), %d failure(s)\n", failures ? "FAIL" : "PASS", argc / 2 - 1, failures);
    return failures ? 1 : 0;
}
