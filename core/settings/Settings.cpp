/*
 * Turns language codes from several sources into one choice of interface language, and reads the
 * serial and language settings out of an IniFile. Every code ends in chooseLanguage, so the menu,
 * the windows and programs that only read the file follow one rule. The installation language
 * comes through a callback that runs only when the file gives no usable code. Walking the settings
 * changes the IniFile in memory only; writing it to disk is left to the caller, told by `changed`.
 */
#include "core/settings/Settings.h"

#include "core/text/HexDigit.h"
#include "platform/InstallLanguage.h"

#include <cstdlib>

namespace dravolt {

namespace {
// rfind with position 0 can match only at the start, so the rest of the string is not searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

// Prefixes are compared, so an encoding suffix does no harm: "zh_CN.UTF-8" gives 2052. "C" or
// "zh_SG" gives 0, which chooseLanguage shows as English.
int languageIdFromLocale(const std::string& locale) {
    if (startsWith(locale, "en"))
        return kLangEnglishUS;
    if (startsWith(locale, "zh_CN"))
        return kLangChineseSimplified;
    if (startsWith(locale, "zh_TW"))
        return kLangChineseTaiwan;
    if (startsWith(locale, "zh_HK"))
        return kLangChineseHongKong;
    return 0;
}

// A Windows language identifier is one of the codes already (0x0409 is 1033,
// English; 0x0804 is 2052, Chinese simplified); a locale name is looked up.
InstallLanguage installationLanguage() {
    const SystemLanguage system = systemLanguage();
    if (!system.error.empty())
        return {0, system.error};
    return {system.languageId != 0 ? system.languageId : languageIdFromLocale(system.locale), {}};
}

int languageIdFromHex(const std::string& text) {
    if (text.size() < 4)
        return 0;
    int id = 0;
    for (int i = 0; i < 4; ++i) {
        char c = text[static_cast<std::size_t>(i)];
        int digit = hexDigitValue(c);
        if (digit < 0)
            return 0;
        // "0409" runs through 0, 4, 64 and 1033.
        id = id * 16 + digit;
    }
    return id;
}

LanguageChoice chooseLanguage(int code) {
    switch (code) {
    case kLangChineseSimplified:
    case kLangChineseTaiwan:
    case kLangChineseHongKong: return {false, true, false};
    case kLangEnglishUS: return {true, false, true};
    default: return {true, false, true};
    }
}

Language languageOf(int code) { return chooseLanguage(code).chineseChecked ? Language::Chinese : Language::English; }

Language savedLanguage(const std::string& settingsPath, const std::function<InstallLanguage()>& installLanguage) {
    IniFile ini;
    // Lines kept from a damaged file are not used: any result but Ok goes on to the installation
    // language.
    if (ini.readFromFile(settingsPath) == IniFile::ReadResult::Ok)
        if (const std::optional<int> code = ini.intValue(kLanguageSection, kLangKey))
            return languageOf(*code);
    return languageOf(installLanguage().code);
}

LoadedSettings walkSettings(IniFile& ini, const std::function<InstallLanguage()>& installLanguage,
                            const std::function<void(int code, const std::string& error)>& applyLanguage) {
    // A number key has `field` and its fallback; a text key has `text`.
    struct ComKeyRow {
        ComKey key;
        // Pointers to members let one table serve fields of two types. A row sets either `field`
        // or `text`, and the other stays null.
        std::optional<int> ComPortSettings::*field;
        int fallback;
        std::optional<std::string> ComPortSettings::*text = nullptr;
    };
    static const ComKeyRow kComKeys[] = {
        {ComKey::ComNum, &ComPortSettings::ComNum, kDefaultComNum},
        {ComKey::ComBaud, &ComPortSettings::ComBaud, kDefaultComBaud},
        {ComKey::ComStopBit, &ComPortSettings::ComStopBit, kDefaultComStopBit},
        {ComKey::ComCheck, &ComPortSettings::ComCheck, kDefaultComCheck},
        {ComKey::ComTimeOut, &ComPortSettings::ComTimeOut, kDefaultComTimeOut},
        {ComKey::ComEcho, &ComPortSettings::ComEcho, kDefaultComEcho},
        {ComKey::ComRetries, &ComPortSettings::ComRetries, kDefaultComRetries},
        {ComKey::ComSlave, &ComPortSettings::ComSlave, kDefaultComSlave},
        {ComKey::ComNet, nullptr, 0, &ComPortSettings::ComNet},
    };

    LoadedSettings loaded;
    for (std::size_t s = 0; s < ini.sectionCount(); ++s) {
        // A copy, because putUInt below rebuilds the section index that sectionName's reference
        // points into.
        const std::string name = ini.sectionName(s);
        if (name == kComPortSection) {
            // A key repeated within one section gives its first value each time, while a later
            // [ComPort] section overrides an earlier one.
            for (const auto& key : ini.keyNames(s)) {
                for (const auto& known : kComKeys) {
                    if (key != comKeyName(known.key))
                        continue;
                    // `text` must be tested first: the ComNet row has a null `field`, which must
                    // not be followed.
                    if (known.text)
                        loaded.com.*known.text = ini.value(s, key).value_or(kDefaultComNet);
                    else
                        loaded.com.*known.field = ini.intValue(s, key).value_or(known.fallback);
                }
            }
        } else if (name == kLanguageSection) {
            int code = 0;
            std::string error;
            // Also sets `error`, so applyLanguage gets an empty error whenever the code came from
            // the file.
            auto fromInstallation = [&] {
                InstallLanguage install = installLanguage();
                error = install.error;
                return install.code;
            };
            // No "Lang" key, or none that holds an integer: the system's language.
            const std::optional<int> lang = ini.value(s, kLangKey) ? ini.intValue(s, kLangKey) : std::nullopt;
            code = lang ? *lang : fromInstallation();
            applyLanguage(code, error);
            ini.putUInt(kLanguageSection, kLangKey, static_cast<unsigned>(code));
            loaded.hasLanguage = true;
            loaded.languageCode = code;
            // Set even when the stored code equals the old one, since putUInt rewrites the line in
            // any case.
            loaded.changed = true;
        }
    }
    return loaded;
}

}  // namespace dravolt
