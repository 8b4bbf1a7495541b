#include "platform/StopRequests.h"

#include <csignal>
#include <iterator>

namespace dravolt {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool>* stopFlag = nullptr;
struct sigaction previous[std::size(kStopSignals)];

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is cleared from a signal handler");
void onStopSignal(int) { stopFlag->store(false); }

}  // namespace

StopRequests::StopRequests(std::atomic<bool>& runFlag) {
    stopFlag = &runFlag;
    // No SA_RESETHAND: the handler stays for every later signal.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous[i]);
}

StopRequests::~StopRequests() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    stopFlag = nullptr;
}

}  // namespace dravolt
