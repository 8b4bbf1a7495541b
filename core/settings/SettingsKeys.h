#pragma once
// The sections and keys of the configurator's settings file, each spelled
// here and nowhere else: the reader, the windows that store a field and the
// language menu all name them through this table.

namespace dravolt {

inline constexpr char kComPortSection[] = "ComPort";
inline constexpr char kLanguageSection[] = "Language";
// The language code under [Language].
inline constexpr char kLangKey[] = "Lang";

// The keys of [ComPort], one per field of the communication setup.
enum class ComKey { ComNum, ComBaud, ComStopBit, ComCheck, ComTimeOut, ComEcho, ComRetries, ComNet, ComSlave };

// The key's name in the file; a key without a name here does not compile.
constexpr const char* comKeyName(ComKey key) {
    switch (key) {
    case ComKey::ComNum: return "ComNum";
    case ComKey::ComBaud: return "ComBaud";
    case ComKey::ComStopBit: return "ComStopBit";
    case ComKey::ComCheck: return "ComCheck";
    case ComKey::ComTimeOut: return "ComTimeOut";
    case ComKey::ComEcho: return "ComEcho";
    case ComKey::ComRetries: return "ComRetries";
    case ComKey::ComNet: return "ComNet";
    case ComKey::ComSlave: return "ComSlave";
    }
    return "";
}

}  // namespace dravolt
