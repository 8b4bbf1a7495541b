#pragma once
// Progress of a long piece of work (a parameter transfer, a flash
// programming), shown by the face that runs it: a pop-up, a progress window,
// a text bar.

namespace dravolt {

class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    // The work starts: show the bar at 0.
    virtual void begin() {}
    // 0 to 100.
    virtual void setPercent(double percent) = 0;
    // The work has ended, on every path: remove the bar.
    virtual void end() {}
};

}  // namespace dravolt
