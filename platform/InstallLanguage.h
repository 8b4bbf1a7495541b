#pragma once
// The user's language as the system gives it, untranslated: the core's
// settings turn it into a language code of their own.

#include <string>

namespace dravolt {

struct SystemLanguage {
    std::string locale;  // Linux: the locale name, "zh_CN.UTF-8" (empty on Windows)
    int languageId = 0;  // Windows: the user locale's language identifier, 0x0804 (0 on Linux)
    std::string error;   // set when the system names no language
};

// On Linux from LC_ALL, then LC_MESSAGES, then LANG (the first one set and
// not empty); on Windows from the user's locale.
SystemLanguage systemLanguage();

}  // namespace dravolt
