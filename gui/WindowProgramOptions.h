#pragma once
// The command line of a window program: the program opens its window and
// takes nothing else, but answers --help, --version and --man (its manual
// page, which the build installs) before any window system is touched.

#include "core/text/ManPage.h"

#include <optional>

namespace dravolt {

struct WindowProgram {
    const char* name;         // "relodex"
    const char* summary;      // one line
    const char* description;  // what the window does and where it keeps its files
    const char* version;
};

// The manual page of the program, from the option table its --help prints.
ManPage windowProgramManPage(const WindowProgram& program);

// Answers --help, --version or --man on stdout and gives the exit code 0 (an
// unknown option: a complaint on stderr, 2); nothing when the window is to
// open. Arguments Qt understands (-platform, -style ...) are left to Qt.
std::optional<int> windowProgramOptions(const WindowProgram& program, int argc, char** argv);

}  // namespace dravolt
