// shortcut_fields FILE.lnk: prints a Windows shortcut's target and working
// folder, one a line, as the shell reads them (IShellLink), in UTF-8; exit
// code 1 when the file is no shortcut. The installer check under Wine
// (tests/wine/check-installer) looks at the Start-menu entries with it.

#include "platform/WideText.h"

#include <cstdio>
#include <string>
#include <windows.h>
// After windows.h, whose types they use.
#include <objidl.h>
#include <shlobj.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: shortcut_fields FILE.lnk\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr)))
        return 1;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH * 4] = {};
    wchar_t folder[MAX_PATH * 4] = {};
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link))) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(argv[1], STGM_READ)) &&
              SUCCEEDED(link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) &&
              SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH * 4));
    if (ok)
        std::printf("%s\n%s\n", dravolt::narrow(target).c_str(), dravolt::narrow(folder).c_str());
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    return ok ? 0 : 1;
}
