#include "platform/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace dravolt {

void keepRunningWithoutOutput() {
    std::signal(SIGPIPE, SIG_IGN);
    // open() takes the lowest free number: the missing descriptor itself.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd)
            return;
}

void writeUtf8ToConsole() {}

}  // namespace dravolt
