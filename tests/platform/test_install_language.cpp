// The installation language, read the platform's own way: on Linux from the
// locale variables, on Windows (under Wine too) from the user's locale, which
// Wine takes from the same variables. CTest runs it with a Chinese locale set.

#include "core/settings/Settings.h"

#include <cstdio>
#include <cstdlib>

int main() {
    const dravolt::InstallLanguage language = dravolt::installationLanguage();
    if (language.code != dravolt::kLangChineseSimplified || !language.error.empty()) {
        std::printf("FAIL: installation language %d (%s), expected %d\n", language.code, language.error.c_str(),
                    dravolt::kLangChineseSimplified);
        return 1;
    }
    std::printf("PASS: installation language %d\n", language.code);
    return 0;
}
