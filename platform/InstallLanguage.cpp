#include "core/settings/Settings.h"

#include <cstdlib>

namespace dravolt {

InstallLanguage installationLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return {languageIdFromLocale(value), {}};
    }
    return {0, "Installation language unknown: none of LC_ALL, LC_MESSAGES and LANG is set."};
}

}  // namespace dravolt
