// The installation language, read the platform's own way: on Linux from the
// locale variables, on Windows (under Wine too) from the user's locale, which
// Wine takes from the same variables, and the code the settings make of it.
// CTest runs it with a Chinese locale set.

#include "core/settings/Settings.h"
#include "platform/InstallLanguage.h"

#include <cstdio>
#include <cstdlib>

int main() {
    // What the system says, before the settings map it: the locale's name,
    // or on Windows its language identifier.
    const dravolt::SystemLanguage system = dravolt::systemLanguage();
#ifdef _WIN32
    const bool systemSays = system.languageId == 0x0804 && system.locale.empty();
#else
    const bool systemSays = system.locale == "zh_CN.UTF-8" && system.languageId == 0;
#endif
    if (!systemSays || !system.error.empty()) {
        std::printf("FAIL: the system says %s, %d (%s)\n", system.locale.c_str(), system.languageId,
                    system.error.c_str());
        return 1;
    }
    const dravolt::InstallLanguage language = dravolt::installationLanguage();
    if (language.code != dravolt::kLangChineseSimplified || !language.error.empty()) {
        std::printf("FAIL: installation language %d (%s), expected %d\n", language.code, language.error.c_str(),
                    dravolt::kLangChineseSimplified);
        return 1;
    }
    std::printf("PASS: installation language %d\n", language.code);
    return 0;
}
