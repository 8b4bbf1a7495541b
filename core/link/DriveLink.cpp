#include "core/link/DriveLink.h"

#include "core/params/ParamTable.h"

namespace dravolt {

DriveLink::DriveLink(Console& console, Delay& delay) : master_(console, image_), bus_(console, delay), delay_(delay) {
    StoreParamStartValues(image_);
}

}  // namespace dravolt
