#include "platform/Terminal.h"

#include <unistd.h>

namespace dravolt {

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

bool terminalTakesEscapes(std::FILE* stream) { return isTerminal(stream); }

}  // namespace dravolt
