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

// The command line's second call. On Windows a console shows a program's
// bytes in its own output code page (an OEM one, such as 437 or 936), where
// UTF-8 comes out as strange signs: while the program runs, its console's
// output code page is UTF-8, and the one it had is given back when the
// program ends. Files and pipes get the same UTF-8 bytes either way. On POSIX
// nothing is done: the terminal's locale decides.
void writeUtf8ToConsole();

}  // namespace dravolt
