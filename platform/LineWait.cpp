#include "platform/LineWait.h"

namespace dravolt {

namespace {
thread_local LineWaitHook lineWaitHook = nullptr;
}

LineWaitHook setLineWaitHook(LineWaitHook hook) {
    const LineWaitHook before = lineWaitHook;
    lineWaitHook = hook;
    return before;
}

bool hasLineWaitHook() { return lineWaitHook != nullptr; }

void runLineWaitHook() {
    if (lineWaitHook)
        lineWaitHook();
}

}  // namespace dravolt
