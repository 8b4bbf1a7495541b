#include "platform/StandardStreams.h"

namespace dravolt {

// Windows has no SIGPIPE: a write to a pipe whose reader has ended fails
// with ERROR_NO_DATA and the C library reports it as an error of that one
// write; and a standard handle that is missing (a window program, a closed
// console) makes the C library's writes fail, it is never reused for a file.
// Nothing is to be done.
void keepRunningWithoutOutput() {}

}  // namespace dravolt
