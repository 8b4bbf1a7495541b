#pragma once
#include <functional>

// Pauses. A plain pause blocks the caller; a pause with events lets the
// user interface run other callbacks meanwhile (the configurator's waits).

namespace dravolt {

class Delay {
public:
    virtual ~Delay() = default;
    virtual void pause(double seconds) = 0;
    virtual void pauseWithEvents(double seconds) = 0;
};

// Sleeps the calling thread for both kinds (CLI, worker threads, tests).
class SleepDelay final : public Delay {
public:
    void pause(double seconds) override;
    void pauseWithEvents(double seconds) override { pause(seconds); }
};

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
