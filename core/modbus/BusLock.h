#pragma once
// The bus held for one piece of work, given back on every way out.

#include "core/modbus/BusGuard.h"

#include <string>

namespace dravolt {

class BusLock {
public:
    // Looks for the bus as BusGuard::AcquireBus does: up to four looks,
    // `step` seconds apart with event processing, `message` to the console
    // when it stays busy (held() is false then).
    BusLock(BusGuard& guard, double step, const std::string& message)
        : guard_(guard), held_(guard.AcquireBus(step, message)) {}
    // Takes the bus at once, without looking.
    explicit BusLock(BusGuard& guard) : guard_(guard), held_(true) { guard.TakeBus(); }
    ~BusLock() { release(); }
    BusLock(const BusLock&) = delete;
    BusLock& operator=(const BusLock&) = delete;

    bool held() const { return held_; }
    // Gives the bus back before the end of the scope (where the order of
    // events needs it); later calls do nothing.
    void release() {
        if (held_)
            guard_.ReleaseBus();
        held_ = false;
    }

private:
    BusGuard& guard_;
    bool held_;
};

}  // namespace dravolt
