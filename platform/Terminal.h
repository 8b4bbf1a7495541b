#pragma once
// Whether a standard stream reaches a person at a terminal. Progress drawn
// over itself and colours are for a person watching; a file or a pipe gets
// the lines alone.

#include <cstddef>
#include <cstdio>

namespace dravolt {

// The stream is a terminal (on Windows: a console), not a file, a pipe or a
// device such as NUL.
bool isTerminal(std::FILE* stream);

// The stream is a terminal that takes ANSI escapes (colours, erasing a line)
// for what they mean. A Windows console shows them as text unless a program
// asks it otherwise, so there: never.
bool terminalTakesEscapes(std::FILE* stream);

// The width in columns of the terminal the stream reaches; 0 when it is no
// terminal or does not say.
std::size_t terminalColumns(std::FILE* stream);

}  // namespace dravolt
