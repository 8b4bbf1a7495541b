#include "core/modbus/BusGuard.h"

namespace dravolt {

bool BusGuard::AcquireBus(double step, const std::string& message) {
    for (int look = 0; look < 4 && busBusy_; ++look) {
        delay_.pauseWithEvents(step);
        if (look == 3) {
            console_.line(message);
            return false;
        }
    }
    busBusy_ = 1;
    return true;
}

}  // namespace dravolt
