#pragma once
// Pauses on the user-interface thread: a plain pause blocks it, a pause with
// events runs a local event loop for the time, so timers, buttons and other
// callbacks keep running meanwhile.
//
// While it lives, the thread that made it also keeps its windows painted
// while a request waits on the line (a read of the parameters, a download, a
// drive command, a scan): the port's waits run the thread's posted and
// window-system events there, the user's input and the ticks of repeating
// timers held back, so that nothing else talks to the drive in the middle
// of a request. So work that may reach the drive starts from the user's
// input or a repeating QTimer's tick (one that stops itself when the work
// is done), never from a queued call or a single-shot timer, which would
// run there.

#include "platform/Delay.h"
#include "platform/LineWait.h"

namespace dravolt {

class QtDelay final : public Delay {
public:
    QtDelay();
    ~QtDelay() override;
    QtDelay(const QtDelay&) = delete;
    QtDelay& operator=(const QtDelay&) = delete;

    void pause(double seconds) override;
    void pauseWithEvents(double seconds) override;

private:
    LineWaitHook replaced_ = nullptr;
};

}  // namespace dravolt
