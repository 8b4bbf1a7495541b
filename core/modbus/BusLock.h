#pragma once
// The bus held for one piece of work, given back on every way out.

#include "core/modbus/Modbus.h"

#include <string>

namespace dravolt {

class BusLock {
public:
    // Looks for the bus as ModbusMaster::AcquireBus does: up to four looks,
    // `step` seconds apart with event processing, `message` to the console
    // when it stays busy (held() is false then).
    BusLock(ModbusMaster& master, double step, const std::string& message)
        : master_(master), held_(master.AcquireBus(step, message)) {}
    // Takes the bus at once, without looking.
    explicit BusLock(ModbusMaster& master) : master_(master), held_(true) { master.TakeBus(); }
    ~BusLock() { release(); }
    BusLock(const BusLock&) = delete;
    BusLock& operator=(const BusLock&) = delete;

    bool held() const { return held_; }
    // Gives the bus back before the end of the scope (where the order of
    // events needs it); later calls do nothing.
    void release() {
        if (held_)
            master_.ReleaseBus();
        held_ = false;
    }

private:
    ModbusMaster& master_;
    bool held_;
};

}  // namespace dravolt
