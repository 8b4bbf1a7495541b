#include "platform/Terminal.h"

#include <io.h>
#include <windows.h>

namespace dravolt {

// A console answers GetConsoleMode; a file, a pipe and NUL (which the C
// library's _isatty takes for a terminal, being a character device) do not.
bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

bool terminalTakesEscapes(std::FILE*) { return false; }

std::size_t terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &info))
        return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace dravolt
