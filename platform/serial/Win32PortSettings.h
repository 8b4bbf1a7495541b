#pragma once
// Windows only: how the Win32 port names its device and fills the driver's
// line settings. Kept apart from the port so that both can be checked
// without a driver.

#ifdef _WIN32

#include "platform/serial/SerialPort.h"

#include <windows.h>

#include <string>

namespace dravolt {

// The device a port name opens: "COM12" or "com12" -> "\\.\COM12" (without the
// device namespace, names above COM9 open nothing); any other name as given.
std::string win32DevicePath(const std::string& name);

// Puts `settings` into `dcb`, a block read from the driver: the line format,
// no flow control of any kind, DTR and RTS on. Every field a driver checks
// is set, whatever the driver reported.
void fillDcb(DCB& dcb, const SerialSettings& settings);

}  // namespace dravolt

#endif
