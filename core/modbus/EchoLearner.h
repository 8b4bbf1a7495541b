#pragma once
// Whether the adapter echoes what it sends, as a link learns it from the
// answers to its first requests. The port's setting
// (SerialSettings::adapterEcho) is the starting assumption; once learned,
// the port's echo handling follows what was learned, and a notice says so
// when that differs from the setting.

#include "platform/serial/SerialPort.h"

#include <optional>
#include <string>

namespace dravolt {

class EchoLearner {
public:
    // A new link, on a port set to `assumed`: nothing is learned yet.
    void start(bool assumed) {
        assumed_ = assumed;
        learned_.reset();
    }
    bool assumed() const { return assumed_; }
    // Empty until an answer showed it.
    std::optional<bool> learned() const { return learned_; }

    // What the answer to a request sent while the echo was unknown showed:
    // `copied` when a copy of the request came ahead of what followed,
    // `answered` when the drive's reply (or exception) was taken, `bytes`
    // how many came after the copy. Sets the port's echo handling when it
    // learns; returns the line for the user, empty when there is none.
    std::string learnFromAnswer(SerialPort& port, bool isRead, bool copied, bool answered, int bytes);

private:
    std::string learn(SerialPort& port, bool echoes);

    bool assumed_ = false;  // the port's setting when the link was made
    std::optional<bool> learned_;
};

}  // namespace dravolt
