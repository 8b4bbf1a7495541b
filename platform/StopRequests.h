#pragma once
// Ending a program while a long run goes on (Ctrl-C, kill, a closed
// terminal; on Windows Ctrl-C, Ctrl-Break, the console window closed) clears
// the run's flag instead of ending the program at once: the run stops after
// its current step and keeps what it keeps (the flash report's line). Every
// request does the same, the second Ctrl-C as the first.

#include <atomic>

namespace dravolt {

// One at a time: while it lives, the requests clear `runFlag`; its end puts
// back what the program did before. On Windows, a console window being
// closed (or the session ending) is held until the object ends, so that the
// run can finish its step: the system ends the program right after that.
class StopRequests {
public:
    explicit StopRequests(std::atomic<bool>& runFlag);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
};

}  // namespace dravolt
