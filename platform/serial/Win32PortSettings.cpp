#include "platform/serial/Win32PortSettings.h"

#include <algorithm>

namespace dravolt {

std::string win32DevicePath(const std::string& name) {
    const bool comName = name.size() > 3 && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'O' || name[1] == 'o') &&
                         (name[2] == 'M' || name[2] == 'm') &&
                         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    return comName ? "\\\\.\\COM" + name.substr(3) : name;
}

void fillDcb(DCB& dcb, const SerialSettings& settings) {
    static constexpr BYTE kParities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<DWORD>(settings.baud);
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    dcb.Parity = kParities[settings.parity];
    // Windows refuses 2 stop bits with 5 data bits; the UART sends 1.5 there
    // for "2" anyway (as termios does), so that is what is asked for.
    dcb.StopBits = settings.stopBits != 2 ? ONESTOPBIT : settings.dataBits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != ParityNone;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    // Unused without XON/XOFF, yet some drivers report both as 0 and then
    // refuse their own block in SetCommState, as the two must differ.
    dcb.XonChar = 0x11;   // DC1
    dcb.XoffChar = 0x13;  // DC3
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // DTR and RTS on, as adapters that power a transceiver from them expect.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

}  // namespace dravolt
