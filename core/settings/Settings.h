#pragma once
// What the configurator takes from its settings file, and the user-interface
// language.

#include "core/link/LinkSettings.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "core/text/Catalogue.h"

#include <functional>
#include <optional>
#include <string>

namespace dravolt {

constexpr const char* kSettingsFileName = "Dravoltconfig.ini";
constexpr const char* kLanguageFileName = "DravoltConfig_ENUS.lwl";

// Windows language identifiers, the values stored under kLangKey.
constexpr int kLangEnglishUS = 1033;
constexpr int kLangChineseSimplified = 2052;  // zh_CN
constexpr int kLangChineseTaiwan = 1028;      // zh_TW
constexpr int kLangChineseHongKong = 3076;    // zh_HK

// Values of the serial-settings fields when a key holds no valid integer.
constexpr int kDefaultComNum = 1;
constexpr int kDefaultComBaud = kDefaultBaud;
constexpr int kDefaultComStopBit = 1;
constexpr int kDefaultComCheck = 0;
constexpr int kDefaultComTimeOut = kDefaultTimeoutMs;
constexpr int kDefaultComEcho = 0;                   // 1: the adapter echoes what it sends
constexpr int kDefaultComRetries = kDefaultRetries;  // repeats of a failed read or parameter write
// ComNet: the network port in use ("tcp:HOST:PORT", "rfc2217:HOST:PORT"),
// empty while a serial port (ComNum) is used. Text, not a number.
constexpr const char* kDefaultComNet = "";
// ComSlave: the slave address of the main window's field, the one a drive
// search found or the user gave last.
constexpr int kDefaultComSlave = 1;

// The [ComPort] keys (ComKey) found in the file; a key that is absent stays empty and
// leaves its field as the window has it.
struct ComPortSettings {
    std::optional<int> ComNum, ComBaud, ComStopBit, ComCheck, ComTimeOut, ComEcho, ComRetries, ComSlave;
    std::optional<std::string> ComNet;
};

struct InstallLanguage {
    int code = 0;       // a language identifier, 0 when unrecognised
    std::string error;  // set when the installation language could not be read
};

// The installation language of this machine: on Linux from LC_ALL, then
// LC_MESSAGES, then LANG (the first one set and not empty); on Windows the
// user's locale (platform/InstallLanguage.h says what the system gives).
InstallLanguage installationLanguage();
// "en*" -> 1033, "zh_CN*" -> 2052, "zh_TW*" -> 1028, "zh_HK*" -> 3076, else 0.
int languageIdFromLocale(const std::string& locale);
// The registry's form: the first four characters as hexadecimal digits
// ("0409" -> 1033, "0C04" -> 3076); 0 when they are not.
int languageIdFromHex(const std::string& text);

// How a language code shows: which menu item carries the check mark, and
// whether the windows are relabelled from the language file. The menu and
// the windows always agree: the three Chinese codes keep the forms' Chinese,
// every other code (English, or one not recognised) gives English.
struct LanguageChoice {
    bool englishChecked = false;
    bool chineseChecked = false;
    bool relabel = false;
};
LanguageChoice chooseLanguage(int code);
// The language of the texts for a language code, by the same rule.
Language languageOf(int code);

// The language of a program that shares the configurator's settings file
// without owning it (Relodex, the command line): the file's "Lang" where it
// holds an integer, else the installation language. The file is only read.
Language savedLanguage(const std::string& settingsPath, const std::function<InstallLanguage()>& installLanguage);

// The result of walking a settings file.
struct LoadedSettings {
    ComPortSettings com;
    bool hasLanguage = false;  // a [Language] section was found
    int languageCode = 0;      // the code applied for it (0 without one)
    bool changed = false;      // the object was stored into (the language code written back)
};

// Walks the sections in file order: the [ComPort] keys (defaults for
// empty or non-numeric text; ComNet as its text), and for a [Language] section the language code
// (kLangKey, or the installation language when the section has no such key or its
// code is not an integer), which is stored back under kLangKey. `applyLanguage` runs
// for each [Language] section with the code; `installLanguage` is asked only
// when the installation language is needed.
LoadedSettings walkSettings(IniFile& ini, const std::function<InstallLanguage()>& installLanguage,
                            const std::function<void(int code, const std::string& error)>& applyLanguage);

}  // namespace dravolt
