#pragma once
// The command line of a window program: the program opens its window and
// takes nothing else, but answers --help, --version and --man (its manual
// page, which the build installs) before any window system is touched; a
// program that takes a port (Relodex, started by the configurator) takes
// --port too.

#include "core/text/ManPage.h"

#include <optional>
#include <string>

namespace dravolt {

struct WindowProgram {
    const char* name;         // "relodex"
    const char* summary;      // one line
    const char* description;  // what the window does and where it keeps its files
    const char* version;
    bool takesPort = false;  // --port PORT: the port the window starts with
};

// What a window program is started with beyond its window.
struct WindowStartOptions {
    std::string port;  // --port's text; empty: the window chooses its port itself
};

// The manual page of the program, from the option table its --help prints.
ManPage windowProgramManPage(const WindowProgram& program);

// Answers --help, --version or --man on stdout and gives the exit code 0 (an
// unknown option: a complaint on stderr, 2); nothing when the window is to
// open, with its start options in `start`. Arguments Qt understands
// (-platform, -style ...) are left to Qt.
std::optional<int> windowProgramOptions(const WindowProgram& program, int argc, char** argv, WindowStartOptions& start);

}  // namespace dravolt
