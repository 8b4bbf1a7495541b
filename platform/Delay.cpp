#include "platform/Delay.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace dravolt {

void SleepDelay::pause(double seconds) {
    if (seconds <= 0)
        return;
#ifdef __linux__
    // A pause ends when asked, not up to the kernel's default 50 us later:
    // a download's gap between two writes is 10 ms, and the time past it is
    // lost on every register. The slack belongs to the calling thread.
    [[maybe_unused]] thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1UL) == 0;
#endif
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace dravolt
