#pragma once
// A program whose standard output or error is gone (the reader of its pipe
// has ended, a descriptor closed by whoever started it) runs on to its end:
// what it would have printed there is dropped, while the drive's run, its
// report and its exit code stay what they would have been.

namespace dravolt {

// The first call of every program's main(). On POSIX: SIGPIPE is ignored,
// so a write to a pipe nobody reads fails (EPIPE) instead of ending the
// program; and a standard descriptor that is not open gets /dev/null, so a
// file the program opens later (a report, a port) never takes its number
// and receives the lines meant for the user.
void keepRunningWithoutOutput();

}  // namespace dravolt
