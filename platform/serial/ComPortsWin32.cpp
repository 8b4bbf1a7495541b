// The two Windows sources of COM ports, read for mergeComPorts.

#include "platform/WideText.h"
#include "platform/serial/ComPortList.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>
// After windows.h: defines GUID_DEVCLASS_PORTS here instead of declaring it.
#include <initguid.h>

#include <devguid.h>

#include <string>
#include <vector>

namespace dravolt {

namespace {

// A string from a wide buffer up to its first terminator (the first string of
// a REG_MULTI_SZ).
std::string firstString(const std::vector<wchar_t>& buffer) {
    return narrow(std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size())));
}

// The ports the drivers have started: values "COMn" under SERIALCOMM.
std::vector<std::string> serialCommNames() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        std::vector<wchar_t> data(256);
        DWORD nameSize = 256, dataSize = DWORD(data.size() * sizeof(wchar_t)), type = 0;
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &dataSize) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ)
            names.push_back(firstString(data));
    }
    RegCloseKey(key);
    return names;
}

// A text property of a device; empty when it has none.
std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer.data()), size,
                                           nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return firstString(buffer);
}

// The device's "PortName" value in its hardware key.
std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    DWORD size = 0, type = 0;
    std::string name;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS)
            name = firstString(buffer);
    }
    RegCloseKey(key);
    return name;
}

// The device's instance id and those above it, up to its grandparent: a USB
// adapter is never further above its port (see mergeComPorts).
std::vector<std::string> instanceIdsUpFrom(DEVINST node) {
    std::vector<std::string> ids;
    for (int level = 0; level < 3; ++level) {
        std::vector<wchar_t> id(MAX_DEVICE_ID_LEN + 1, L'\0');
        if (CM_Get_Device_IDW(node, id.data(), MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
            break;
        ids.push_back(firstString(id));
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
            break;
        node = parent;
    }
    return ids;
}

// The present devices of the Ports class (COM and printer ports).
std::vector<ComPortDevice> portsClassDevices() {
    std::vector<ComPortDevice> devices;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return devices;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index)
        devices.push_back({portNameOf(set, device), deviceProperty(set, device, SPDRP_FRIENDLYNAME),
                           deviceProperty(set, device, SPDRP_HARDWAREID), instanceIdsUpFrom(device.DevInst)});
    SetupDiDestroyDeviceInfoList(set);
    return devices;
}

}  // namespace

std::vector<ComPort> presentComPorts() { return mergeComPorts(serialCommNames(), portsClassDevices()); }

}  // namespace dravolt
