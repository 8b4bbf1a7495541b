#pragma once
// Test set-up of a register image: every word one value, so a test
// sees which words a transfer replaced; the parameters' start words; and
// where a download's writes fall.

#include "core/DriveRegisters.h"
#include "core/modbus/RegisterImage.h"
#include "core/params/ParamCompare.h"

#include <cstddef>
#include <cstdint>

inline void fillRegValue(dravolt::RegisterImage& image, uint16_t value) {
    for (std::size_t i = 0; i < dravolt::kRegisterImageSize; ++i)
        image.StoreRegValue(i, value);
}

// The parameters' words of a link's image before anything was read, written
// or loaded: the map's start values.
inline dravolt::ParamWords paramStartWords() {
    dravolt::RegisterImage image;
    dravolt::StoreParamStartValues(image);
    return dravolt::ParamTableWords(dravolt::ParamTable(image));
}

// The writes a download sends before the one to `reg`: the registers below
// it that are not action registers.
inline int downloadWritesBefore(int reg) {
    int writes = 0;
    for (int below = 0; below < reg; ++below)
        writes += dravolt::IsActionRegister(static_cast<std::size_t>(below)) ? 0 : 1;
    return writes;
}
