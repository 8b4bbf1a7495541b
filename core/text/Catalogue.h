#pragma once
// The program's own console and message texts in both languages, keyed by
// an identifier. A face chooses the language once at its start
// (setTextLanguage); until then every text is the drive documentation's own,
// Chinese where it is Chinese and English where it is English, which is what
// the core's own tests compare.

#include <initializer_list>
#include <string>

namespace dravolt {

enum class Language {
    Documented,  // as the drive's documentation words them, before a face chooses
    English,
    Chinese,
};

enum class TextId {
    // The programming run.
    Initialising,
    UnknownDrive,
    DriveConnected,
    NewBaudFailed,
    HexCheckFailed,
    EhexCheckFailed,
    FileKindWrong,
    ComPortInitFailed,
    BslInitOk,
    SendLengthOk,
    SendingLoader,
    BootloadSuccess,
    ErasingSector,  // %1: the sector's number
    Done,
    // The motion and register tests.
    BusBusyTimeout,
    // The link and the parameter transfers.
    ModbusRtuActive,
    ModbusRtuClose,
    ParametersReadSuccess,
    // Modbus results.
    ModbusSuccess,
    ModbusSendFail,
    ModbusInvalidDevice,
    ModbusCrcError,
    ModbusMissingData,
    ModbusTimeout,
    ModbusOutOfRange,
    ModbusPortError,
    ModbusBadSlave,
    ModbusUnknown,
    // The configurator's language menu.
    LanguageNextStartEnglish,
    LanguageNextStartChinese,
    Count,  // not a text: the number of them
};

// Chosen once by a face before its first text; safe to read from any thread.
void setTextLanguage(Language language);
Language textLanguage();

// The text in the chosen language (UTF-8).
const char* text(TextId id);
// The text in a given language.
const char* text(TextId id, Language language);
// The text in the chosen language with "%1", "%2", ... replaced by `args`
// in their order (a translation may place them elsewhere).
std::string text(TextId id, std::initializer_list<std::string> args);

}  // namespace dravolt
