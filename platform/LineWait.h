#pragma once
// Upkeep while a call waits on a line. A thread that must stay responsive
// while it talks to a drive (a window program's user-interface thread)
// installs a hook; a port's read or write that waits on that thread runs it
// at least every kLineWaitSlice. The hook must never touch a port: it only
// lets the windows repaint. Threads without a hook wait as before.

#include <chrono>

namespace dravolt {

constexpr std::chrono::milliseconds kLineWaitSlice{20};

using LineWaitHook = void (*)();

// Installs `hook` for the calling thread (null removes it); returns the one it replaces.
LineWaitHook setLineWaitHook(LineWaitHook hook);

// Whether the calling thread has a hook.
bool hasLineWaitHook();

// Runs the calling thread's hook, if it has one.
void runLineWaitHook();

// The end of the next piece of a wait that lasts until `until`: no later
// than kLineWaitSlice from now on a thread with a hook, `until` otherwise.
template <typename TimePoint> TimePoint lineWaitSliceEnd(TimePoint until) {
    if (!hasLineWaitHook())
        return until;
    const TimePoint slice = TimePoint::clock::now() + kLineWaitSlice;
    return slice < until ? slice : until;
}

}  // namespace dravolt
