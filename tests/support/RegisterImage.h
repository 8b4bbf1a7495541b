#pragma once
// Test set-up of a master's register image: every word one value, so a test
// sees which words a transfer replaced.

#include "core/modbus/Modbus.h"

#include <cstddef>
#include <cstdint>

inline void fillRegValue(dravolt::ModbusMaster& master, uint16_t value) {
    for (std::size_t i = 0; i < dravolt::kRegisterImageSize; ++i)
        master.StoreRegValue(i, value);
}
