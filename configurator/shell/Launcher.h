#pragma once
// Starts other programs and learns when they have ended, without tying their
// life to ours: a program started here keeps running when the configurator
// exits (the updater outlives it).

#include <QString>
#include <map>

namespace dravolt {

class Launcher {
public:
    ~Launcher();
    // Starts `program` (a path) with no arguments in our working directory.
    // Returns 0 and a handle on success, or a non-zero failure code.
    int launch(const QString& program, qint64& handle);
    // True once the program of `handle` has ended (or the handle is unknown).
    bool hasTerminated(qint64 handle);
    // Forgets the handle.
    void retire(qint64 handle);

private:
    std::map<qint64, int> pidfds_;  // handle (process id) -> pidfd, -1 when none
};

}  // namespace dravolt
