#include "core/settings/Settings.h"

#include <windows.h>

namespace dravolt {

// The user's locale is a Windows language identifier already (0x0409 is 1033,
// English, 0x0804 is 2052, Chinese simplified): the codes the settings file holds.
InstallLanguage installationLanguage() {
    const LCID locale = GetUserDefaultLCID();
    if (locale == 0)
        return {0, "Installation language unknown: Windows names no user locale."};
    return {static_cast<int>(LANGIDFROMLCID(locale)), {}};
}

}  // namespace dravolt
