#pragma once
// Paths are UTF-8 inside the programs, whatever the system: a name typed on
// the command line, read from a file or chosen in a window is kept as UTF-8
// and turned into the system's own form only where a file is opened. On
// Windows that form is UTF-16 for the wide calls (the narrow ones would pass
// it through the ANSI code page and lose every character outside it);
// elsewhere the bytes are the name.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace dravolt {

// The system's path for a UTF-8 path, and back. Never throws: a byte that is
// no UTF-8 becomes U+FFFD on Windows, and stays as it is elsewhere.
std::filesystem::path pathFromUtf8(const std::string& utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// A file opened for reading by its UTF-8 path; test it as any stream (errno
// tells why it failed).
std::ifstream openInputFile(const std::string& utf8Path, std::ios::openmode mode = std::ios::binary);

// A path that can name a file to read: not empty, not a folder.
bool openable(const std::string& utf8Path);

// Reads the whole file into `bytes`. False when it cannot be opened or read.
bool readFileBytes(const std::string& utf8Path, std::string& bytes);

}  // namespace dravolt
