#pragma once
// What a program is given by the system, in UTF-8 (see Utf8Path.h): its
// arguments, a value of its environment, the folder it was started from. On
// Windows each comes from the wide call: the narrow argv and environment hold
// the ANSI code page's rendering, where a name in another script is lost.

#include <string>
#include <utility>
#include <vector>

namespace dravolt {

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, char** argv);

// The value of the environment variable `name`; empty when it is not set.
std::string environmentValue(const char* name);

// Every variable of the environment whose name starts with `prefix`, as
// name and value, in the system's order.
std::vector<std::pair<std::string, std::string>> environmentEntries(const std::string& prefix);

// The folder that holds the running program; "." when the system does not say.
std::string programFolder();

}  // namespace dravolt
