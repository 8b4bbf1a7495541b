#pragma once
// Pauses on the user-interface thread: a plain pause blocks it, a pause with
// events runs a local event loop for the time, so timers, buttons and other
// callbacks keep running meanwhile.

#include "platform/Delay.h"

namespace dravolt {

class QtDelay final : public Delay {
public:
    void pause(double seconds) override;
    void pauseWithEvents(double seconds) override;
};

}  // namespace dravolt
