#pragma once
// Who holds a busy serial port, for the user's error text. Read from /proc,
// where processes come and go while it is read: an entry that vanishes or
// cannot be read is passed over, never an error.

#include <filesystem>
#include <set>
#include <string>

namespace dravolt {

// The processes holding the lock on `device` (from /proc/locks), else those
// that have it open (from /proc/PID/fd): "name (pid N)" each; empty when none
// can be seen (another user's processes cannot).
std::string holdersOf(const std::string& device);

// The numbered entries of `proc` (a /proc tree) other than `self` whose fd
// folder holds a link to `target`.
std::set<long> processesWithOpen(const std::filesystem::path& proc, const std::filesystem::path& target, long self);

}  // namespace dravolt
