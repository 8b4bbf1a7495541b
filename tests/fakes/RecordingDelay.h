#pragma once
// A delay for tests: the pauses counted, nobody sleeps.

#include "platform/Delay.h"

#include <functional>

namespace dravolt {

// Records the pauses without sleeping, for tests of timing rules.
class RecordingDelay final : public Delay {
public:
    void pause(double seconds) override {
        total += seconds;
        ++plain;
    }
    void pauseWithEvents(double seconds) override {
        total += seconds;
        ++withEvents;
        if (onEventPause)
            onEventPause();
    }
    double total = 0;
    int plain = 0;
    int withEvents = 0;
    std::function<void()> onEventPause;  // runs as the user interface would during the pause
};

}  // namespace dravolt
