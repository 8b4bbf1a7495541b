#include "platform/StandardStreams.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>
#include <windows.h>

namespace dravolt {

namespace {
// The console's output code page before the program set UTF-8.
UINT consoleCodePage = 0;

void giveBackConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }
}  // namespace

// Windows has no SIGPIPE: a write to a pipe whose reader has ended fails
// with ERROR_NO_DATA and the C library reports it as an error of that one
// write; and a standard handle that is missing (a window program, a closed
// console) makes the C library's writes fail, it is never reused for a file.
// Nothing is to be done.
void keepRunningWithoutOutput() {}

void writeUtf8ToConsole() {
    bool console = false;
    for (std::FILE* stream : {stdout, stderr}) {
        if (!isTerminal(stream))
            continue;  // a file or a pipe: bytes and line ends as they are
        console = true;
        // In text mode the C library hands a console its own rendering of
        // the bytes, through the C locale; in binary mode it writes them as
        // they are. A console decodes each write by itself, so a character
        // split over two writes would show as two wrong signs: buffered, the
        // stream writes whole lines (every writer flushes at a line's end).
        _setmode(_fileno(stream), _O_BINARY);
        std::setvbuf(stream, nullptr, _IOFBF, 16384);
    }
    const UINT current = GetConsoleOutputCP();
    if (!console || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    consoleCodePage = current;
    // Ctrl-C and a closed console end the run after its step (StopRequests),
    // through exit(), so this runs on those ways out too.
    std::atexit(giveBackConsoleCodePage);
}

}  // namespace dravolt
