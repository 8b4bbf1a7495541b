#include "platform/InstallLanguage.h"

#include <windows.h>

namespace dravolt {

SystemLanguage systemLanguage() {
    const LCID locale = GetUserDefaultLCID();
    if (locale == 0)
        return {{}, 0, "Installation language unknown: Windows names no user locale."};
    return {{}, static_cast<int>(LANGIDFROMLCID(locale)), {}};
}

}  // namespace dravolt
