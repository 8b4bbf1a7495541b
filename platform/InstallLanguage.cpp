#include "platform/InstallLanguage.h"

#include <cstdlib>

namespace dravolt {

SystemLanguage systemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return {value, 0, {}};
    }
    return {{}, 0, "Installation language unknown: none of LC_ALL, LC_MESSAGES and LANG is set."};
}

}  // namespace dravolt
