#include "platform/HostName.h"

#include <unistd.h>

namespace dravolt {

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "unknown";
    return name;
}

}  // namespace dravolt
