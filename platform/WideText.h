#pragma once
// Windows only: the programs keep texts and paths in UTF-8; the wide Win32
// calls take UTF-16.

#ifdef _WIN32

#include <string>

namespace dravolt {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

// The system's text for a Win32 error code, one line, without a final period.
std::string win32ErrorText(unsigned long code);

}  // namespace dravolt

#endif
