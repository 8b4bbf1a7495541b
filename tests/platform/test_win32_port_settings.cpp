// The Win32 port's choices that need no driver: which device a port name
// opens, and the line settings it hands the driver, filled into a block as a
// faulty driver reports it (XON and XOFF both 0, flow control on, every field
// set). Windows build only, run under Wine.

#include "platform/serial/Win32PortSettings.h"
#include "tests/platform/PlainCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace dravolt;

namespace {

struct NameCase {
    const char* name;
    const char* device;
};

constexpr NameCase kNames[] = {
    {"COM12", "\\\\.\\COM12"}, {"com12", "\\\\.\\COM12"},      {"Com3", "\\\\.\\COM3"},
    {"COM1", "\\\\.\\COM1"},   {"\\\\.\\COM7", "\\\\.\\COM7"}, {"COM", "COM"},
    {"COM1x", "COM1x"},        {"COMPORT", "COMPORT"},         {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
};

struct LineCase {
    const char* name;
    SerialSettings settings;
    BYTE byteSize;
    BYTE parity;
    BYTE stopBits;
};

const LineCase kLines[] = {
    {"8N1", {38400, ParityNone, 8, 1}, 8, NOPARITY, ONESTOPBIT},
    {"8E2", {115200, ParityEven, 8, 2}, 8, EVENPARITY, TWOSTOPBITS},
    {"7O1", {9600, ParityOdd, 7, 1}, 7, ODDPARITY, ONESTOPBIT},
    {"6M2", {19200, ParityMark, 6, 2}, 6, MARKPARITY, TWOSTOPBITS},
    {"5S1", {4800, ParitySpace, 5, 1}, 5, SPACEPARITY, ONESTOPBIT},
    // Windows takes no 2 stop bits with 5 data bits: 1.5 is what the UART sends.
    {"5N2", {1200, ParityNone, 5, 2}, 5, NOPARITY, ONE5STOPBITS},
};

// A block as a driver may report it: XON equal to XOFF, flow control of
// every kind on, each byte of it set.
DCB reportedBlock() {
    DCB dcb;
    std::memset(&dcb, 0xFF, sizeof dcb);
    dcb.XonChar = 0;
    dcb.XoffChar = 0;
    return dcb;
}

}  // namespace

int main() {
    for (const auto& c : kNames)
        check(win32DevicePath(c.name) == c.device,
              std::string("device of ") + c.name + ": " + win32DevicePath(c.name) + ", expected " + c.device);

    for (const auto& c : kLines) {
        DCB dcb = reportedBlock();
        fillDcb(dcb, c.settings);
        const std::string name = c.name;
        check(dcb.DCBlength == sizeof(DCB), name + ": DCBlength");
        check(dcb.BaudRate == static_cast<DWORD>(c.settings.baud), name + ": baud rate");
        check(dcb.ByteSize == c.byteSize, name + ": data bits");
        check(dcb.Parity == c.parity, name + ": parity");
        check(dcb.fParity == (c.settings.parity != ParityNone), name + ": parity check");
        check(dcb.StopBits == c.stopBits, name + ": stop bits " + std::to_string(dcb.StopBits));
        check(dcb.XonChar == 0x11 && dcb.XoffChar == 0x13, name + ": XON and XOFF set and different");
        check(dcb.fBinary, name + ": binary");
        check(!dcb.fOutX && !dcb.fInX && !dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow && !dcb.fDsrSensitivity,
              name + ": no flow control");
        check(!dcb.fErrorChar && !dcb.fNull && !dcb.fAbortOnError, name + ": bytes passed as they come");
        check(dcb.fDtrControl == DTR_CONTROL_ENABLE && dcb.fRtsControl == RTS_CONTROL_ENABLE, name + ": DTR, RTS on");
    }
    if (failures == 0)
        std::printf("all port settings passed\n");
    return failures == 0 ? 0 : 1;
}
