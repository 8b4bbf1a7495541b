#pragma once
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

}  // namespace dravolt
