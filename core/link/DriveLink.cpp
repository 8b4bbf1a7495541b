#include "core/link/DriveLink.h"

#include "core/params/ParamTable.h"

#include <functional>

namespace dravolt {

DriveLink::DriveLink(Console& console, Delay& delay) : master_(console), bus_(console, delay), delay_(delay) {
    StoreParamStartValues(image_);
    master_.onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image_);
}

}  // namespace dravolt
