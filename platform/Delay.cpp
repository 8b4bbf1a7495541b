#include "platform/Delay.h"

#include <chrono>
#include <thread>

namespace dravolt {

void SleepDelay::pause(double seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace dravolt
