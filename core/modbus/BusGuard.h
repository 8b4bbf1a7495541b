#pragma once
// Whether a piece of work holds the bus: one requester at a time, the others
// wait for it with event processing or give up with their message.

#include "platform/Console.h"
#include "platform/Delay.h"

#include <string>

namespace dravolt {

class BusGuard {
public:
    BusGuard(Console& console, Delay& delay) : console_(console), delay_(delay) {}

    // Looks at BusBusy up to four times, waiting `step` seconds with event
    // processing after each look that finds it set. Returns true with BusBusy
    // set, or false after writing `message` to the console.
    bool AcquireBus(double step, const std::string& message);
    // Takes the bus at once, without looking (BusLock's caller already knows it is free).
    void TakeBus() { busBusy_ = 1; }
    void ReleaseBus() { busBusy_ = 0; }
    int BusBusy() const { return busBusy_; }

private:
    Console& console_;
    Delay& delay_;
    int busBusy_ = 0;
};

}  // namespace dravolt
