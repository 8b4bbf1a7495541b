#include "platform/HostName.h"

#include "platform/WideText.h"

#include <windows.h>

namespace dravolt {

std::string hostName() {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(sizeof name / sizeof name[0]);
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0)
        return "unknown";
    return narrow(std::wstring(name, size));
}

}  // namespace dravolt
