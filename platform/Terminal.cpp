#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace dravolt {

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

bool terminalTakesEscapes(std::FILE* stream) { return isTerminal(stream); }

std::size_t terminalColumns(std::FILE* stream) {
    winsize size{};
    if (!isTerminal(stream) || ::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace dravolt
