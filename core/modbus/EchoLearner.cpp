#include "core/modbus/EchoLearner.h"

namespace dravolt {

std::string EchoLearner::learnFromAnswer(SerialPort& port, bool isRead, bool copied, bool answered, int bytes) {
    // A read's reply never equals its request, so a copy ahead of it is
    // the echo; a write's reply does, so only a second answer after the
    // copy tells.
    if (copied && (isRead || answered))
        return learn(port, true);
    if (!copied && answered)
        return learn(port, false);
    if (copied && bytes == 0)
        return "Only one copy of the request came back, which may be the adapter's echo with no drive "
               "answering: the write is not taken as done";
    return {};
}

std::string EchoLearner::learn(SerialPort& port, bool echoes) {
    learned_ = echoes;
    port.setAdapterEcho(echoes);
    if (echoes == assumed_)
        return {};
    return echoes ? "The adapter echoes what it sends: echo handling is on for this link"
                  : "The adapter does not echo what it sends: echo handling is off for this link";
}

}  // namespace dravolt
