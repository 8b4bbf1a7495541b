#pragma once
// What the POSIX and the Win32 file writers share above their system calls:
// the temporary file's name and the line an append writes.

#include <cstddef>
#include <string>

namespace dravolt {

// A temporary name beside `name` that the folder takes: ".NAME.PID.N.tmp",
// with NAME shortened (on a UTF-8 character boundary) so that the whole stays
// within `longest` bytes, the longest name a folder entry may have.
std::string temporaryName(const std::string& name, unsigned long pid, unsigned attempt, std::size_t longest);

// The bytes one append writes: a line cut short before (a full disk, another
// program) is ended first, so that this one stands on its own.
std::string lineToAppend(const std::string& text, bool afterCutLine);

// WriteWholeFile on a chosen path (never empty): each system's own calls.
bool writeSystemFile(const std::string& path, const void* data, std::size_t size, std::string& error);

// The reason for an append that took only `written` of the line's `size` bytes.
std::string shortAppendText(std::size_t written, std::size_t size);

}  // namespace dravolt
