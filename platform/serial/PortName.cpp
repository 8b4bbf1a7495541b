#include "platform/serial/PortName.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

extern char** environ;

namespace dravolt {

namespace {
constexpr const char* kEnvPrefix = "DRAVOLT_COM";

struct DeviceFamily {
    int first;           // first port number of the family
    const char* prefix;  // device path without its index
};
constexpr DeviceFamily kFamilies[] = {
    {kFirstSerialPort, "/dev/ttyS"}, {kFirstUsbPort, "/dev/ttyUSB"}, {kFirstAcmPort, "/dev/ttyACM"}};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

std::string devicePathForPort(int portNumber) {
    if (const char* mapped = std::getenv((kEnvPrefix + std::to_string(portNumber)).c_str()); mapped && *mapped)
        return mapped;
#ifdef _WIN32
    return portNumber > 0 ? "\\\\.\\COM" + std::to_string(portNumber) : std::string();
#else
    for (const auto& family : kFamilies) {
        if (portNumber >= family.first && portNumber < family.first + kPortFamilySize)
            return family.prefix + std::to_string(portNumber - family.first);
    }
    return {};
#endif
}

std::vector<PortInfo> listSerialPorts() {
    std::map<int, std::string> ports;
    for (char** env = environ; env && *env; ++env) {
        std::string entry(*env);
        if (entry.rfind(kEnvPrefix, 0) != 0)
            continue;
        auto eq = entry.find('=');
        std::string digits = entry.substr(std::string(kEnvPrefix).size(), eq - std::string(kEnvPrefix).size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) || eq + 1 >= entry.size())
            continue;
        ports[std::atoi(digits.c_str())] = entry.substr(eq + 1);
    }
    for (const auto& family : kFamilies) {
        for (int i = 0; i < kPortFamilySize; ++i) {
            int number = family.first + i;
            std::string device = family.prefix + std::to_string(i);
            if (!ports.count(number) && exists(device))
                ports[number] = device;
        }
    }
    std::vector<PortInfo> list;
    for (auto& [number, device] : ports)
        list.push_back({number, device});
    return list;
}

}  // namespace dravolt
