#include "platform/StopRequests.h"

#include <windows.h>

namespace dravolt {

namespace {

std::atomic<bool>* stopFlag = nullptr;
// Set when the run is over; made once, never closed: a handler thread may
// still be waiting on it when the object ends.
HANDLE runOver = nullptr;

// Runs on a thread of its own that the system starts for each event. A
// console handler stays registered (unlike signal()'s SIGINT, which the C
// library resets to its default after the first Ctrl-C).
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: stopFlag->store(false); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the program as soon as this returns (or after its
        // grace period): hold it until the run has ended its step.
        stopFlag->store(false);
        ::WaitForSingleObject(runOver, INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

StopRequests::StopRequests(std::atomic<bool>& runFlag) {
    stopFlag = &runFlag;
    if (!runOver)
        runOver = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ResetEvent(runOver);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
    ::SetEvent(runOver);
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

}  // namespace dravolt
