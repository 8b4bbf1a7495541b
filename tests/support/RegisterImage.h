#pragma once
// Test set-up of a master's register image: every word one value, so a test
// sees which words a transfer replaced; and where a download's writes fall.

#include "core/DriveRegisters.h"
#include "core/modbus/Modbus.h"

#include <cstddef>
#include <cstdint>

inline void fillRegValue(dravolt::ModbusMaster& master, uint16_t value) {
    for (std::size_t i = 0; i < dravolt::kRegisterImageSize; ++i)
        master.StoreRegValue(i, value);
}

// The writes a download sends before the one to `reg`: the registers below
// it that are not action registers.
inline int downloadWritesBefore(int reg) {
    int writes = 0;
    for (int below = 0; below < reg; ++below)
        writes += dravolt::IsActionRegister(static_cast<std::size_t>(below)) ? 0 : 1;
    return writes;
}
